// Raw-bound arithmetic at the ends of the 32-bit range: every result is exact or, when no raw
// bound holds it, the error "Clock bound out of range"; never a wrapped, saturated, loosened or
// tightened bound (the sanitizer build checks for overflow).
#include "dbm/bound_out_of_range.h"
#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "point_oracle.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

using oracle::Matrix;

struct ArithmeticCase
{
    std::string name;
    std::function<raw_t()> compute;
    std::optional<raw_t> expected;  // none: out of range
};

void PrintTo(const ArithmeticCase& row, std::ostream* out) { *out << row.name; }

class RawArithmetic : public ::testing::TestWithParam<ArithmeticCase>
{};

TEST_P(RawArithmetic, IsExactOrOutOfRange)
{
    const ArithmeticCase& row = GetParam();
    if (row.expected) {
        EXPECT_EQ(row.compute(), *row.expected);
    } else {
        EXPECT_THROW(row.compute(), dbm::BoundOutOfRange);
    }
}

const int64_t twoToThe30 = int64_t{1} << 30;

INSTANTIATE_TEST_SUITE_P(
    ZoneLibrary, RawArithmetic,
    ::testing::Values(
        ArithmeticCase{"AddWithinRange", [] { return dbm::rawAdd(dbm::rawWeak(3), dbm::rawStrict(4)); },
                       dbm::rawStrict(7)},
        ArithmeticCase{"AddToTheLargestFinite",
                       [] { return dbm::rawAdd(dbm::rawMaxFinite - 2, dbm::rawLessEqualZero + 2); },
                       dbm::rawMaxFinite},
        // Saturated to the smallest raw value, which is no bound of the range.
        ArithmeticCase{"AddBelowTheSmallest", [] { return dbm::rawAdd(dbm::rawMinFinite, -2); }, std::nullopt},
        // Saturated to infinity: the sum silently loosened to no bound at all.
        ArithmeticCase{"AddAboveTheLargestFinite",
                       [] { return dbm::rawAdd(dbm::rawMaxFinite, dbm::rawMaxFinite); }, std::nullopt},
        ArithmeticCase{"NegateWithinRange", [] { return dbm::rawNegate(dbm::rawWeak(5)); }, dbm::rawStrict(-5)},
        ArithmeticCase{"NegateTheSmallestOfTheRange", [] { return dbm::rawNegate(dbm::rawMinFinite); },
                       dbm::rawMaxFinite},
        ArithmeticCase{"NegateBelowTheRange", [] { return dbm::rawNegate(INT_MIN); }, std::nullopt},
        ArithmeticCase{"WeakBoundAtTheTop", [] { return dbm::rawWeak(twoToThe30 - 2); }, dbm::rawMaxFinite},
        ArithmeticCase{"WeakBoundBeyondTheRange", [] { return dbm::rawWeak(twoToThe30); }, std::nullopt},
        ArithmeticCase{"StrictBoundAtTheBottom", [] { return dbm::rawStrict(-(twoToThe30 - 2)); },
                       dbm::rawMinFinite},
        ArithmeticCase{"StrictBoundBelowTheRange", [] { return dbm::rawStrict(-twoToThe30); }, std::nullopt}),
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

TEST(RawBoundLimits, ADerivedBoundBeyondTheLargestIsAnError)
{
    // x1 - x2 and x2 bounded near the top: their sum wrapped to a negative bound on x1, which
    // made the zone empty; saturated, it silently became no bound at all.
    Matrix m = oracle::initial(3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 0, dbm::rawMaxFinite));
    EXPECT_THROW(dbm_constrain(m.data(), 3, 1, 2, dbm::rawMaxFinite), dbm::BoundOutOfRange);
}

TEST(RawBoundLimits, BoundsBelowTheRangeEmptyAZoneOrAreAnError)
{
    Matrix upper = oracle::initial(2);
    EXPECT_FALSE(dbm_constrain(upper.data(), 2, 1, 0, INT_MIN));  // x < -2^30 below x >= 0
    Matrix difference = oracle::initial(3);
    // x1 - x2 < -2^30 leaves valuations, but no raw bound of the range holds it.
    EXPECT_THROW(dbm_constrain(difference.data(), 3, 1, 2, INT_MIN), dbm::BoundOutOfRange);
}

TEST(RawBoundLimits, ExtrapolationWithTheLargestIntegerBoundReclosesExactly)
{
    // x1 <= 10^9, x2 - x1 <= 10^9, x2 <= 1.05 * 10^9. The bound 10^9 on x2 drops its upper
    // bound; closing again derives x2 <= 2 * 10^9, past the range. A lower bound of INT_MAX on
    // x1 once made the quick proof overflow to "every sum fits", and the 32-bit sum wrapped to a
    // negative bound on x2.
    const int32_t billion = 1000000000;
    Matrix m = oracle::initial(3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 0, dbm::rawWeak(billion + billion / 20)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 0, dbm::rawWeak(billion)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 1, dbm::rawWeak(billion)));
    const int32_t lower[] = {0, INT_MAX, billion};
    const int32_t upper[] = {0, INT_MAX, INT_MAX};
    EXPECT_THROW(dbm_extrapolateLUBounds(m.data(), 3, lower, upper), dbm::BoundOutOfRange);
}

}  // namespace
