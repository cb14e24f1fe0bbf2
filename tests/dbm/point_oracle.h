// An independent model of zones for property tests: bounds decoded from raw form, a closure by
// plain relaxation to a fixpoint, exact inclusion by negated constraints, and clock valuations
// on a grid of points. It shares no code with the zone library.
#ifndef QUORVA_TESTS_DBM_POINT_ORACLE_H
#define QUORVA_TESTS_DBM_POINT_ORACLE_H

#include "dbm/constraints.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace oracle {

/// A bound on a clock difference: x_i - x_j < value, <= value, or no bound.
struct Bound
{
    bool infinite = true;
    int64_t value = 0;
    bool strict = true;
};

/// Decodes a raw bound.
Bound decode(raw_t raw);
/// Encodes a bound as a raw bound.
raw_t encode(const Bound& bound);
/// True when a is a tighter bound than b.
bool tighter(const Bound& a, const Bound& b);
/// The bound of a path made of a then b.
Bound add(const Bound& a, const Bound& b);
/// The bound on x_j - x_i that holds exactly where x_i - x_j bounded by b fails (b finite).
Bound negate(const Bound& b);

/// A square matrix of raw bounds, row-major.
using Matrix = std::vector<raw_t>;

/// The initial zone of dimension dim: every clock >= 0.
Matrix initial(cindex_t dim);
/// Closes m by relaxing every entry through every clock until nothing changes; false when m
/// holds no valuation (m is then of no use).
bool close(Matrix& m, cindex_t dim);
/// True when m (closed or not) holds no valuation.
bool isEmpty(Matrix m, cindex_t dim);
/// True when every valuation of inner lies in outer (neither needs to be closed).
bool includes(const Matrix& outer, const Matrix& inner, cindex_t dim);
/// True when a and b share a valuation.
bool intersects(const Matrix& a, const Matrix& b, cindex_t dim);
/// The element-wise tighter of a and b (their intersection, not closed).
Matrix meet(const Matrix& a, const Matrix& b);

/// Clock values are integers in units of 1/scale; point[0] is the reference clock, always 0.
constexpr int64_t scale = 4;
using Point = std::vector<int64_t>;

/// True when x_i - x_j of point p satisfies the raw bound.
bool satisfies(const Point& p, cindex_t i, cindex_t j, raw_t bound);
/// True when p satisfies every entry of the matrix.
bool contains(const raw_t* m, cindex_t dim, const Point& p);
/// Every point whose clocks take the values 0, 1/2, 1, ..., maxValue.
std::vector<Point> halfGrid(cindex_t dim, int maxValue);
/// True when p + d * direction lies in the zone for some real d >= 0; direction holds -1, 0 or 1
/// per clock (entry 0 is 0). Exact: solves the bounds on d instead of sampling.
bool reachesAlongLine(const raw_t* m, cindex_t dim, const Point& p, const std::vector<int>& direction);

/// The first point on which the two predicates disagree, or nullptr when they agree on all.
template <typename F, typename G>
const Point* firstDisagreement(const std::vector<Point>& points, F&& f, G&& g)
{
    for (const Point& p : points)
        if (f(p) != g(p)) return &p;
    return nullptr;
}

/// Random material for property tests; bound values lie in [-maxConstant, maxConstant].
class Generator
{
public:
    Generator(uint32_t seed, int maxConstant) : rng_(seed), maxConstant_(maxConstant) {}

    /// A random integer in [low, high].
    int uniform(int low, int high);
    /// True with probability 1/n.
    bool oneIn(int n);
    /// A random raw bound: strict, weak or (with probability 1/infiniteOneIn) infinite.
    raw_t bound(int infiniteOneIn = 6);
    /// A random matrix with a non-strict zero diagonal and random entries elsewhere (may be
    /// empty, is not closed).
    Matrix matrix(cindex_t dim);
    /// A closed, non-empty zone with every clock >= 0, built from a few random constraints,
    /// equalities among them so that clocks with fixed differences occur.
    Matrix zone(cindex_t dim);

private:
    std::mt19937 rng_;
    int maxConstant_;
};

/// The matrix as text, one row per line, for failure messages.
std::string toString(const raw_t* m, cindex_t dim);
/// The point as text, in clock units.
std::string toString(const Point& p);

}  // namespace oracle

#endif
