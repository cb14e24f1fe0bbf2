// Splitting extrapolation on diagonal constraints: the result contains its input, agrees with
// plain extrapolation when there is no constraint, and never lets extrapolation make a zone
// meet a diagonal constraint that its valuations did not meet.
#include <vector>

#include <gtest/gtest.h>

#include "algebra_oracle.h"
#include "dbm/fed.h"
#include "fed_oracle.h"

using dbm::ClockConstraint;
using dbm::dbm_t;
using dbm::fed_t;
using namespace algebraoracle;

namespace {

constexpr int maxConst = 3;
constexpr int sampleMax = 2 * maxConst + 1;
constexpr int rounds = 80;

class SplitProperty : public ::testing::TestWithParam<cindex_t>
{
protected:
    cindex_t n = GetParam();
    fedoracle::ZoneGenerator gen{GetParam(), maxConst, 77u + GetParam()};
    std::vector<Point> points = samples(GetParam(), sampleMax);

    std::vector<int32_t> bounds()
    {
        std::vector<int32_t> max(n, 0);
        for (cindex_t c = 1; c < n; ++c)
            max[c] = gen.integer(0, 5) == 0 ? dbm::noClockBound : gen.integer(0, maxConst);
        return max;
    }

    std::vector<ClockConstraint> diagonals()
    {
        std::vector<ClockConstraint> list;
        if (n < 3) return list;
        for (int k = gen.integer(0, 3); k > 0; --k) {
            cindex_t i = cindex_t(gen.integer(1, int(n) - 1)), j = cindex_t(gen.integer(1, int(n) - 2));
            if (j >= i) ++j;
            list.push_back({i, j, dbm::boundToRaw(gen.integer(-maxConst, maxConst), gen.integer(0, 1) == 1)});
        }
        return list;
    }
};

TEST_P(SplitProperty, ContainsItsInput)
{
    for (int round = 0; round < rounds; ++round) {
        fed_t f = gen.fed(size_t(gen.integer(0, 3)));
        std::vector<int32_t> max = bounds();
        std::vector<ClockConstraint> list = diagonals();
        fed_t shared = f;
        fed_t split = f;
        split.splitExtrapolate(list.data(), list.data() + list.size(), max.data());
        EXPECT_TRUE(samplesIncluded(members(f, points), members(split, points))) << "round " << round;
        EXPECT_FALSE(split.hasEmptyDBM());
        EXPECT_EQ(fedoracle::snapshot(shared), fedoracle::snapshot(f));

        fed_t plain = f;
        plain.extrapolateDiagonalMaxBounds(max.data());
        fed_t noSplit = f;
        noSplit.splitExtrapolate(nullptr, nullptr, max.data());
        EXPECT_EQ(firstMismatch(noSplit, points, members(plain, points)), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(OneToThreeClocks, SplitProperty, ::testing::Values(2u, 3u, 4u));

TEST(SplitExtrapolate, ExtrapolationDoesNotReachANewDiagonalSide)
{
    // y - x = 3 with x >= 5 and constants 2: plain extrapolation keeps only y - x > 2, which
    // meets y - x >= 4; the split keeps the zone on the side y - x < 4 it lay on.
    fed_t f(zone(3, {{2, 1, dbm::rawWeak(3)}, {1, 2, dbm::rawWeak(-3)}, {0, 1, dbm::rawWeak(-5)}}));
    std::vector<int32_t> max{0, 2, 2};
    ClockConstraint farApart{1, 2, dbm::rawWeak(-4)};
    fed_t plain = f;
    plain.extrapolateDiagonalMaxBounds(max.data());
    ASSERT_TRUE(plain.satisfies(farApart.i, farApart.j, farApart.bound));
    fed_t split = f;
    split.splitExtrapolate(&farApart, &farApart + 1, max.data());
    EXPECT_FALSE(split.satisfies(farApart.i, farApart.j, farApart.bound));
    EXPECT_TRUE(f.isSubsetEq(split));
}

TEST(SplitExtrapolate, CutsOnlyWhereAConstraintCuts)
{
    std::vector<int32_t> large{0, 20, 20};
    dbm_t touching = zone(3, {{1, 2, dbm::rawWeak(1)}, {1, 0, dbm::rawWeak(5)}, {2, 0, dbm::rawWeak(5)}});
    ClockConstraint boundary{1, 2, dbm::rawWeak(1)};
    fed_t f(touching);
    f.splitExtrapolate(&boundary, &boundary + 1, large.data());
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.begin()->equals(touching));

    // Two constraints cut the square into three strips, which merge back into the square.
    dbm_t square = zone(3, {{1, 0, dbm::rawWeak(5)}, {2, 0, dbm::rawWeak(5)}});
    ClockConstraint strips[] = {{1, 2, dbm::rawWeak(1)}, {2, 1, dbm::rawWeak(1)}};
    fed_t g(square);
    g.splitExtrapolate(strips, strips + 2, large.data());
    EXPECT_EQ(g.exactRelation(fed_t(square)), dbm::Equal);
    EXPECT_LE(g.size(), 3u);

    fed_t empty(3);
    empty.splitExtrapolate(strips, strips + 2, large.data());
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
