// Tests of the depth-first path: ownership of its states and lookup by discrete part.
#include "verifier/path_stack.h"

#include <gtest/gtest.h>

#include "runtime/pooled_state.h"
#include "verifier_test_support.h"

namespace {
using verifiertest::SmallSystem;

// Each test gets a fresh model and an empty path; states pushed through push() belong to the path,
// not to the test.
class PathStackTest : public ::testing::Test
{
protected:
    /// Pushes a state with the given trace id; the path owns it.
    SymbolicState* push(int traceId)
    {
        Successor successor;
        successor.state = model.state();
        successor.state->traceId = traceId;
        successor.transition = emptyEdgeTuple;
        path.push(successor, discreteHash(successor.state));
        return successor.state;
    }

    SmallSystem model;
    PathStack path;
};

TEST_F(PathStackTest, FindsTheTopmostMatchingStateOfTheSameDiscretePart)
{
    push(1);
    push(2);
    push(3);
    const PooledState probe(model.state());
    const auto byTraceAtMost = [](int most) {
        return [most](const PathStack::Node& node) { return node.successor.state->traceId <= most; };
    };
    // All three pushed states share the probe's discrete part; with trace ids 1, 2, 3 and a bound
    // of 2, a search from the top rejects 3 and returns 2, not 1.
    const PathStack::Node* found = path.find(*probe, discreteHash(probe.get()), byTraceAtMost(2));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->successor.state->traceId, 2);
    // A bound of 0 rejects every node, so find gives nullptr even though the hashes match.
    EXPECT_EQ(path.find(*probe, discreteHash(probe.get()), byTraceAtMost(0)), nullptr);
}

TEST_F(PathStackTest, GivesBackEveryStateItHoldsAndNoneItHandedOut)
{
    // Baseline count: discard returns one pushed state and the test's reset returns the other, so
    // the pool grows by two.
    const size_t pooled = model.pooled();
    push(1);
    SymbolicState* top = push(2);
    EXPECT_EQ(path.top(), top);
    // Unlinking hands the top state to the test; the path no longer gives it back.
    PooledState taken(path.unlinkTop());
    EXPECT_EQ(taken.get(), top);
    EXPECT_EQ(path.top()->traceId, 1);
    path.discard();
    EXPECT_TRUE(path.empty());
    taken.reset();
    EXPECT_EQ(model.pooled(), pooled + 2);
}

TEST_F(PathStackTest, ItsEndGivesTheRemainingStatesBack)
{
    const size_t pooled = model.pooled();
    {
        // This path goes out of scope still holding one state, and its end must return it to the
        // pool.
        PathStack scoped;
        Successor successor;
        successor.state = model.state();
        successor.transition = emptyEdgeTuple;
        scoped.push(successor, discreteHash(successor.state));
    }
    EXPECT_EQ(model.pooled(), pooled + 1);
}

}  // namespace
