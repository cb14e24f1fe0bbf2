// Tests of the bit-state passed/waiting list: explored states skipped at get, discard, trace
// ids, statistics and the lazily made table.
#include "storage/bit_state_list.h"

#include "runtime/exceptions.h"

#include "list_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using liststest::federation;
using liststest::Taken;
using liststest::xInterval;
using storage::CSS;

class BitStateListTest : public ::testing::Test
{
protected:
    // The properties go in before connect and init: order 0, the shared store and a 16-bit table.
    // A change to the size after that is covered by the table test below.
    BitStateListTest() : store(model.newStore()), list(storage::newCSSBitStateHashingPassedWaitingList())
    {
        int order = 0;
        int bits = 16;
        pipeline::sendProperty(*list, pipeline::stateOrderKey, &order);
        pipeline::sendProperty(*list, pipeline::colorStateSetKey, store.get());
        pipeline::sendProperty(*list, pipeline::passedSizeKey, &bits);
        list->connect(&sink);
        list->init();
    }

    bool put(int32_t a, int lo, int hi, int traceId = -1)
    {
        return liststest::putState(*list, model.state(0, a, 1, federation({xInterval(lo, hi)}), traceId));
    }
    bool take(bool discard, Taken* out = nullptr)
    {
        return liststest::take(*list, model.system, discard, out);
    }

    liststest::Model model;
    Counted<CSS> store;
    liststest::RecordingSink sink;
    std::unique_ptr<storage::CSSBitStateHashingPassedWaitingList> list;
};

TEST_F(BitStateListTest, ExploredStateIsStoredAndPassedOnAgainButSkippedAtGet)
{
    // take(false) explores the state. So the second put meets it only as a set bit, and the store
    // keeps no entry for it.
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(take(false));
    EXPECT_EQ(store->size(), 0u);  // explored states are bits only
    // The explored state is still accepted and passed on to the sink, which makes two forwards. It
    // also counts in size, but the next take skips it, finds nothing and empties the list.
    EXPECT_TRUE(put(1, 0, 1));
    EXPECT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(list->size(), 1);
    EXPECT_FALSE(take(false));
    EXPECT_EQ(list->size(), 0);
}

TEST_F(BitStateListTest, DiscardLeavesTheBitClear)
{
    // Because take(true) discards the state, no bit is set. The same state therefore comes out of
    // a later take.
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(take(true));
    ASSERT_TRUE(put(1, 0, 1));
    EXPECT_TRUE(take(false));
}

TEST_F(BitStateListTest, WaitingStatesCoverAndKeepTheirTraceIds)
{
    // Without the trace id in the element, get would hand these out with id -1.
    ASSERT_TRUE(put(1, 0, 5, 7));
    // [1,2] lies inside the waiting [0,5] of the same key, so this put is refused. Trace id 8 is
    // never seen.
    EXPECT_FALSE(put(1, 1, 2, 8));
    ASSERT_TRUE(put(2, 0, 5, 9));
    Taken first{};
    Taken second{};
    ASSERT_TRUE(take(false, &first));
    ASSERT_TRUE(take(false, &second));
    EXPECT_EQ(first.traceId, 7);
    EXPECT_EQ(second.traceId, 9);
}

TEST_F(BitStateListTest, StatisticsEnumerationAndStoredCount)
{
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(put(2, 0, 1));
    // Two waiting states give statistic 1 the value 2, while statistic 2 is refused with Bug. With
    // no enumeration and no stored entries, both of the other queries report nothing.
    EXPECT_EQ(list->statistic(1), 2);
    EXPECT_THROW(list->statistic(2), Bug);
    EXPECT_EQ(list->enumerate(), nullptr);
    EXPECT_EQ(list->storedCount(), 0);
}

TEST_F(BitStateListTest, TableIsMadeAtTheFirstExploredStateAndKeptUntilResized)
{
    // The table is allocated only when a state is explored. A discarded take, as below, still
    // leaves none.
    EXPECT_FALSE(list->bitTable().isAllocated());  // init made none
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(take(true));
    EXPECT_FALSE(list->bitTable().isAllocated());
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(take(false));
    EXPECT_TRUE(list->bitTable().isAllocated());

    int same = 16;
    // Sending the same 16 bits again keeps the table. Asking for 3 gives a 5-bit table and drops
    // the allocated one.
    pipeline::sendProperty(*list, pipeline::passedSizeKey, &same);
    EXPECT_TRUE(list->bitTable().isAllocated());
    int tiny = 3;
    pipeline::sendProperty(*list, pipeline::passedSizeKey, &tiny);
    EXPECT_EQ(list->bitTable().bits(), 5);
    EXPECT_FALSE(list->bitTable().isAllocated());
}

TEST_F(BitStateListTest, ClearForgetsWaitingStatesAndBits)
{
    ASSERT_TRUE(put(1, 0, 1));
    ASSERT_TRUE(take(false));
    ASSERT_TRUE(put(2, 0, 1));
    // clear drops both the waiting state 2 and the bit of state 1. That is why state 1 can be
    // taken again afterwards.
    list->clear();
    EXPECT_EQ(list->size(), 0);
    EXPECT_EQ(store->size(), 0u);
    ASSERT_TRUE(put(1, 0, 1));
    EXPECT_TRUE(take(false));
}
}
