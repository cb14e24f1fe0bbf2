/*
 * Implements the brute-force oracle for the federation algebra tests. Samples come from a grid
 * whose step depends on the dimension, and membership is tested point by point through
 * fedoracle::inFed. Set operations are checked as bit vectors combined index by index against what
 * the real algebra produced. Timed predecessors are checked by delaying a point along the diagonal
 * in half steps, up to a horizon taken from the largest finite bound. Zones are built by
 * tightening setInit with constrain, and onBody hands op the body of a newly built federation
 * rather than f's own.
 */
#include "algebra_oracle.h"

#include <sstream>

namespace algebraoracle {

// n counts the reference clock, so n <= 3 means at most two real clocks, which get the finer
// quarter step.
double sampleStep(cindex_t n) { return n <= 3 ? 0.25 : 0.5; }

std::vector<Point> samples(cindex_t n, int max) { return fedoracle::grid(n, max, sampleStep(n)); }

std::vector<bool> members(const dbm::fed_t& f, const std::vector<Point>& points)
{
    std::vector<bool> in(points.size());
    for (size_t k = 0; k < points.size(); ++k) in[k] = fedoracle::inFed(f, points[k]);
    return in;
}

std::string firstMismatch(const dbm::fed_t& f, const std::vector<Point>& points,
                          const std::vector<bool>& expected)
{
    // Membership is recomputed here rather than read from members(), so expected must be indexed
    // exactly like points.
    for (size_t k = 0; k < points.size(); ++k) {
        bool in = fedoracle::inFed(f, points[k]);
        if (in == expected[k]) continue;
        std::ostringstream text;
        text << "valuation (";
        // Starts at index 1 because coordinate 0 is the reference clock; two clocks print as,
        // e.g., "(0.5, 1)".
        for (size_t c = 1; c < points[k].size(); ++c) text << (c > 1 ? ", " : "") << points[k][c];
        text << ") is " << (in ? "inside" : "outside") << " but expected " << (in ? "outside" : "inside");
        return text.str();
    }
    return "";
}

std::vector<bool> combine(const std::vector<bool>& a, const std::vector<bool>& b,
                          const std::function<bool(bool, bool)>& op)
{
    // The result takes a's size, and b must be at least that long.
    std::vector<bool> out(a.size());
    for (size_t k = 0; k < a.size(); ++k) out[k] = op(a[k], b[k]);
    return out;
}

bool samplesIncluded(const std::vector<bool>& a, const std::vector<bool>& b)
{
    // Inclusion holds only on the samples, not for the federations as sets.
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] && !b[k]) return false;
    return true;
}

double horizonFor(std::initializer_list<const dbm::fed_t*> feds)
{
    int32_t largest = 0;
    for (const dbm::fed_t* f : feds)
        for (const dbm::dbm_t& z : *f) {
            // Scans every entry of every zone's dim x dim matrix, including the diagonal.
            size_t words = size_t(z.getDimension()) * z.getDimension();
            for (size_t k = 0; k < words; ++k) {
                raw_t r = z.getMatrix()[k];
                if (!dbm::rawIsFinite(r)) continue;
                int32_t magnitude = dbm::rawToBound(r) < 0 ? -dbm::rawToBound(r) : dbm::rawToBound(r);
                largest = magnitude > largest ? magnitude : largest;
            }
        }
    // With finite bounds 3 and -5 the largest magnitude is 5, so the horizon is 6.0.
    return largest + 1.0;
}

bool reachesAvoiding(const dbm::fed_t& good, const dbm::fed_t& bad, const Point& p, double step,
                     double horizon)
{
    double delta = step / 2;
    Point q = p;
    // The 1e-9 slack keeps the horizon itself among the tested delays despite the rounding
    // accumulated by repeated addition.
    for (double t = 0; t <= horizon + 1e-9; t += delta) {
        for (size_t c = 1; c < p.size(); ++c) q[c] = p[c] + t;
        // bad is checked before good at the same delay, so a point lying in both counts as not
        // reaching good.
        if (fedoracle::inFed(bad, q)) return false;
        if (fedoracle::inFed(good, q)) return true;
    }
    return false;
}

bool reachesWhere(const std::function<bool(const Point&)>& target, const Point& p, double step,
                  double horizon)
{
    Point q = p;
    for (double t = 0; t <= horizon + 1e-9; t += step / 2) {
        for (size_t c = 1; c < p.size(); ++c) q[c] = p[c] + t;
        if (target(q)) return true;
    }
    return false;
}

dbm::dbm_t zone(cindex_t n, std::initializer_list<dbm::ClockConstraint> constraints)
{
    dbm::dbm_t z(n);
    z.setInit();
    for (const dbm::ClockConstraint& c : constraints) z.constrain(c.i, c.j, c.bound);
    return z;
}

dbm::dbm_t interval(int lo, bool loStrict, int hi, bool hiStrict)
{
    dbm::dbm_t z(2);
    z.setInit();
    // The lower end is written as 0 - x <= -lo; for example lo = 2, non-strict, gives x >= 2.
    z.constrain(0, 1, dbm::boundToRaw(-lo, !loStrict));
    // A negative hi leaves the upper bound as setInit left it.
    if (hi >= 0) z.constrain(1, 0, dbm::boundToRaw(hi, !hiStrict));
    return z;
}

dbm::fed_t onBody(const dbm::fed_t& f, const std::function<void(dbm::FedBody*)>& op)
{
    // The new federation holds f's zones in f's order, so op's result can be compared zone by zone
    // with f.
    dbm::fed_t result = fedOf(f.getDimension(), std::vector<dbm::dbm_t>(f.begin(), f.end()));
    op(dbm::FedAccess::body(result));
    return result;
}

std::vector<int32_t> refCounts(const dbm::fed_t& f)
{
    std::vector<int32_t> counts;
    for (const dbm::dbm_t& z : f) counts.push_back(z.getRefCount());
    return counts;
}

}  // namespace algebraoracle
