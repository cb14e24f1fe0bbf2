// Tests of the convex-hull passed/waiting list: hull replacement, requeueing and coverage.
#include "storage/hull_list.h"

#include "list_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using liststest::federation;
using liststest::Taken;
using liststest::xInterval;
using storage::CSS;

class HullListTest : public ::testing::Test
{
protected:
    // The model is declared before the store, so it is already constructed when model.newStore()
    // runs in this initializer list; moving the store member above the model would break that.
    HullListTest() : store(model.newStore()), list(storage::newCHPassedWaitingList())
    {
        // The waiting order, system and store are all sent as properties before the sink is
        // connected; order 0 is the order the variant tests name Queue.
        int order = 0;
        pipeline::sendProperty(*list, pipeline::stateOrderKey, &order);
        pipeline::sendProperty(*list, pipeline::systemKey, &model.system);
        pipeline::sendProperty(*list, pipeline::colorStateSetKey, store.get());
        list->connect(&sink);
    }

    // Every state lands in location 0 with b = 1, so only a tells discrete parts apart; the result
    // is what the list's put answered.
    bool put(const std::vector<dbm::dbm_t>& zones, int32_t a = 1)
    {
        return liststest::putState(*list, model.state(0, a, 1, federation(zones)));
    }

    liststest::Model model;
    Counted<CSS> store;
    liststest::RecordingSink sink;
    std::unique_ptr<storage::CHPassedWaitingList> list;
};

TEST_F(HullListTest, SeveralZonesAreReducedToTheirHullBeforeStoring)
{
    // The disjoint zones [0,1] and [4,5] become one stored entry, and the sink receives the single
    // zone [0,5].
    ASSERT_TRUE(put({xInterval(0, 1), xInterval(4, 5)}));
    EXPECT_EQ(list->size(), 1);
    ASSERT_EQ(sink.received[0].second.size(), 1u);
    EXPECT_TRUE(sink.received[0].second[0].equals(xInterval(0, 5)));
}

TEST_F(HullListTest, WiderHullReplacesTheKeysEntryAndIsRequeued)
{
    ASSERT_TRUE(put({xInterval(0, 1)}));
    Taken first{};
    ASSERT_TRUE(liststest::take(*list, model.system, false, &first));  // now passed
    // With discard false the taken state stays passed, so the same zone is inside the hull and put
    // refuses it.
    EXPECT_FALSE(put({xInterval(0, 1)}));                              // inside the hull

    // The hull of [0,1] and [3,4] is [0,4], and that union is queued for the key.
    ASSERT_TRUE(put({xInterval(3, 4)}));  // disjoint: the union of both is queued
    // The hull grows to [0,6] under the same key, so the queued [0,4] entry no longer counts and
    // draining yields only 0..6.
    ASSERT_TRUE(put({xInterval(2, 6)}));  // overlapping: joined again, the former one skipped
    EXPECT_EQ(list->storedCount(), 1);
    const std::vector<Taken> taken = liststest::drain(*list, model.system);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].lower, 0);
    EXPECT_EQ(taken[0].upper, 6);
    EXPECT_TRUE(sink.received.back().second[0].equals(xInterval(0, 6)));

    ASSERT_TRUE(put({xInterval(0, 9)}));  // contains the hull: replaces it
    EXPECT_EQ(list->storedCount(), 1);
    EXPECT_EQ(liststest::drain(*list, model.system).size(), 1u);
}

TEST_F(HullListTest, DiscretePartsKeepHullsOfTheirOwn)
{
    ASSERT_TRUE(put({xInterval(0, 1)}, 1));
    // With a = 2 the same zone belongs to another discrete part, so it gets its own hull and the
    // size becomes 2.
    ASSERT_TRUE(put({xInterval(0, 1)}, 2));
    EXPECT_EQ(list->size(), 2);
    EXPECT_EQ(list->statistic(1), 2);
}
}
