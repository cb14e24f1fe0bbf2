// Closure, constraints, relation, inclusion, the exact-union test, the lower/upper-bound
// extrapolation and the updates x := y + v and x := x + v held against exact
// arithmetic on random constraint sets of dimensions 2 to 12 and 31 to 33, with bounds up to the
// ends of the raw range and long cycles whose path sums leave 32 bits. The expected outcome of a
// zone whose exact closure has a bound outside the raw range is the error "Clock bound out of
// range".
#include "dbm/bound_out_of_range.h"
#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "dbm/zone_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Matrix = std::vector<raw_t>;

// ---- The exact model: bounds as (value, strictness) in 64 bits, written apart from the library.

struct Bound
{
    bool finite = false;
    int64_t value = 0;
    bool strict = true;
};

Bound fromRaw(raw_t r)
{
    if (r > 0x7ffffffd) return Bound{};
    const int64_t w = r;
    const bool weak = (w & 1) != 0;
    return Bound{true, (w - (weak ? 1 : 0)) / 2, !weak};
}

bool tighter(const Bound& a, const Bound& b)
{
    if (!a.finite) return false;
    if (!b.finite) return true;
    return a.value != b.value ? a.value < b.value : a.strict && !b.strict;
}

Bound plus(const Bound& a, const Bound& b)
{
    if (!a.finite || !b.finite) return Bound{};
    return Bound{true, a.value + b.value, a.strict || b.strict};
}

Bound negation(const Bound& b) { return Bound{true, -b.value, !b.strict}; }

const Bound weakZero{true, 0, false};

// Largest and smallest raw values the library's matrices hold, and the smallest 32-bit value.
constexpr int64_t largestRaw = 0x7ffffffd;
constexpr int64_t smallestRaw = -0x7ffffffc;
constexpr int64_t smallest32 = INT32_MIN;

std::optional<raw_t> toRaw(const Bound& b, int64_t lowest)
{
    if (!b.finite) return dbm::rawInfinity;
    const int64_t r = b.value * 2 + (b.strict ? 0 : 1);
    if (r < lowest || r > largestRaw) return std::nullopt;
    return static_cast<raw_t>(r);
}

using Exact = std::vector<Bound>;

enum class Outcome
{
    empty,
    outOfRange,
    closed
};

const char* name(Outcome o) { return o == Outcome::empty ? "empty" : o == Outcome::closed ? "closed" : "out of range"; }

bool hasNegativeDiagonal(const Exact& m, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (tighter(m[i * dim + i], weakZero)) return true;
    return false;
}

/// Floyd-Warshall, ending after the pivot that makes a diagonal entry negative: it stays
/// negative, and further pivots would double the path sums through the cycle every time.
Outcome closeExactly(Exact& m, cindex_t dim, Matrix* raw = nullptr, int64_t lowest = smallestRaw)
{
    for (cindex_t k = 0; k < dim; ++k) {
        for (cindex_t i = 0; i < dim; ++i)
            for (cindex_t j = 0; j < dim; ++j) {
                const Bound path = plus(m[i * dim + k], m[k * dim + j]);
                if (tighter(path, m[i * dim + j])) m[i * dim + j] = path;
            }
        if (hasNegativeDiagonal(m, dim)) return Outcome::empty;
    }
    Matrix result(m.size());
    for (size_t k = 0; k < m.size(); ++k) {
        const std::optional<raw_t> r = toRaw(m[k], lowest);
        if (!r) return Outcome::outOfRange;
        result[k] = *r;
    }
    if (raw != nullptr) *raw = result;
    return Outcome::closed;
}

Exact exactOf(const Matrix& m)
{
    Exact e(m.size());
    for (size_t k = 0; k < m.size(); ++k) e[k] = fromRaw(m[k]);
    return e;
}

/// True when every valuation of inner lies in outer: no constraint of outer is violated by a
/// valuation of inner (inner non-empty).
bool includesExactly(const Matrix& outer, const Matrix& inner, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const Bound b = fromRaw(outer[i * dim + j]);
            if (!b.finite || i == j) continue;
            Exact m = exactOf(inner);
            if (tighter(negation(b), m[j * dim + i])) m[j * dim + i] = negation(b);
            if (closeExactly(m, dim, nullptr, smallest32 - (int64_t{1} << 40)) != Outcome::empty) return false;
        }
    return true;
}

/// The exact-union answer: the hull holds no valuation outside a and b, i.e. every piece of the
/// hull outside one constraint of a lies in b.
bool unionIsConvexExactly(const Matrix& a, const Matrix& b, cindex_t dim)
{
    Matrix hull(a.size());
    for (size_t k = 0; k < a.size(); ++k) hull[k] = tighter(fromRaw(a[k]), fromRaw(b[k])) ? b[k] : a[k];
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const Bound ab = fromRaw(a[i * dim + j]);
            if (!ab.finite || i == j || !tighter(ab, fromRaw(hull[i * dim + j]))) continue;
            Exact piece = exactOf(hull);
            if (tighter(negation(ab), piece[j * dim + i])) piece[j * dim + i] = negation(ab);
            Exact closed = piece;
            if (closeExactly(closed, dim, nullptr, smallest32 - (int64_t{1} << 40)) == Outcome::empty) continue;
            for (size_t k = 0; k < closed.size(); ++k)
                if (tighter(fromRaw(b[k]), closed[k])) return false;
        }
    return true;
}

// ---- Random constraint sets.

struct Constraint
{
    cindex_t i, j;
    raw_t bound;
};

constexpr int64_t modelLimit = 268435455;
constexpr int64_t rangeTop = (int64_t{1} << 30) - 2;

raw_t rawOf(int64_t value, bool strict) { return static_cast<raw_t>(value * 2 + (strict ? 0 : 1)); }

/// How the bounds of one row of the table are drawn.
struct Scenario
{
    std::string name;
    int64_t scale;       // bound values around +-scale
    bool cycles;         // a cycle through every clock whose sum is about 0, plus a few bounds
    bool singleBounds;   // only one or two constraints, at the scale and one beyond
};

void PrintTo(const Scenario& row, std::ostream* out) { *out << row.name; }

class Sampler
{
public:
    Sampler(const Scenario& scenario, uint32_t seed) : scenario(scenario), rng(seed) {}

    std::vector<Constraint> constraints(cindex_t dim)
    {
        std::vector<Constraint> result;
        if (scenario.singleBounds) {
            for (int n = pick(1, 2); n > 0; --n) result.push_back({clock(dim), clock(dim), edgeBound()});
            return result;
        }
        if (scenario.cycles) addCycle(dim, result);
        for (int n = pick(0, scenario.cycles ? 2 : 2 * static_cast<int>(dim)); n > 0; --n) {
            const cindex_t i = clock(dim), j = clock(dim);
            if (i != j) result.push_back({i, j, bound()});
        }
        return result;
    }

    /// A bound of the scenario's scale.
    raw_t bound() { return rawOf(value(), coin()); }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool coin() { return pick(0, 1) == 1; }
    cindex_t clock(cindex_t dim) { return static_cast<cindex_t>(pick(0, static_cast<int>(dim) - 1)); }

private:
    int64_t value()
    {
        const int64_t s = scenario.scale;
        switch (pick(0, 3)) {
        case 0: return std::uniform_int_distribution<int64_t>(-s, s)(rng);
        case 1: return s - pick(0, 3);
        case 2: return -s + pick(0, 3);
        default: return std::uniform_int_distribution<int64_t>(-20, 20)(rng);
        }
    }

    // A bound at the scale or one beyond it, of either sign.
    raw_t edgeBound()
    {
        const int64_t v = (coin() ? scenario.scale : scenario.scale + 1) * (coin() ? 1 : -1);
        return rawOf(v, coin());
    }

    // Edges around the clocks in a random order: the first half near +scale, the rest near
    // -scale, the last one closing the cycle to a sum of -1, 0 or 1.
    void addCycle(cindex_t dim, std::vector<Constraint>& out)
    {
        std::vector<cindex_t> order(dim);
        for (cindex_t k = 0; k < dim; ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), rng);
        const int64_t s = scenario.scale;
        int64_t sum = 0;
        for (cindex_t k = 0; k + 1 < dim; ++k) {
            const int64_t v = (k < (dim - 1) / 2 ? s : -s) + (k % 2 == 0 ? -1 : 1) * pick(0, 2);
            const int64_t clamped = std::max(-rangeTop, std::min(rangeTop, v));
            sum += clamped;
            out.push_back({order[k], order[k + 1], rawOf(clamped, coin())});
        }
        const int64_t last = std::max(-rangeTop, std::min(rangeTop, pick(-1, 1) - sum));
        out.push_back({order[dim - 1], order[0], rawOf(last, coin())});
    }

    Scenario scenario;
    std::mt19937 rng;
};

Matrix initial(cindex_t dim)
{
    Matrix m(size_t{dim} * dim, dbm::rawInfinity);
    for (cindex_t j = 0; j < dim; ++j) m[j] = 1;
    for (cindex_t i = 0; i < dim; ++i) m[i * dim + i] = 1;
    return m;
}

/// The initial zone with each constraint written in where it is tighter, not closed.
Matrix withConstraints(cindex_t dim, const std::vector<Constraint>& constraints)
{
    Matrix m = initial(dim);
    for (const Constraint& c : constraints) m[c.i * dim + c.j] = std::min(m[c.i * dim + c.j], c.bound);
    return m;
}

/// What the library answers: false (empty), true (closed) or the range error.
Outcome libraryOutcome(const std::function<bool()>& operation)
{
    try {
        return operation() ? Outcome::closed : Outcome::empty;
    } catch (const dbm::BoundOutOfRange&) {
        return Outcome::outOfRange;
    }
}

std::string describe(cindex_t dim, const std::vector<Constraint>& constraints)
{
    std::ostringstream text;
    text << "dim " << dim << ":";
    for (const Constraint& c : constraints) text << " (" << c.i << "," << c.j << "," << c.bound << ")";
    return text.str();
}

constexpr cindex_t smallestDim = 2, largestDim = 12;
// Larger dimensions on either side of the largest one whose closures are compiled for it, with a
// quarter of the samples.
constexpr cindex_t largerDims[] = {31, 32, 33};

class ExactOracle : public ::testing::TestWithParam<Scenario>
{
protected:
    /// Calls check(dim, sampler) samples times for each dimension.
    void forEachSample(int samples, uint32_t seed, const std::function<void(cindex_t, Sampler&)>& check)
    {
        Sampler sampler(GetParam(), seed);
        for (cindex_t dim = smallestDim; dim <= largestDim && !HasFatalFailure(); ++dim)
            for (int n = 0; n < samples && !HasFatalFailure(); ++n) check(dim, sampler);
        for (cindex_t dim : largerDims)
            for (int n = 0; n < (samples + 3) / 4 && !HasFatalFailure(); ++n) check(dim, sampler);
    }

    /// A closed zone within the raw range from random constraints (the initial zone when they
    /// leave none).
    static Matrix zone(cindex_t dim, Sampler& sampler, int64_t lowest = smallestRaw)
    {
        Exact e = exactOf(withConstraints(dim, sampler.constraints(dim)));
        Matrix closed;
        return closeExactly(e, dim, &closed, lowest) == Outcome::closed ? closed : initial(dim);
    }
};

TEST_P(ExactOracle, CloseFindsEveryEmptyZoneAndEveryBoundBeyondTheRange)
{
    forEachSample(400, 1, [](cindex_t dim, Sampler& sampler) {
        const std::vector<Constraint> constraints = sampler.constraints(dim);
        const Matrix input = withConstraints(dim, constraints);
        Exact exact = exactOf(input);
        Matrix expected;
        const Outcome outcome = closeExactly(exact, dim, &expected);
        // The full closure, and the closure through a pivot set naming every clock.
        std::vector<uint32_t> everyClock((dim + 31) / 32);
        for (cindex_t k = 0; k < dim; ++k) everyClock[k / 32] |= 1u << (k % 32);
        const std::function<bool(Matrix&)> closures[] = {
            [dim](Matrix& m) { return dbm_close(m.data(), dim); },
            [dim, &everyClock](Matrix& m) { return dbm_closePivots(m.data(), dim, everyClock.data()); }};
        for (const auto& close : closures) {
            Matrix actual = input;
            ASSERT_EQ(name(libraryOutcome([&] { return close(actual); })), name(outcome))
                << describe(dim, constraints);
            if (outcome == Outcome::closed) {
                ASSERT_EQ(actual, expected) << describe(dim, constraints);
            } else if (outcome == Outcome::empty) {
                ASSERT_TRUE(dbm_isEmpty(actual.data(), dim));
            }
        }
    });
}

TEST_P(ExactOracle, ConstraintsAddedOneAtATimeAgreeAtEveryStep)
{
    forEachSample(300, 2, [](cindex_t dim, Sampler& sampler) {
        const std::vector<Constraint> constraints = sampler.constraints(dim);
        Matrix actual = initial(dim);
        for (size_t n = 0; n < constraints.size(); ++n) {
            const std::vector<Constraint> prefix(constraints.begin(), constraints.begin() + n + 1);
            Exact exact = exactOf(withConstraints(dim, prefix));
            Matrix expected;
            const Outcome outcome = closeExactly(exact, dim, &expected);
            const Constraint& c = constraints[n];
            ASSERT_EQ(name(libraryOutcome([&] { return dbm_constrain(actual.data(), dim, c.i, c.j, c.bound); })),
                      name(outcome))
                << describe(dim, prefix);
            if (outcome != Outcome::closed) return;
            ASSERT_EQ(actual, expected) << describe(dim, prefix);
        }
    });
}

TEST_P(ExactOracle, SeveralConstraintsAtOnceAgree)
{
    forEachSample(300, 3, [this](cindex_t dim, Sampler& sampler) {
        const Matrix base = zone(dim, sampler);
        std::vector<dbm::ClockConstraint> added;
        for (const Constraint& c : sampler.constraints(dim)) added.push_back({c.i, c.j, c.bound});
        Exact exact = exactOf(base);
        for (const dbm::ClockConstraint& c : added)
            if (tighter(fromRaw(c.bound), exact[c.i * dim + c.j])) exact[c.i * dim + c.j] = fromRaw(c.bound);
        Matrix expected;
        const Outcome outcome = closeExactly(exact, dim, &expected);
        Matrix actual = base;
        ASSERT_EQ(name(libraryOutcome([&] { return dbm_constrainN(actual.data(), dim, added.data(), added.size()); })),
                  name(outcome));
        if (outcome == Outcome::closed) {
            ASSERT_EQ(actual, expected);
        }
    });
}

TEST_P(ExactOracle, RelationAndInclusionAgreeWithTheValuations)
{
    forEachSample(60, 4, [this](cindex_t dim, Sampler& sampler) {
        const Matrix a = zone(dim, sampler, smallest32);
        // b: a with a few bounds moved, closed again, so that the two often nest.
        Exact moved = exactOf(a);
        for (int n = sampler.pick(1, 2); n > 0; --n) {
            const cindex_t i = sampler.clock(dim), j = sampler.clock(dim);
            if (i != j) moved[i * dim + j] = sampler.coin() ? Bound{} : fromRaw(sampler.bound());
        }
        Matrix b;
        if (closeExactly(moved, dim, &b, smallest32) != Outcome::closed) b = a;
        const bool aInB = includesExactly(b, a, dim), bInA = includesExactly(a, b, dim);
        const int expected = (bInA ? dbm::Superset : 0) | (aInB ? dbm::Subset : 0);
        ASSERT_EQ(dbm_relation(a.data(), b.data(), dim), expected);
        ASSERT_EQ(dbm_relationBoundsFirst(a.data(), b.data(), dim), expected);
        ASSERT_EQ(dbm_isSubsetEq(a.data(), b.data(), dim), aInB);
    });
}

TEST_P(ExactOracle, ExactUnionAgreesWithTheValuations)
{
    forEachSample(60, 5, [this](cindex_t dim, Sampler& sampler) {
        // Two halves of one zone cut at one bound, touching, overlapping or apart.
        const Matrix whole = zone(dim, sampler, smallest32);
        const cindex_t i = sampler.clock(dim), j = sampler.clock(dim);
        if (i == j) return;
        Exact low = exactOf(whole), high = exactOf(whole);
        const Bound c = fromRaw(sampler.bound());
        if (tighter(c, low[i * dim + j])) low[i * dim + j] = c;
        const Bound other = Bound{true, -c.value + sampler.pick(-1, 1), sampler.coin()};
        if (tighter(other, high[j * dim + i])) high[j * dim + i] = other;
        Matrix a, b;
        if (closeExactly(low, dim, &a, smallest32) != Outcome::closed) return;
        if (closeExactly(high, dim, &b, smallest32) != Outcome::closed) return;
        ASSERT_EQ(dbm_isConvexUnionExact(a.data(), b.data(), dim), unionIsConvexExactly(a, b, dim));
        ASSERT_EQ(dbm_isConvexUnionExact(b.data(), a.data(), dim), unionIsConvexExactly(b, a, dim));
    });
}

/// The lower/upper-bound extrapolation in the exact model: a difference x_i - x_j is dropped
/// when its value exceeds lower[i] or x_j's lower bound lies beyond upper[j]; a row whose
/// clock's lower bound lies beyond lower[i] is dropped whole; a lower bound beyond upper[j]
/// becomes "< -upper[j]". Then closed again.
Outcome extrapolateExactly(Exact& e, cindex_t dim, const std::vector<int32_t>& lower,
                           const std::vector<int32_t>& upper, Matrix* raw)
{
    const auto beyond = [&](cindex_t j, int64_t b) { return e[j].finite && e[j].value < -b; };
    std::vector<bool> columnBeyond(dim);
    for (cindex_t j = 0; j < dim; ++j) columnBeyond[j] = beyond(j, upper[j]);
    for (cindex_t i = 1; i < dim; ++i) {
        const bool rowBeyond = beyond(i, lower[i]);
        for (cindex_t j = 0; j < dim; ++j) {
            Bound& b = e[i * dim + j];
            if (j != i && (rowBeyond || (b.finite && b.value > lower[i]) || columnBeyond[j])) b = Bound{};
        }
    }
    for (cindex_t j = 1; j < dim; ++j)
        if (columnBeyond[j]) e[j] = upper[j] >= 0 ? Bound{true, -int64_t{upper[j]}, true} : weakZero;
    return closeExactly(e, dim, raw);
}

TEST_P(ExactOracle, LowerUpperExtrapolationAgrees)
{
    forEachSample(100, 6, [this](cindex_t dim, Sampler& sampler) {
        const Matrix base = zone(dim, sampler);
        std::vector<int32_t> lower(dim), upper(dim);
        for (cindex_t k = 0; k < dim; ++k) {
            const auto limitOrNone = [&] {
                if (k == 0) return int32_t{0};
                if (sampler.pick(0, 5) == 0) return dbm::noClockBound;
                const int64_t b = fromRaw(sampler.bound()).value;
                return static_cast<int32_t>(std::max<int64_t>(0, std::min(b < 0 ? -b : b, modelLimit)));
            };
            lower[k] = limitOrNone();
            upper[k] = limitOrNone();
        }
        Exact exact = exactOf(base);
        Matrix expected;
        const Outcome outcome = extrapolateExactly(exact, dim, lower, upper, &expected);
        Matrix actual = base;
        ASSERT_EQ(name(libraryOutcome([&] {
                      dbm_extrapolateLUBounds(actual.data(), dim, lower.data(), upper.data());
                      return true;
                  })),
                  name(outcome));
        if (outcome == Outcome::closed) {
            ASSERT_EQ(actual, expected);
        }
    });
}

/// x_i := x_j + v in the exact model (i = j: x_i := x_i + v): row and column i become row and
/// column j moved by v, the diagonal "<= 0"; a finite result outside the raw range is out of range.
Outcome assignSumExactly(const Matrix& m, cindex_t dim, cindex_t i, cindex_t j, int64_t v, Matrix* raw)
{
    const Exact old = exactOf(m);
    Exact e = old;
    const auto moved = [](Bound b, int64_t by) { return b.finite ? Bound{true, b.value + by, b.strict} : b; };
    for (cindex_t k = 0; k < dim; ++k) {
        if (k == i) continue;
        e[i * dim + k] = moved(old[j * dim + k], v);
        e[k * dim + i] = moved(old[k * dim + j], -v);
    }
    Matrix result(m.size());
    for (size_t k = 0; k < e.size(); ++k) {
        const std::optional<raw_t> r = toRaw(e[k], smallestRaw);
        if (!r) return Outcome::outOfRange;
        result[k] = *r;
    }
    *raw = result;
    return Outcome::closed;
}

// The assigned clock's old difference to the source, moved by v into the diagonal before the
// diagonal was overwritten, raised the range error though the result lies in range: x1 := x2 +
// 2^29 with x2 - x1 <= 2^29, and x := x + v at the raw range's ends.
TEST_P(ExactOracle, SumAssignmentsAndShiftsAgree)
{
    forEachSample(100, 7, [this](cindex_t dim, Sampler& sampler) {
        const Matrix base = zone(dim, sampler);
        const cindex_t i = 1 + static_cast<cindex_t>(sampler.pick(0, static_cast<int>(dim) - 2));
        const cindex_t j = sampler.coin() ? i : static_cast<cindex_t>(sampler.pick(0, static_cast<int>(dim) - 1));
        // A value of the scenario's scale, or one that moves an old bound of the source row or
        // column just up to, or just past, a raw range end.
        const cindex_t k = sampler.clock(dim);
        const Bound row = fromRaw(base[j * dim + k]), column = fromRaw(base[k * dim + j]);
        const int64_t end = sampler.coin() ? rangeTop : -rangeTop;
        int64_t v = fromRaw(sampler.bound()).value;
        const int how = sampler.pick(0, 2);
        if (how == 1 && row.finite) v = end - row.value + sampler.pick(-1, 1);
        if (how == 2 && column.finite) v = column.value - end + sampler.pick(-1, 1);
        v = std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v));
        Matrix expected;
        const Outcome outcome = assignSumExactly(base, dim, i, j, v, &expected);
        const int32_t value = static_cast<int32_t>(v);
        const std::string at = describe(dim, {}) + " x" + std::to_string(i) + " := x" + std::to_string(j) + " + " +
                               std::to_string(v);
        Matrix actual = base;
        ASSERT_STREQ(name(libraryOutcome([&] {
                      dbm_assignSum(actual.data(), dim, i, j, value);
                      return true;
                  })),
                  name(outcome))
            << at;
        if (outcome == Outcome::closed) {
            ASSERT_EQ(actual, expected) << at;
        }
        if (i != j) return;
        actual = base;
        ASSERT_STREQ(name(libraryOutcome([&] {
                      dbm_shiftClock(actual.data(), dim, i, value);
                      return true;
                  })),
                  name(outcome))
            << at;
        if (outcome == Outcome::closed) {
            ASSERT_EQ(actual, expected) << at;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    ZoneLibrary, ExactOracle,
    ::testing::Values(Scenario{"SmallBounds", 40, false, false},
                      Scenario{"BoundsAtTheModelLimit", modelLimit, false, false},
                      Scenario{"BoundsAtTheRangeEnds", rangeTop, false, false},
                      Scenario{"LongCyclesAtTheModelLimit", modelLimit, true, false},
                      Scenario{"LongCyclesAtTheRangeEnds", rangeTop, true, false},
                      Scenario{"SingleBoundsAtAndBeyondTheModelLimit", modelLimit, false, true},
                      Scenario{"SingleBoundsAtAndBeyondTheRangeEnds", rangeTop, false, true}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
