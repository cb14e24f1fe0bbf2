/*
 * Tests range_t, an inclusive interval of int32_t bounds that is empty whenever lower exceeds
 * upper. The default range has the extreme bounds INT32_MAX and INT32_MIN, and size is a 32-bit
 * count that wraps.
 */
#include "lang/core/range.h"

#include <gtest/gtest.h>

#include <climits>

using VELK::range_t;

TEST(Ranges, TheDefaultRangeIsTheCanonicalEmptyRange)
{
    const range_t none;
    EXPECT_EQ(INT32_MAX, none.lower);
    EXPECT_EQ(INT32_MIN, none.upper);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(0u, none.size());
    for (int32_t v : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
        EXPECT_FALSE(none.contains(v)) << v;
    }
    const range_t r(-3, 7);
    EXPECT_EQ(r, r.join(none));
    EXPECT_EQ(r, none.join(r));
    // Intersection takes the larger lower and the smaller upper: max(-3, INT32_MAX) and min(7,
    // INT32_MIN) give back the canonical empty range.
    EXPECT_EQ(none, r.intersect(none));
    EXPECT_EQ(none, none.intersect(r));
}

TEST(Ranges, JoinAndIntersect)
{
    const range_t a(1, 4), b(6, 9);
    EXPECT_EQ(range_t(1, 9), a.join(b));
    const range_t gap = a.intersect(b);
    EXPECT_EQ(range_t(6, 4), gap);
    EXPECT_TRUE(gap.isEmpty());
    // Equality compares bounds, so (6, 4) is empty yet differs from the default range.
    EXPECT_NE(range_t(), gap);
    EXPECT_EQ(range_t(3, 4), range_t(-5, 4).intersect(range_t(3, 8)));
    EXPECT_EQ(range_t(-5, 8), range_t(-5, 4).join(range_t(3, 8)));
}

TEST(Ranges, NonCanonicalEmptyRange)
{
    const range_t r(5, 3);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(0u, r.size());
    EXPECT_FALSE(r.contains(4));
    EXPECT_NE(range_t(), r);
}

TEST(Ranges, SizeCountsInThirtyTwoBits)
{
    EXPECT_EQ(1u, range_t(0).size());
    EXPECT_EQ(3u, range_t(-1, 1).size());
    EXPECT_EQ(0x80000000u, range_t(INT32_MIN, -1).size());
    EXPECT_EQ(0xffffffffu, range_t(INT32_MIN, INT32_MAX - 1).size());
    EXPECT_EQ(0u, range_t(INT32_MIN, INT32_MAX).size());  // 2^32 members wrap
}

TEST(Ranges, ComparisonsAreSigned)
{
    // Only lower bounds are compared, signed: -2 <= -1 even though the other range is empty.
    EXPECT_TRUE(range_t(-2, 0).lowerAtMost(range_t(-1, -5)));
    EXPECT_FALSE(range_t(0, 0).lowerAtMost(range_t(-1, 9)));
    EXPECT_TRUE(range_t(INT32_MIN, 0).contains(INT32_MIN));
    EXPECT_FALSE(range_t(-1, 1).contains(INT32_MAX));
}
