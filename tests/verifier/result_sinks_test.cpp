// Tests of the result sinks: what they keep, what they give back and what they tell the target.
#include "verifier/result_sinks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "verifier/cost_functions.h"
#include "verifier_test_support.h"

namespace {
using verifiertest::RecordingTarget;
using verifiertest::SmallSystem;

// The cost of a state is its "#depth"; a depth of 99 is a cost that cannot be computed.
int depthOrFail(const SymbolicState* state)
{
    const int depth = depthCost(state);
    if (depth == 99) throw std::runtime_error("no cost");
    return depth;
}

// The fixture points the cost functions at the model's depth and dist variables before each test,
// and sets them back to null afterwards while the model still exists.
class ResultSinkTest : public ::testing::Test
{
protected:
    void SetUp() override { setCostVariables(model.depth, model.dist); }
    void TearDown() override { setCostVariables(nullptr, nullptr); }

    // Wraps a fresh state of the given depth from model in a successor with every other field left
    // at its default; model.pooled() then counts how many of these states came back.
    Successor successor(int depth)
    {
        Successor s;
        s.state = model.state(depth);
        return s;
    }

    SmallSystem model;
    RecordingTarget target;
};

// A StopSink answers true to every put, sends a stop request to the target each time and publishes
// no bound.
TEST_F(ResultSinkTest, StopSinkKeepsTheLastStateAndStopsTheTargetEachTime)
{
    {
        StopSink sink(&target, nullptr);
        Successor first = successor(1);
        Successor second = successor(2);
        ASSERT_EQ(model.pooled(), 0u);
        EXPECT_TRUE(sink.put(&first));
        EXPECT_TRUE(sink.put(&second));
        EXPECT_EQ(sink.getState(), second.state);
        // Putting the second state released the first, so one state is back in the pool while the
        // sink still holds the second.
        EXPECT_EQ(model.pooled(), 1u) << "the first state went back to the pool";
        EXPECT_EQ(target.stops, (std::vector<bool>{true, true}));
        EXPECT_TRUE(target.bounds.empty());
    }
    EXPECT_EQ(model.pooled(), 2u) << "the destructor gave back the kept state";
}

TEST_F(ResultSinkTest, StopSinkNotesTheCostWithACostFunction)
{
    // With a cost function, the sink records the kept state's cost: depth 4 gives a cost of 4.
    StopSink sink(&target, depthCost);
    Successor s = successor(4);
    sink.put(&s);
    EXPECT_EQ(sink.getCost(), 4);
}

TEST_F(ResultSinkTest, AStopSinkGivenNothingKeepsNothing)
{
    {
        StopSink sink(&target, nullptr);
        EXPECT_EQ(sink.getState(), nullptr);
    }
    // A sink that was never given a state touches no keys of the target when it is destroyed.
    EXPECT_TRUE(target.keys.empty());
}

TEST_F(ResultSinkTest, MinCostSinkKeepsTheFirstCheapestAndTightensTheBound)
{
    {
        MinCostSink sink(&target, depthCost);
        std::vector<Successor> states{successor(7), successor(5), successor(5), successor(9)};
        ASSERT_EQ(model.pooled(), 0u);
        for (Successor& s : states) EXPECT_TRUE(sink.put(&s));
        EXPECT_EQ(sink.getState(), states[1].state);
        EXPECT_EQ(sink.getCost(), 5);
        // The constructor publishes 0x3fffffff first. Cost 7 then sets the bound to 7 and cost 5
        // lowers it to 5. The second 5 is not strictly lower, so the first 5 stays and no bound is
        // added. Cost 9 is higher and changes nothing.
        EXPECT_EQ(target.bounds, (std::vector<int>{0x3fffffff, 7, 5}));
        EXPECT_TRUE(target.stops.empty()) << "the search runs on until the waiting states are exhausted";
        EXPECT_EQ(model.pooled(), 3u) << "every state but the kept one went back";
    }
    EXPECT_EQ(model.pooled(), 4u);
}

TEST_F(ResultSinkTest, MinCostSinkPublishesTheInfiniteBoundAtOnce)
{
    MinCostSink sink(&target, depthCost);
    EXPECT_EQ(target.bounds, (std::vector<int>{0x3fffffff}));
    EXPECT_EQ(sink.getState(), nullptr);
}

TEST_F(ResultSinkTest, MinCostSinkGivesBackAStateWhoseCostFails)
{
    MinCostSink sink(&target, depthOrFail);
    Successor kept = successor(3);
    Successor failing = successor(99);
    sink.put(&kept);
    ASSERT_EQ(model.pooled(), 0u);
    // The cost of depth 99 throws inside put, yet that state still goes back to the pool, and the
    // earlier state and its cost of 3 stay.
    EXPECT_THROW(sink.put(&failing), std::runtime_error);
    EXPECT_EQ(model.pooled(), 1u);
    EXPECT_EQ(sink.getState(), kept.state);
    EXPECT_EQ(sink.getCost(), 3);
}

TEST_F(ResultSinkTest, TraceStopSinkKeepsTheLastPairAndStopsTheTarget)
{
    TraceStopSink sink(&target);
    EXPECT_FALSE(sink.isFound());
    // Before any put, from and to are both -1 and isFound is false.
    EXPECT_EQ(std::make_pair(sink.getFrom(), sink.getTo()), std::make_pair(-1, -1));
    std::pair<int, int> loop{2, 5};
    std::pair<int, int> deadlock{6, 6};
    EXPECT_TRUE(sink.put(&loop));
    EXPECT_TRUE(sink.put(&deadlock));
    EXPECT_TRUE(sink.isFound());
    // Each pair replaces the one before it, so only (6, 6) remains, and each put sent its own stop
    // request.
    EXPECT_EQ(std::make_pair(sink.getFrom(), sink.getTo()), std::make_pair(6, 6));
    EXPECT_EQ(target.stops, (std::vector<bool>{true, true}));
}

}  // namespace
