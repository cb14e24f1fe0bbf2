// The channel priority matrix through the system: closure, the inconsistency message, totality,
// against a full matrix of indices on random declarations, and the limit on priority classes.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/exceptions.h"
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

/// The relation as a full matrix of indices, each operation done pair by pair: what the system
/// must compute, kept small and plain.
class FullMatrix
{
public:
    explicit FullMatrix(int n) : n(n), bits(static_cast<size_t>(n * n), false) {}

    bool test(int a, int b) const { return bits[static_cast<size_t>(a * n + b)]; }
    void set(int a, int b, bool value) { bits[static_cast<size_t>(a * n + b)] = value; }

    void add(const std::vector<int>& higher, const std::vector<int>& lower)
    {
        for (int a : higher)
            for (int b : lower) set(a, b, true);
    }

    void addDefault(const std::vector<bool>& named)
    {
        for (int i = 1; i < n; ++i)
            for (int j = 1; j < n; ++j)
                if (named[i] && !named[j]) {
                    set(i, j, test(i, 0));
                    set(j, i, test(0, i));
                }
    }

    /// Closes the relation; the message for the first pair ordered both ways, or "" when none.
    std::string close()
    {
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (test(i, k) && test(k, j)) set(i, j, true);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                if (test(a, b) && test(b, a))
                    return "Incosistent priorities for channels " + std::to_string(a) + " and " +
                           std::to_string(b);
        return "";
    }

    /// Levels by one greedy pass: index q moves to level p + 1 when an index p before it shares
    /// its level and is related to it; total when indices of different levels are always related.
    bool total() const
    {
        std::vector<int> level(static_cast<size_t>(n), 0);
        for (int p = 0; p + 1 < n; ++p)
            for (int q = p + 1; q < n; ++q)
                if (level[q] == level[p] && (test(p, q) || test(q, p))) level[q] = p + 1;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                if (level[a] != level[b] && !test(a, b) && !test(b, a)) return false;
        return true;
    }

private:
    int n;
    std::vector<bool> bits;
};

/// Random declarations over n indices, entered into the system and the full matrix alike as the
/// compiler enters them: each group above the one before it, then default's relations when index
/// 0 is named (and sometimes default below the head of the first declaration first). Most
/// declarations follow a hidden ranking of the indices, so that large ones stay consistent.
class RandomDeclarations
{
public:
    explicit RandomDeclarations(unsigned seed) : random(seed) {}

    void enter(int n, bool large, System& system, FullMatrix& full)
    {
        std::vector<int> rank(static_cast<size_t>(n));
        for (int& r : rank) r = pick(n);
        std::vector<bool> named(static_cast<size_t>(n), false);
        std::vector<int> firstHead;
        // Now and then the first declaration ranks every index: a total order.
        bool complete = large && pick(4) == 0;
        for (int declarations = 1 + pick(3); declarations > 0; --declarations, complete = false) {
            const bool ranked = complete || pick(large ? 8 : 4) != 0;
            std::vector<int> previous;
            int level = -1;
            for (int groups = complete ? n : 1 + pick(large ? n : 4); groups > 0; --groups) {
                std::vector<int> current;
                if (ranked) {
                    level += complete ? 1 : 1 + pick(2);
                    current = rankedGroup(rank, level, complete);
                    if (current.empty()) continue;
                } else {
                    current = randomGroup(n);
                }
                for (int i : current) named[static_cast<size_t>(i)] = true;
                if (firstHead.empty()) firstHead = current;
                system.addPriorities(current, previous);
                full.add(current, previous);
                previous = current;
            }
        }
        if (!firstHead.empty() && pick(4) == 0) {
            system.addPriorities(firstHead, {0});
            full.add(firstHead, {0});
            named[0] = true;
        }
        if (named[0]) {
            system.addDefaultPriorities(named);
            full.addDefault(named);
        }
    }

    int pick(int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); }

private:
    /// Some or all of the indices of the given rank.
    std::vector<int> rankedGroup(const std::vector<int>& rank, int level, bool all)
    {
        std::vector<int> result;
        all = all || pick(2) == 0;
        for (size_t i = 0; i < rank.size(); ++i)
            if (rank[i] == level && (all || pick(2) == 0)) result.push_back(static_cast<int>(i));
        return result;
    }

    /// One to three indices, repeats allowed, or now and then a run of them as an array gives.
    std::vector<int> randomGroup(int n)
    {
        std::vector<int> result;
        if (pick(6) == 0) {
            const int first = pick(n);
            for (int i = first; i <= first + pick(n - first); ++i) result.push_back(i);
        } else {
            for (int size = 1 + pick(3); size > 0; --size) result.push_back(pick(n));
        }
        return result;
    }

    std::mt19937 random;
};

// The relation is kept over classes of indices that the groups treat alike; closure, the message
// and totality must come out as over the indices themselves, across word boundaries of the rows
// too (up to 120 indices; rounds of more than 64 classes reach every outcome).
TEST(PriorityOrder, AgreesWithTheFullMatrixOnRandomDeclarations)
{
    RandomDeclarations declarations(2024);
    int consistentTotal = 0;
    int consistentNotTotal = 0;
    int inconsistent = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool large = round % 10 == 0;
        const int n = large ? 60 + declarations.pick(61) : 1 + declarations.pick(10);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " indices");
        System system;
        system.enablePriorities(n - 1);
        FullMatrix full(n);
        declarations.enter(n, large, system, full);
        std::string message;
        const bool consistent = system.computePriorities(message);
        const std::string expected = full.close();
        ASSERT_EQ(message, expected);
        ASSERT_EQ(consistent, expected.empty());
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                ASSERT_EQ(system.hasPriority(a, b), full.test(a, b)) << a << " over " << b;
        const bool total = consistent && full.total();
        ASSERT_EQ(system.getTotalPriorityOrder(), total);
        ++(total ? consistentTotal : consistent ? consistentNotTotal : inconsistent);
    }
    // The declarations reach every outcome often.
    EXPECT_GT(consistentTotal, 300);
    EXPECT_GT(consistentNotTotal, 300);
    EXPECT_GT(inconsistent, 300);
}

// A chain c1 < c2 < ... sets every channel apart: one class per channel and one for index 0.
TEST(PriorityOrder, GroupsSettingTooManyClassesApartAreRefusedWithNothingChanged)
{
    // Index 0, the channels 1 .. 4094 one class each, and 4095 and 4096 unnamed.
    const int channels = PriorityMatrix::maxClasses;
    System system;
    system.enablePriorities(channels);
    for (int c = 2; c < channels - 1; ++c) system.addPriorities({c}, {c - 1});
    EXPECT_EQ(system.getPriorities().classCount(), PriorityMatrix::maxClasses);
    try {
        system.addPriorities({channels}, {channels - 1});
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "Too many channel priority classes: the channel priority declarations may tell apart at most "
            "4096 classes of channels, default and the channels they do not name counting as one class "
            "each");
    }
    EXPECT_EQ(system.getPriorities().classCount(), PriorityMatrix::maxClasses);
    EXPECT_FALSE(system.hasPriority(channels, channels - 1));
    // Groups that set nothing more apart are still taken.
    system.addPriorities({channels - 1, channels}, {channels - 2});
    std::string message;
    ASSERT_TRUE(system.computePriorities(message));
    EXPECT_TRUE(system.hasPriority(channels, 1));
    EXPECT_FALSE(system.hasPriority(channels, channels - 1));
}

}  // namespace
