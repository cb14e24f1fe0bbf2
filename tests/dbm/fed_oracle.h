// Brute-force point semantics of zones and federations for property tests: membership of
// real valuations, exact one-dimensional existence along a direction, random zones and
// federations, and grids of sample valuations.
#ifndef QUORVA_TESTS_DBM_FED_ORACLE_H
#define QUORVA_TESTS_DBM_FED_ORACLE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dbm/fed.h"

namespace fedoracle {

/// A valuation: entry 0 is the reference clock (always 0).
using Point = std::vector<double>;

/// True when p satisfies every finite entry of the matrix d of dimension n.
inline bool inMatrix(const raw_t* d, cindex_t n, const Point& p)
{
    for (cindex_t i = 0; i < n; ++i)
        for (cindex_t j = 0; j < n; ++j) {
            raw_t r = d[i * n + j];
            if (r == dbm::rawInfinity) continue;
            double c = r >> 1;
            double diff = p[i] - p[j];
            if ((r & 1) ? diff > c : diff >= c) return false;
        }
    return true;
}

/// True when p lies in the zone.
inline bool inZone(const dbm::dbm_t& z, const Point& p)
{
    return !z.isEmpty() && inMatrix(z.getMatrix(), z.getDimension(), p);
}

/// True when p lies in some zone of the federation.
inline bool inFed(const dbm::fed_t& f, const Point& p)
{
    for (const dbm::dbm_t& z : f)
        if (inZone(z, p)) return true;
    return false;
}

/// True when p + t * dir lies in the matrix for some t >= 0 (or any real t when bothWays);
/// computed exactly as an interval of t.
inline bool existsAlong(const raw_t* d, cindex_t n, const Point& p, const std::vector<int>& dir,
                        bool bothWays)
{
    const double inf = std::numeric_limits<double>::infinity();
    double lo = bothWays ? -inf : 0, hi = inf;
    bool loClosed = !bothWays, hiClosed = false;
    for (cindex_t i = 0; i < n; ++i)
        for (cindex_t j = 0; j < n; ++j) {
            raw_t r = d[i * n + j];
            if (r == dbm::rawInfinity || i == j) continue;
            double c = r >> 1;
            bool weak = r & 1;
            int a = dir[i] - dir[j];
            double base = p[i] - p[j];
            if (a == 0) {
                if (weak ? base > c : base >= c) return false;
            } else if (a > 0) {
                double bound = (c - base) / a;
                if (bound < hi || (bound == hi && !weak)) {
                    hi = bound;
                    hiClosed = weak;
                }
            } else {
                double bound = (base - c) / -a;
                if (bound > lo || (bound == lo && !weak)) {
                    lo = bound;
                    loClosed = weak;
                }
            }
        }
    return lo < hi || (lo == hi && loClosed && hiClosed);
}

/// existsAlong over the zones of a federation.
inline bool existsAlongFed(const dbm::fed_t& f, const Point& p, const std::vector<int>& dir, bool bothWays)
{
    for (const dbm::dbm_t& z : f)
        if (existsAlong(z.getMatrix(), z.getDimension(), p, dir, bothWays)) return true;
    return false;
}

/// The unit direction of clock k in dimension n, scaled by sign.
inline std::vector<int> unitDirection(cindex_t n, cindex_t k, int sign = 1)
{
    std::vector<int> dir(n, 0);
    dir[k] = sign;
    return dir;
}

/// Every valuation of dimension n whose clocks take the values 0, step, ..., max.
inline std::vector<Point> grid(cindex_t n, double max, double step)
{
    std::vector<Point> points{Point(n, 0.0)};
    for (cindex_t k = 1; k < n; ++k) {
        std::vector<Point> next;
        for (const Point& p : points)
            for (double v = 0; v <= max + 1e-9; v += step) {
                Point q = p;
                q[k] = v;
                next.push_back(q);
            }
        points.swap(next);
    }
    return points;
}

/// The federation of the given zones of dimension n in this list order, with no reduction; its
/// body is private to the returned handle.
inline dbm::fed_t fedOf(cindex_t n, const std::vector<dbm::dbm_t>& zones)
{
    dbm::fed_t f(n);
    for (const dbm::dbm_t& z : zones) {
        dbm::fed_t one(z);
        f.appendEnd(one);
    }
    return f;
}

/// Random zones over dimension n with constants in [0, maxConst].
class ZoneGenerator
{
public:
    /// A generator with a fixed seed.
    ZoneGenerator(cindex_t n, int maxConst, unsigned seed) : n(n), maxConst(maxConst), rng(seed) {}

    /// A random non-empty zone built from a few random constraints on the initial zone.
    dbm::dbm_t zone()
    {
        for (;;) {
            dbm::dbm_t z(n);
            z.setInit();
            int count = std::uniform_int_distribution<int>(0, 2 * int(n))(rng);
            for (int k = 0; k < count && !z.isEmpty(); ++k) {
                dbm::ClockConstraint c = constraint();
                z.constrain(c.i, c.j, c.bound);
            }
            if (!z.isEmpty()) return z;
        }
    }

    /// A random constraint x_i - x_j bounded by a small raw bound.
    dbm::ClockConstraint constraint()
    {
        std::uniform_int_distribution<cindex_t> clock(0, n - 1);
        cindex_t i = clock(rng), j = clock(rng);
        while (j == i) j = clock(rng);
        int value = std::uniform_int_distribution<int>(-maxConst, maxConst)(rng);
        if (i != 0 && j == 0) value = std::abs(value);
        if (i == 0) value = -std::abs(value);
        return dbm::ClockConstraint{i, j, raw_t(value * 2 + std::uniform_int_distribution<int>(0, 1)(rng))};
    }

    /// A federation of count random zones (appended without reduction).
    dbm::fed_t fed(size_t count)
    {
        std::vector<dbm::dbm_t> zones;
        for (size_t k = 0; k < count; ++k) zones.push_back(zone());
        return fedOf(n, zones);
    }

    /// A random integer in [lo, hi].
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

private:
    cindex_t n;
    int maxConst;
    std::mt19937 rng;
};

/// The zone lo <= x_1 <= hi of dimension dim (the other clocks only non-negative).
inline dbm::dbm_t interval(int32_t lo, int32_t hi, cindex_t dim = 2)
{
    dbm::dbm_t z(dim);
    z.setInit();
    z.constrain(1, 0, dbm::rawWeak(hi));
    z.constrain(0, 1, dbm::rawWeak(-lo));
    return z;
}

/// The matrix of a zone as a vector (for comparing snapshots).
inline std::vector<raw_t> snapshot(const dbm::dbm_t& z)
{
    std::vector<raw_t> m(size_t(z.getDimension()) * z.getDimension());
    z.copyTo(m.data(), z.getDimension());
    return m;
}

/// The matrices of a federation's zones in list order.
inline std::vector<std::vector<raw_t>> snapshot(const dbm::fed_t& f)
{
    std::vector<std::vector<raw_t>> all;
    for (const dbm::dbm_t& z : f) all.push_back(snapshot(z));
    return all;
}

}  // namespace fedoracle

#endif
