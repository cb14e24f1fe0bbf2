// Tests of the waiting stack of the depth-first checkers: order, end markers, interning.
#include "verifier/waiting_stack.h"

#include <gtest/gtest.h>

#include "runtime/edge_tuple.h"
#include "verifier_test_support.h"

namespace {

/// Edge addresses the table only compares, never reads.
const Edge* fakeEdge(uintptr_t n) { return reinterpret_cast<const Edge*>(n * 64); }

class WaitingStackTest : public ::testing::Test
{
protected:
    void TearDown() override { EdgeTupleTable::clear(); }

    /// Puts {state, the tuple of the given edges}; the tuple buffer is overwritten afterwards,
    /// as the transition filter reuses its buffer.
    void put(SymbolicState* state, std::initializer_list<uintptr_t> edges)
    {
        const Edge* buffer[4] = {nullptr, nullptr, nullptr, nullptr};
        int k = 0;
        for (uintptr_t e : edges) buffer[k++] = fakeEdge(e);
        Successor item;
        item.state = state;
        item.transition = buffer;
        EXPECT_TRUE(stack.put(&item));
        for (const Edge*& e : buffer) e = fakeEdge(99);
    }

    verifiertest::SmallSystem small;
    WaitingStack stack;
};

TEST_F(WaitingStackTest, HandsOutTheNewestEntryFirstWithAnInternedTransition)
{
    SymbolicState* s = small.state();
    SymbolicState* t = small.state();
    put(s, {1});
    put(t, {2, 3});
    put(s, {1});
    EXPECT_EQ(stack.size(), 3);

    Successor out;
    out.condition = Counted<Expression>();
    std::vector<std::pair<SymbolicState*, EdgeTuple>> taken;
    while (stack.get(&out)) {
        EXPECT_EQ(out.condition.get(), nullptr);
        taken.push_back({out.state, out.transition});
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].first, s);
    EXPECT_EQ(taken[1].first, t);
    EXPECT_EQ(taken[2].first, s);
    // Equal transitions share one interned tuple, which kept its edges after the buffer changed.
    EXPECT_EQ(taken[0].second, taken[2].second);
    EXPECT_EQ(taken[1].second[0], fakeEdge(2));
    EXPECT_EQ(taken[1].second[1], fakeEdge(3));
    EXPECT_EQ(taken[1].second[2], nullptr);
    s->release();
    t->release();
}

TEST_F(WaitingStackTest, IgnoresTheEndMarkerAndLeavesStatesToTheirOwner)
{
    const size_t pooled = small.pooled();
    SymbolicState* s = small.state();
    put(s, {});
    EXPECT_EQ(stack.size(), 0);

    Successor out;
    out.state = s;
    EXPECT_FALSE(stack.get(&out));
    EXPECT_EQ(out.state, s) << "an empty stack leaves out unchanged";

    put(s, {4});
    put(s, {5});
    stack.clear();
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(small.pooled(), pooled) << "the state is still its owner's";
    s->release();
    EXPECT_EQ(small.pooled(), pooled + 1);
}

}
