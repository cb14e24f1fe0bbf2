// The four extrapolations widen a zone, keep it closed, and leave it alone when the bounds
// exceed every constant.
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using oracle::Matrix;

constexpr cindex_t maxDim = 5;
// Upper end of the random per-clock bounds, also handed to the generator.
constexpr int maxConstant = 4;

// One extrapolation, given the two bound arrays (the Max variants use only the first).
struct Extrapolation
{
    const char* name;
    // Captureless lambdas convert to this plain function pointer.
    void (*apply)(Matrix&, cindex_t, const std::vector<int32_t>&, const std::vector<int32_t>&);
};

void PrintTo(const Extrapolation& e, std::ostream* out) { *out << e.name; }

// Max and DiagonalMax ignore the second array. For LU and DiagonalLU the first array is taken as
// lower bounds and the second as upper bounds, following their parameter order.
const Extrapolation extrapolations[] = {
    {"Max", [](Matrix& m, cindex_t dim, const std::vector<int32_t>& a,
               const std::vector<int32_t>&) { dbm_extrapolateMaxBounds(m.data(), dim, a.data()); }},
    {"DiagonalMax",
     [](Matrix& m, cindex_t dim, const std::vector<int32_t>& a, const std::vector<int32_t>&) {
         dbm_extrapolateDiagonalMaxBounds(m.data(), dim, a.data());
     }},
    {"LU", [](Matrix& m, cindex_t dim, const std::vector<int32_t>& l,
              const std::vector<int32_t>& u) { dbm_extrapolateLUBounds(m.data(), dim, l.data(), u.data()); }},
    {"DiagonalLU",
     [](Matrix& m, cindex_t dim, const std::vector<int32_t>& l, const std::vector<int32_t>& u) {
         dbm_extrapolateDiagonalLUBounds(m.data(), dim, l.data(), u.data());
     }},
};

class RawExtrapolations : public testing::TestWithParam<Extrapolation>
{};

// Random bounds per clock: small values, now and then no bound at all; 0 for the reference.
std::vector<int32_t> randomBounds(oracle::Generator& gen, cindex_t dim)
{
    // Entry 0 belongs to the reference clock and stays 0.
    std::vector<int32_t> bounds(dim, 0);
    for (cindex_t k = 1; k < dim; ++k)
        bounds[k] = gen.oneIn(5) ? dbm::noClockBound : gen.uniform(0, maxConstant);
    return bounds;
}

TEST_P(RawExtrapolations, WidenAndStayClosed)
{
    oracle::Generator gen(501, maxConstant);
    int widened = 0;
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 300; ++round) {
            const Matrix zone = gen.zone(dim);
            const std::vector<int32_t> lower = randomBounds(gen, dim), upper = randomBounds(gen, dim);
            Matrix result = zone;
            // The extrapolation works in place on result.
            GetParam().apply(result, dim, lower, upper);
            Matrix closed = result;
            // The result must be non-empty and equal to its own closure.
            ASSERT_TRUE(oracle::close(closed, dim));
            ASSERT_EQ(result, closed) << "not closed, from\n" << oracle::toString(zone.data(), dim);
            // Widening only: every valuation of the zone stays in the result.
            ASSERT_TRUE(oracle::includes(result, zone, dim)) << oracle::toString(zone.data(), dim);
            ASSERT_TRUE(dbm_isValid(result.data(), dim));
            widened += result != zone;
        }
    // More than 300 of the 1500 zones must actually change, so the checks above cannot pass by
    // doing nothing.
    EXPECT_GT(widened, 300);
}

TEST_P(RawExtrapolations, BoundsAboveEveryConstantChangeNothing)
{
    oracle::Generator gen(502, maxConstant);
    for (cindex_t dim = 1; dim <= maxDim; ++dim)
        for (int round = 0; round < 100; ++round) {
            const Matrix zone = gen.zone(dim);
            // Largest magnitude among the finite constants of the zone. Every clock bound is set
            // to it or up to 2 more, so no constant exceeds its bound and the zone must come out
            // unchanged.
            int32_t largest = 0;
            for (raw_t e : zone)
                if (e != dbm::rawInfinity) largest = std::max(largest, std::abs(dbm::rawToBound(e)));
            std::vector<int32_t> bounds(dim, 0);
            for (cindex_t k = 1; k < dim; ++k) bounds[k] = largest + gen.uniform(0, 2);
            Matrix result = zone;
            GetParam().apply(result, dim, bounds, bounds);
            ASSERT_EQ(result, zone) << oracle::toString(zone.data(), dim);
        }
}

TEST_P(RawExtrapolations, ClockWithoutBoundsComesOutFree)
{
    // Sets up x_1 == 2 and x_2 <= x_1 + 1 with no bound on x_1. Every constraint naming x_1 except
    // x_1 >= 0 is dropped, while x_2 <= 3 survives under its bound of 10.
    Matrix m = oracle::initial(3);
    ASSERT_TRUE(dbm_constrainClock(m.data(), 3, 1, 2));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 1, dbm::rawWeak(1)));  // x2 <= x1 + 1
    const std::vector<int32_t> bounds = {0, dbm::noClockBound, 10};
    GetParam().apply(m, 3, bounds, bounds);
    // x_1 >= 0 stays in row 0.
    EXPECT_EQ(m[1], dbm::rawLessEqualZero);
    EXPECT_EQ(m[1 * 3 + 0], dbm::rawInfinity);
    EXPECT_EQ(m[1 * 3 + 2], dbm::rawInfinity);
    // Free apart from x1 >= 0: x2 - x1 is bounded only through x2's own bound.
    EXPECT_EQ(m[2 * 3 + 0], dbm::rawWeak(3));
    // With only x_1 >= 0 left, x_2 - x_1 <= 3 follows from x_2 <= 3, and closure makes the two
    // entries equal.
    EXPECT_EQ(m[2 * 3 + 1], m[2 * 3 + 0]);
}

// x1 in [0, 1] and x2 >= x1 + 7 with bound 5 on both: x2 > 5 either way; the diagonal variants
// keep x2 - x1 > 5, the others only what x1 <= 1 implies, x2 - x1 > 4.
TEST_P(RawExtrapolations, KeepOrDropADifferenceBeyondTheBound)
{
    Matrix m = oracle::initial(3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 0, dbm::rawWeak(1)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 2, dbm::rawWeak(-7)));
    const std::vector<int32_t> bounds = {0, 5, 5};
    GetParam().apply(m, 3, bounds, bounds);
    // The names starting with 'D' are DiagonalMax and DiagonalLU.
    const bool diagonal = GetParam().name[0] == 'D';
    Matrix expected = oracle::initial(3);
    expected[1 * 3 + 0] = dbm::rawWeak(1);
    expected[0 * 3 + 2] = dbm::rawStrict(-5);
    // x_2 - x_1 <= -7 lies beyond the bound 5. The diagonal forms turn it into x_2 - x_1 > 5; the
    // others keep only what closure derives from x_2 > 5 and x_1 <= 1, which is x_2 - x_1 > 4.
    expected[1 * 3 + 2] = diagonal ? dbm::rawStrict(-5) : dbm::rawStrict(-4);
    EXPECT_EQ(m, expected) << oracle::toString(m.data(), 3);
}

INSTANTIATE_TEST_SUITE_P(All, RawExtrapolations, testing::ValuesIn(extrapolations),
                         [](const testing::TestParamInfo<Extrapolation>& info) {
                             return std::string(info.param.name);
                         });

// The zone of one clock between low and high (weak bounds).
Matrix oneClock(int32_t low, int32_t high)
{
    // Row 0 holds minus the lower bound and entry (1, 0) the upper bound; a negative high means no
    // upper bound.
    Matrix m = oracle::initial(2);
    m[1] = dbm::rawWeak(-low);
    m[2] = high < 0 ? dbm::rawInfinity : dbm::rawWeak(high);
    return m;
}

TEST(RawExtrapolation, MaximalConstantCases)
{
    const int32_t max[] = {0, 5};
    Matrix m = oneClock(7, 7);
    dbm_extrapolateMaxBounds(m.data(), 2, max);
    // Both bounds of x1 == 7 exceed 5, so the upper is dropped and the lower turns into the strict
    // x1 > 5. The 1 on the diagonal is the raw form of <= 0.
    EXPECT_EQ(m, (Matrix{1, dbm::rawStrict(-5), dbm::rawInfinity, 1})) << "x1 == 7 becomes x1 > 5";
    m = oneClock(3, 7);
    dbm_extrapolateMaxBounds(m.data(), 2, max);
    // Only the bound above 5 goes.
    EXPECT_EQ(m, oneClock(3, -1)) << "3 <= x1 <= 7 becomes x1 >= 3";
    m = oneClock(0, 5);
    dbm_extrapolateMaxBounds(m.data(), 2, max);
    // Bounds equal to 5 are not beyond it and stay.
    EXPECT_EQ(m, oneClock(0, 5));
    m = oneClock(0, 6);
    m[2] = dbm::rawStrict(6);
    dbm_extrapolateDiagonalMaxBounds(m.data(), 2, max);
    // The strict bound x1 < 6 is also above 5 and is dropped.
    EXPECT_EQ(m, oneClock(0, -1)) << "x1 < 6 is beyond 5 too";
}

TEST(RawExtrapolation, LowerUpperCases)
{
    Matrix m = oneClock(7, 7);
    const int32_t lowerSmall[] = {0, 5}, upperLarge[] = {0, 10};
    // With lower bounds {0, 5} and upper bounds {0, 10}, the upper bound 7 exceeds the lower-bound
    // constant 5 and goes. The lower bound 7 is within the upper-bound constant 10 and stays.
    dbm_extrapolateLUBounds(m.data(), 2, lowerSmall, upperLarge);
    EXPECT_EQ(m, oneClock(7, -1)) << "x1 == 7 becomes x1 >= 7";
    m = oneClock(7, 7);
    // With the arrays swapped, the lower-bound constant 10 keeps x1 <= 7, and the upper-bound
    // constant 5 turns x1 >= 7 into x1 > 5.
    dbm_extrapolateLUBounds(m.data(), 2, upperLarge, lowerSmall);
    EXPECT_EQ(m, (Matrix{1, dbm::rawStrict(-5), dbm::rawWeak(7), 1})) << "x1 == 7 becomes 5 < x1 <= 7";
}

}  // namespace
