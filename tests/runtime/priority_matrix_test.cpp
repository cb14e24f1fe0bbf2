// The channel priority matrix through the system: closure, the inconsistency message, totality.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/system.h"

namespace {

struct PriorityCase
{
    const char* name;
    int channels;
    std::vector<std::pair<int, int>> bits;  // (a, b): a ranks above b
    bool consistent;
    bool total;
    std::string message;
};

class PriorityOrder : public ::testing::TestWithParam<PriorityCase>
{};

TEST_P(PriorityOrder, ClosesChecksAndJudgesTotality)
{
    const PriorityCase& c = GetParam();
    System system;
    system.enablePriorities(c.channels);
    for (const auto& [a, b] : c.bits) system.addPriorities({a}, {b});
    std::string message;
    EXPECT_EQ(system.computePriorities(message), c.consistent);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(system.getTotalPriorityOrder(), c.total);
    EXPECT_TRUE(system.getHasPriorities());
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, PriorityOrder,
    ::testing::Values(PriorityCase{"CycleReportsTheDiagonalFirst",
                                   2,
                                   {{1, 2}, {2, 1}},
                                   false,
                                   false,
                                   "Incosistent priorities for channels 1 and 1"},
                      PriorityCase{"ChainFromDefaultIsTotal", 2, {{0, 1}, {1, 2}}, true, true, ""},
                      PriorityCase{"ChainWithoutDefaultIsNotTotal", 3, {{1, 2}, {2, 3}}, true, false, ""},
                      PriorityCase{"TwoChannelsBelowDefaultShareALevel", 2, {{0, 1}, {0, 2}}, true, true, ""},
                      PriorityCase{"DefaultUnrelatedToAChannelIsNotTotal", 2, {{0, 1}}, true, false, ""},
                      PriorityCase{"NoChannelsIsTotal", 0, {}, true, true, ""}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) { return std::string(info.param.name); });

TEST(PriorityOrder, ClosureAddsTheTransitivePair)
{
    System system;
    system.enablePriorities(2);
    system.addPriorities({0}, {1});
    system.addPriorities({1}, {2});
    std::string message;
    ASSERT_TRUE(system.computePriorities(message));
    EXPECT_TRUE(system.hasPriority(0, 2));
    EXPECT_FALSE(system.hasPriority(2, 0));
}

TEST(PriorityOrder, ListsRelateEveryPairAndAnEmptyListNothing)
{
    System system;
    system.enablePriorities(4);
    system.addPriorities({1, 2}, {3, 4});
    system.addPriorities({3}, {});
    for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b)
            EXPECT_EQ(system.hasPriority(a, b), (a == 1 || a == 2) && (b == 3 || b == 4)) << a << "," << b;
}

TEST(PriorityOrder, UnnamedChannelsTakeTheDefaultLevelTowardsNamedOnes)
{
    // Channel 1 is named above the default level, channel 3 below it; 2 is unnamed.
    System system;
    system.enablePriorities(3);
    system.addPriorities({1}, {0});
    system.addPriorities({0}, {3});
    system.addDefaultPriorities({true, true, false, true});
    EXPECT_TRUE(system.hasPriority(1, 2));
    EXPECT_FALSE(system.hasPriority(2, 1));
    EXPECT_TRUE(system.hasPriority(2, 3));
    EXPECT_FALSE(system.hasPriority(3, 2));
}

TEST(PriorityOrder, ThirtyThreeIndicesCrossWordBoundaries)
{
    PriorityMatrix matrix;
    matrix.resize(33);
    matrix.set(32, 31);
    matrix.set(0, 32);
    EXPECT_TRUE(matrix.test(32, 31));
    EXPECT_TRUE(matrix.test(0, 32));
    EXPECT_FALSE(matrix.test(31, 32));
    EXPECT_EQ(matrix.words().size(), (33u * 33u + 31u) / 32u);
    matrix.set(32, 31, false);
    EXPECT_FALSE(matrix.test(32, 31));
}

}  // namespace
