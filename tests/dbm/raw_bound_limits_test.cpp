// Raw-bound arithmetic at the ends of the 32-bit range: every raw value a caller can hand in
// gives a saturated result, never a wrapped one (the sanitizer build checks for overflow).
#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

using oracle::Matrix;

struct ArithmeticCase
{
    std::string name;
    raw_t actual;
    raw_t expected;
};

void PrintTo(const ArithmeticCase& row, std::ostream* out) { *out << row.name; }

class RawArithmetic : public ::testing::TestWithParam<ArithmeticCase>
{};

TEST_P(RawArithmetic, SaturatesInsteadOfWrapping) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    ZoneLibrary, RawArithmetic,
    ::testing::Values(
        ArithmeticCase{"AddWithinRange", dbm::rawAdd(dbm::rawWeak(3), dbm::rawStrict(4)), dbm::rawStrict(7)},
        ArithmeticCase{"AddBelowTheSmallest", dbm::rawAdd(INT_MIN, INT_MIN), INT_MIN},
        ArithmeticCase{"AddAboveTheLargestFinite", dbm::rawAdd(dbm::rawMaxFinite, dbm::rawMaxFinite),
                       dbm::rawInfinity},
        ArithmeticCase{"NegateWithinRange", dbm::rawNegate(dbm::rawWeak(5)), dbm::rawStrict(-5)},
        ArithmeticCase{"NegateTheSmallest", dbm::rawNegate(INT_MIN), dbm::rawInfinity},
        ArithmeticCase{"WeakBoundBeyondTheRange", dbm::rawWeak(int64_t{1} << 30), dbm::rawInfinity},
        ArithmeticCase{"StrictBoundBelowTheRange", dbm::rawStrict(-(int64_t{1} << 31)), INT_MIN}),
    [](const ::testing::TestParamInfo<ArithmeticCase>& info) { return info.param.name; });

struct ContradictionCase
{
    std::string name;
    raw_t a;  // on x_i - x_j
    raw_t b;  // on x_j - x_i
    bool contradicts;
};

void PrintTo(const ContradictionCase& row, std::ostream* out) { *out << row.name; }

class RawContradiction : public ::testing::TestWithParam<ContradictionCase>
{};

TEST_P(RawContradiction, HoldsExactlyForAnEmptyPair)
{
    EXPECT_EQ(dbm::rawContradicts(GetParam().a, GetParam().b), GetParam().contradicts);
}

INSTANTIATE_TEST_SUITE_P(
    ZoneLibrary, RawContradiction,
    ::testing::Values(ContradictionCase{"EqualityHolds", dbm::rawWeak(3), dbm::rawWeak(-3), false},
                      ContradictionCase{"StrictPairIsEmpty", dbm::rawStrict(3), dbm::rawWeak(-3), true},
                      // 1 - INT_MIN overflowed a signed int.
                      ContradictionCase{"SmallestAgainstSmallest", INT_MIN, INT_MIN, true},
                      ContradictionCase{"SmallestAgainstInfinity", INT_MIN, dbm::rawInfinity, false},
                      ContradictionCase{"InfinityAgainstSmallest", dbm::rawInfinity, INT_MIN, false},
                      ContradictionCase{"SmallestAgainstLargestFinite", INT_MIN, dbm::rawMaxFinite, true}),
    [](const ::testing::TestParamInfo<ContradictionCase>& info) { return info.param.name; });

TEST(RawBoundLimits, SumsBeyondTheLargestBoundLeaveTheZoneNonEmpty)
{
    // x1 - x2 and x2 bounded near the top: their sum wrapped to a negative bound on x1, which
    // made the zone empty.
    Matrix m = oracle::initial(3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 0, dbm::rawMaxFinite));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 2, dbm::rawMaxFinite));
    EXPECT_FALSE(dbm_isEmpty(m.data(), 3));
    EXPECT_EQ(m[1 * 3 + 0], dbm::rawInfinity);
}

TEST(RawBoundLimits, SmallestBoundsConstrainWithoutWrapping)
{
    Matrix upper = oracle::initial(2);
    EXPECT_FALSE(dbm_constrain(upper.data(), 2, 1, 0, INT_MIN));  // x < -2^30 below x >= 0
    Matrix difference = oracle::initial(3);
    EXPECT_TRUE(dbm_constrain(difference.data(), 3, 1, 2, INT_MIN));   // x1 - x2 < -2^30
    EXPECT_FALSE(dbm_constrain(difference.data(), 3, 2, 1, INT_MIN));  // and x2 - x1 < -2^30
}

}  // namespace
