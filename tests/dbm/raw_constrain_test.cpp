// Conjoining constraints: every variant keeps exactly the valuations that satisfy the
// constraints and reports emptiness exactly.
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using dbm::ClockConstraint;
using oracle::Matrix;
using oracle::Point;

// Dimensions up to five, counting the reference clock.
constexpr cindex_t maxDim = 5;
constexpr int maxConstant = 3;

// A random constraint over dim clocks; i == j now and then.
ClockConstraint randomConstraint(oracle::Generator& gen, cindex_t dim)
{
    // Both indices are drawn from 0 to dim - 1, so for dim 1 the constraint always falls on (0,
    // 0).
    const int top = static_cast<int>(dim) - 1;
    return ClockConstraint{static_cast<uint32_t>(gen.uniform(0, top)),
                           static_cast<uint32_t>(gen.uniform(0, top)), gen.bound(8)};
}

// Checks one constraining operation on zone: the result must be the oracle's closure of the
// conjunction, contain exactly the grid points of zone that satisfy every constraint, and be
// reported empty exactly when the conjunction is.
void expectConjunction(const Matrix& zone, cindex_t dim, const std::vector<ClockConstraint>& cs,
                       bool reportedNonEmpty, const Matrix& result)
{
    Matrix expected = zone;
    for (const ClockConstraint& c : cs) {
        // A constraint replaces its entry only when the oracle judges it tighter, so a looser or
        // equal one changes nothing, as conjunction demands.
        raw_t& entry = expected[c.i * dim + c.j];
        if (oracle::tighter(oracle::decode(c.bound), oracle::decode(entry))) entry = c.bound;
    }
    // Closing the tightened matrix gives both the expected result and whether the conjunction has
    // any valuation.
    const bool nonEmpty = oracle::close(expected, dim);
    ASSERT_EQ(reportedNonEmpty, nonEmpty) << oracle::toString(zone.data(), dim);
    if (!nonEmpty) {
        // On a contradiction only emptiness of the result is required, not its entries.
        ASSERT_TRUE(dbm_isEmpty(result.data(), dim));
        return;
    }
    ASSERT_EQ(result, expected) << oracle::toString(zone.data(), dim);
    // Built once and indexed by dimension. The grids reach maxConstant + 1, so points just past
    // every constant are tried, and dimension 1 has no clock to range over.
    static const std::vector<Point> grids[maxDim + 1] = {{},
                                                         oracle::halfGrid(1, 0),
                                                         oracle::halfGrid(2, maxConstant + 1),
                                                         oracle::halfGrid(3, maxConstant + 1),
                                                         oracle::halfGrid(4, maxConstant + 1),
                                                         oracle::halfGrid(5, maxConstant + 1)};
    // The first predicate reads the result; the second reads the zone and every constraint. The
    // returned point is the first grid point where they disagree, and nullptr means the two point
    // sets match on the grid.
    const Point* wrong = oracle::firstDisagreement(
        grids[dim], [&](const Point& p) { return oracle::contains(result.data(), dim, p); },
        [&](const Point& p) {
            if (!oracle::contains(zone.data(), dim, p)) return false;
            for (const ClockConstraint& c : cs)
                if (!oracle::satisfies(p, c.i, c.j, c.bound)) return false;
            return true;
        });
    // gtest evaluates the streamed message only when the assertion fails, so *wrong is never read
    // while wrong is null.
    ASSERT_EQ(wrong, nullptr) << oracle::toString(*wrong) << '\n' << oracle::toString(zone.data(), dim);
}

// One constraining operation under test: it gets the zone, its dimension and the constraints.
using Operation = std::function<bool(Matrix&, cindex_t, const std::vector<ClockConstraint>&)>;

// One constraining operation, with the most constraints it may be given.
struct Variant
{
    const char* name;
    // Upper end of the count drawn per round; the single-constraint variant uses 1.
    size_t maxConstraints;
    // Changes the zone in place and returns whether it stays non-empty.
    Operation apply;
};

// Names the variant in test output.
void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

// Parameterised suite, so every variant runs the same randomized check.
class RawConstrainVariants : public testing::TestWithParam<Variant>
{};

TEST_P(RawConstrainVariants, KeepExactlyTheSatisfyingValuations)
{
    const Variant& variant = GetParam();
    oracle::Generator gen(201, maxConstant);
    int empties = 0, total = 0;
    for (cindex_t dim = 1; dim <= maxDim; ++dim) {
        // Fewer rounds at dimension 5, whose grid is largest; total is 4 × 150 + 60 = 660 rounds.
        const int rounds = dim == maxDim ? 60 : 150;
        for (int round = 0; round < rounds; ++round) {
            const Matrix zone = gen.zone(dim);
            // Between 1 and maxConstraints constraints, each then drawn at random.
            std::vector<ClockConstraint> cs(gen.uniform(1, static_cast<int>(variant.maxConstraints)));
            for (ClockConstraint& c : cs) c = randomConstraint(gen, dim);
            Matrix result = zone;
            const bool nonEmpty = variant.apply(result, dim, cs);
            expectConjunction(zone, dim, cs, nonEmpty, result);
            // The ASSERTs in expectConjunction only leave that helper, so the test has to stop
            // here itself.
            if (HasFatalFailure()) return;
            empties += !nonEmpty;
            ++total;
        }
    }
    // With 660 rounds, more than 33 and fewer than 495 must be empty.
    EXPECT_GT(empties, total / 20);
    EXPECT_LT(empties, total * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(
    AllVariants, RawConstrainVariants,
    testing::Values(Variant{"constrain", 1,
                            [](Matrix& m, cindex_t dim, const std::vector<ClockConstraint>& cs) {
                                // Only the first constraint is used, which is why this variant's
                                // limit is 1.
                                return dbm_constrain(m.data(), dim, cs[0].i, cs[0].j, cs[0].bound);
                            }},
                    Variant{"constrainN", 4,
                            [](Matrix& m, cindex_t dim, const std::vector<ClockConstraint>& cs) {
                                return dbm_constrainN(m.data(), dim, cs.data(), cs.size());
                            }},
                    Variant{"constrainNIndexed", 4,
                            [](Matrix& m, cindex_t dim, const std::vector<ClockConstraint>& cs) {
                                // System clocks are numbered in reverse, two apart: clock k is row
                                // table[2 * (dim - 1 - k)].
                                std::vector<cindex_t> table(2 * dim, 999);
                                std::vector<ClockConstraint> system = cs;
                                // For dim 3, clock 0 sits at system index 4, clock 1 at 2 and
                                // clock 2 at 0, so table[4] = 0, table[2] = 1 and table[0] = 2.
                                // The odd slots keep 999, and no constraint names them.
                                for (cindex_t k = 0; k < dim; ++k) table[2 * (dim - 1 - k)] = k;
                                for (ClockConstraint& c : system) {
                                    // Indices in the constraints are rewritten the same way, so
                                    // the function can only find rows by going through the table.
                                    c.i = 2 * (dim - 1 - c.i);
                                    c.j = 2 * (dim - 1 - c.j);
                                }
                                return dbm_constrainNIndexed(m.data(), dim, table.data(), system.data(),
                                                             system.size());
                            }},
                    Variant{"tightenAndMark", 4,
                            [](Matrix& m, cindex_t dim, const std::vector<ClockConstraint>& cs) {
                                // Collects the bits dbm_tightenAndMark sets. Closing over just
                                // those pivots must reach the same result as a full closure.
                                uint32_t touched = 0;
                                for (const ClockConstraint& c : cs) {
                                    const uint32_t before = touched;
                                    if (!dbm_tightenAndMark(m.data(), dim, c.i, c.j, c.bound, &touched)) {
                                        EXPECT_EQ(touched, before) << "a contradiction marks nothing";
                                        m[0] = -1;  // the caller's duty: the matrix is left unmarked
                                        return false;
                                    }
                                }
                                return dbm_closePivots(m.data(), dim, &touched);
                            }}),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// dbm_constrainClock(k, v) must act like the pair x_k - x_0 <= v and x_0 - x_k <= -v, that is x_k
// == v.
TEST(RawConstrain, ConstrainClockKeepsExactlyTheValue)
{
    oracle::Generator gen(202, maxConstant);
    for (cindex_t dim = 2; dim <= maxDim; ++dim)
        for (int round = 0; round < 100; ++round) {
            const Matrix zone = gen.zone(dim);
            // k starts at 1, so the reference clock is never fixed.
            const cindex_t k = static_cast<cindex_t>(gen.uniform(1, static_cast<int>(dim) - 1));
            const int32_t v = gen.uniform(0, maxConstant);
            Matrix result = zone;
            const bool nonEmpty = dbm_constrainClock(result.data(), dim, k, v);
            expectConjunction(zone, dim, {{k, 0, dbm::rawWeak(v)}, {0, k, dbm::rawWeak(-v)}}, nonEmpty,
                              result);
            if (HasFatalFailure()) return;
            if (!nonEmpty) {
                // On emptiness the mark -1 in (0, 0) is demanded as well.
                ASSERT_EQ(result[0], -1);
            }
        }
}

// Repeating a constraint, an unbounded constraint and an empty list must all succeed and leave the
// zone unchanged.
TEST(RawConstrain, ConstraintsThatChangeNothing)
{
    Matrix zone = oracle::initial(3);
    // The first call tightens x_1 <= 4; only the calls after the snapshot must be no-ops.
    ASSERT_TRUE(dbm_constrain(zone.data(), 3, 1, 0, dbm::rawWeak(4)));
    const Matrix before = zone;
    EXPECT_TRUE(dbm_constrain(zone.data(), 3, 1, 0, dbm::rawWeak(4)));
    EXPECT_TRUE(dbm_constrain(zone.data(), 3, 2, 1, dbm::rawInfinity));
    // A null array with count 0 must be accepted.
    EXPECT_TRUE(dbm_constrainN(zone.data(), 3, nullptr, 0));
    EXPECT_EQ(zone, before);
}

// One clock's upper and lower bound, and whether together they leave a valuation.
struct Contradiction
{
    raw_t upper;  // bound on x_1 - x_0
    raw_t lower;  // bound on x_0 - x_1
    bool nonEmpty;
};

TEST(RawConstrain, BoundaryContradictions)
{
    const Contradiction cases[] = {
        {dbm::rawWeak(3), dbm::rawWeak(-4), false},    // x <= 3 and x >= 4
        {dbm::rawStrict(3), dbm::rawWeak(-3), false},  // x < 3 and x >= 3
        {dbm::rawWeak(3), dbm::rawStrict(-3), false},  // x <= 3 and x > 3
        {dbm::rawWeak(3), dbm::rawWeak(-3), true},     // x == 3
    };
    for (const Contradiction& c : cases) {
        // Dimension 4 adds two unconstrained clocks, which must not change the verdict.
        for (cindex_t dim : {2u, 4u}) {
            Matrix m = oracle::initial(dim);
            ASSERT_TRUE(dbm_constrain(m.data(), dim, 1, 0, c.upper));
            // The first constraint alone is always satisfiable, so the second decides. On a strict
            // or weak clash at the boundary it must report emptiness.
            EXPECT_EQ(dbm_constrain(m.data(), dim, 0, 1, c.lower), c.nonEmpty) << c.upper << ' ' << c.lower;
            if (!c.nonEmpty) {
                EXPECT_EQ(m[0], -1);
            }

            Matrix n = oracle::initial(dim);
            const ClockConstraint both[] = {{1, 0, c.upper}, {0, 1, c.lower}};
            // Both constraints in one constrainN call must reach the same verdict.
            EXPECT_EQ(dbm_constrainN(n.data(), dim, both, 2), c.nonEmpty);
        }
    }
}

TEST(RawConstrain, DiagonalConstraintBelowZeroIsEmpty)
{
    Matrix m = oracle::initial(3);
    // (2, 2) below zero means x_2 - x_2 < 0, which no valuation meets.
    EXPECT_FALSE(dbm_constrain(m.data(), 3, 2, 2, dbm::rawLessZero));
    EXPECT_TRUE(dbm_isEmpty(m.data(), 3));
}

TEST(RawConstrain, SeveralConstraintsEqualOneByOne)
{
    Matrix together = oracle::initial(4);
    // Together these say x_2 >= 2, x_1 > x_2 + 1 and x_1 <= 5; for example x_1 = 4, x_2 = 2 meets
    // all four, so every call below succeeds.
    const ClockConstraint cs[] = {{1, 0, dbm::rawWeak(5)},
                                  {2, 1, dbm::rawStrict(-1)},
                                  {0, 2, dbm::rawWeak(-2)},
                                  {1, 2, dbm::rawWeak(3)}};
    ASSERT_TRUE(dbm_constrainN(together.data(), 4, cs, 4));
    Matrix oneByOne = oracle::initial(4);
    for (const ClockConstraint& c : cs) ASSERT_TRUE(dbm_constrain(oneByOne.data(), 4, c.i, c.j, c.bound));
    // Neither order nor batching may change the result.
    EXPECT_EQ(together, oneByOne);
}

TEST(RawConstrain, ConstrainClockOnTheInitialZone)
{
    Matrix m = oracle::initial(4);
    ASSERT_TRUE(dbm_constrainClock(m.data(), 4, 2, 3));
    Matrix expected = oracle::initial(4);
    // 7 and -5 are the raw forms of x_2 <= 3 at (2, 0) and x_2 >= 3 at (0, 2).
    expected[2 * 4] = 7;
    expected[2] = -5;
    ASSERT_TRUE(oracle::close(expected, 4));
    EXPECT_EQ(m, expected);
    // Fixing x_2 must not bound x_1 from above.
    EXPECT_EQ(m[1 * 4 + 0], dbm::rawInfinity) << "x_1 stays free";
    // x_2 is already 3, so fixing it to 4 contradicts.
    EXPECT_FALSE(dbm_constrainClock(m.data(), 4, 2, 4));
    EXPECT_EQ(m[0], -1);
    // The call is expected to leave -1 in (2, 2) as well as in (0, 0).
    EXPECT_EQ(m[2 * 4 + 2], -1);
}

}  // namespace
