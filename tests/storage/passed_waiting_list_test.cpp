// Tests of the exact passed/waiting list: coverage at put, lazy removal of queued entries,
// pruning and the re-prune, release, statistics, enumeration and a change of store.
#include "storage/passed_waiting_list.h"

#include "runtime/exceptions.h"
#include "storage/statistics.h"

#include "list_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using liststest::federation;
using liststest::xInterval;
using storage::CSS;
using storage::CSSPassedWaitingList;
using storage::SymbolicStateReference;

using liststest::Taken;

class ExactListTest : public ::testing::Test
{
protected:
    // The state order, the system and the store reach the list as properties before the sink is
    // connected. The default order 0 gives queue order; ExactListStackTest passes 1, which hands
    // out the last stored state first.
    explicit ExactListTest(int order = 0) : store(model.newStore()), list(storage::newCSSPassedWaitingList())
    {
        pipeline::sendProperty(*list, pipeline::stateOrderKey, &order);
        pipeline::sendProperty(*list, pipeline::systemKey, &model.system);
        pipeline::sendProperty(*list, pipeline::colorStateSetKey, store.get());
        list->connect(&sink);
    }

    // Answers true when some part of the state was kept, and false when the stored zones already
    // cover all of it (see the first two tests).
    bool put(SymbolicState* state) { return liststest::putState(*list, state); }

    // With discard false the released state stays as passed and covers its repeats; with discard
    // true it is forgotten and can be stored again. When out is given, it receives the taken
    // state's values.
    bool take(bool discard, Taken* out = nullptr)
    {
        return liststest::take(*list, model.system, discard, out);
    }
    // Takes every waiting state in the list's order, releasing each as passed, and returns them in
    // the order they came out.
    std::vector<Taken> drain() { return liststest::drain(*list, model.system); }

    // The prune tests treat 0x3fffffff as no bound.
    void setBound(int bound) { pipeline::sendProperty(*list, pipeline::minCostKey, &bound); }

    liststest::Model model;
    Counted<CSS> store;
    liststest::RecordingSink sink;
    std::unique_ptr<CSSPassedWaitingList> list;
};

// The stored zone x in [0,5] covers both [1,2] and [3,5]. The second put therefore stores nothing
// and passes nothing on, so the sink and both counts stay at one.
TEST_F(ExactListTest, FullyCoveredSuccessorIsDroppedWithoutReachingTheSink)
{
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 5)}))));
    EXPECT_FALSE(put(model.state(0, 1, 1, federation({xInterval(1, 2), xInterval(3, 5)}))));
    EXPECT_EQ(sink.received.size(), 1u);
    EXPECT_EQ(list->size(), 1);
    EXPECT_EQ(list->storedCount(), 1);
}

TEST_F(ExactListTest, PartlyCoveredSuccessorKeepsAndQueuesOnlyItsUncoveredZones)
{
    // Of the second federation, [1,2] lies inside the stored [0,5], so only [7,8] and [10,11] are
    // kept. That makes three entries in all.
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 5)}), 0)));
    // Trace ids keep the two new zones apart, so each is stored as its own entry.
    ASSERT_TRUE(
        put(model.state(0, 1, 1, federation({xInterval(1, 2), xInterval(7, 8), xInterval(10, 11)}), 0)));
    ASSERT_EQ(sink.received.size(), 2u);
    // The zone order inside a federation is not fixed: compare the lower bounds as sets.
    std::vector<int> passedOn;
    // zone(0,1) is the raw bound of 0 - x, with the strictness in the low bit. The arithmetic
    // shift drops that bit, and negating gives the lower bound. For example, x >= 7 holds bound
    // -7, so the result is 7.
    for (const dbm::dbm_t& zone : sink.received[1].second) passedOn.push_back(-(zone(0, 1) >> 1));
    std::sort(passedOn.begin(), passedOn.end());
    EXPECT_EQ(passedOn, (std::vector<int>{7, 10}));
    EXPECT_EQ(list->size(), 3);
    std::vector<int> queued;
    for (const Taken& t : drain()) queued.push_back(t.lower);
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<int>{0, 7, 10}));
}

// The queue holds a=1 [1,2], then a=2, then a=1 [0,5]. The third put replaces the first entry in
// the store, but that entry stays queued until a get skips it. So the drain yields a=2 first and
// then the wider a=1 zone.
TEST_F(ExactListTest, WaitingStateRemovedWhileQueuedIsSkippedAtGet)
{
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(1, 2)}), 0)));
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}), 0)));
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 5)}), 0)));  // covers the first
    EXPECT_EQ(list->size(), 2);
    const std::vector<Taken> taken = drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].a, 2);
    EXPECT_EQ(taken[1].a, 1);
    EXPECT_EQ(taken[1].upper, 5);
    EXPECT_EQ(list->storedCount(), 2);
}

// Without trace ids, the a=1 zones [0,1] and [1,2] join into one waiting entry. The a=2 zones
// carry trace ids 4 and 5, so they stay two entries, for three in all.
TEST_F(ExactListTest, WaitingZonesMergeOnlyWithoutTraceIdsAndPassedOnesAlways)
{
    // x in [0,1] and [1,2] unite exactly into [0,2].
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(1, 2)}))));
    EXPECT_EQ(list->size(), 1);
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}), 4)));
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(1, 2)}), 5)));
    EXPECT_EQ(list->size(), 3);

    const std::vector<Taken> taken = drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].lower, 0);
    EXPECT_EQ(taken[0].upper, 2);
    EXPECT_EQ(taken[1].traceId, 4);
    EXPECT_EQ(taken[2].traceId, 5);
    // Two stored entries remain: one for a=1 and the a=2 zones joined into one after both were
    // passed.
    EXPECT_EQ(list->storedCount(), 2);  // the traced zones merged once passed
}

TEST_F(ExactListTest, ReleaseKeepsAsPassedWithoutMetaOrForgetsWithDiscard)
{
    // The fifth argument is the trace id (-1) and the sixth is the meta value (7). The taken copy
    // still carries meta 7, but the stored passed copy keeps meta 0, as the enumeration at the end
    // shows.
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}), -1, 7)));
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}), -1, 7)));
    Taken kept{};
    ASSERT_TRUE(take(false, &kept));
    EXPECT_EQ(kept.meta, 7);
    // The second take discards a=2, so only a=1 stays stored and nothing waits.
    ASSERT_TRUE(take(true));
    EXPECT_EQ(list->size(), 0);
    EXPECT_EQ(list->storedCount(), 1);

    // The passed state covers a repeat; the discarded one is stored again.
    EXPECT_FALSE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    EXPECT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}))));

    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> states(list->enumerate());
    SymbolicStateReference* reference = nullptr;
    std::vector<std::pair<int32_t, int32_t>> seen;  // a and m
    while (states->get(&reference)) {
        // Each reference fills a fresh state from the system. Both the reference and the state are
        // released before the next get.
        SymbolicState* state = model.system.takeState();
        reference->retrieve(state);
        seen.emplace_back(state->integers.data[0], state->meta.data[0]);
        reference->release(false);
        state->release();
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}}));
}

// On an empty list, both enumeration and get answer false straight away.
TEST_F(ExactListTest, EnumerationAndGetOfAnEmptyListAnswerFalse)
{
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> states(list->enumerate());
    SymbolicStateReference* reference = nullptr;
    EXPECT_FALSE(states->get(&reference));
    EXPECT_FALSE(list->get(&reference));
}

/// Pruning at put: the cost is the lower bound of x.
struct PruneCase
{
    // Used as the suffix of the test name.
    const char* name;
    int bound;
    // The lower bound of x in the put zone, which xLower reads as its cost.
    int lower;
    // Whether the put is expected to store the state.
    bool stored;
};

class ExactListPruneTest : public ExactListTest, public ::testing::WithParamInterface<PruneCase>
{};

TEST_P(ExactListPruneTest, PutPrunesAtOrAboveAnActiveBound)
{
    // The pruning function is xLower, so each state's cost is the lower bound of x.
    pipeline::sendProperty(*list, pipeline::pruningKey, &liststest::xLower);
    setBound(GetParam().bound);
    EXPECT_EQ(put(model.state(0, 1, 1, federation({xInterval(GetParam().lower, GetParam().lower + 5)}))),
              GetParam().stored);
    EXPECT_EQ(list->size(), GetParam().stored ? 1 : 0);
}

// Bound 0x3fffffff keeps even cost 5000. With bound 4, costs 4 and 6 are pruned and cost 3 is
// kept: the test prunes at cost >= bound.
const PruneCase pruneCases[] = {
    {"NoBoundDisablesPruning", 0x3fffffff, 5000, true},
    {"CostEqualToBoundIsPruned", 4, 4, false},
    {"CostAboveBoundIsPruned", 4, 6, false},
    {"CostBelowBoundIsKept", 4, 3, true},
};

// Each instance is named after its case's name.
INSTANTIATE_TEST_SUITE_P(Cases, ExactListPruneTest, ::testing::ValuesIn(pruneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExactListTest, RepruneRunsOnceAtThe1001stGetAfterABound)
{
    // Zones x == k, k = 0..1009, queued in that order; only k = 999 and k = 1000 cost 1.
    pipeline::sendProperty(
        *list, pipeline::pruningKey, +[](const SymbolicState* s) {
            const int k = liststest::xLower(s);
            return k == 999 || k == 1000 ? 1 : 0;
        });
    // The point zones x == k are pairwise disjoint, so every put is stored and queued in order k =
    // 0..1009.
    for (int k = 0; k < 1010; ++k) ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(k, k)}))));
    setBound(1);
    // Setting a bound starts the countdown at repruneGets. It only prunes at a later get, so zones
    // 999 and 1000 stay queued for now.
    EXPECT_EQ(list->repruneCountdown(), CSSPassedWaitingList::repruneGets);

    // Of the 1010 queued zones, 1009 come out: 0..999, then 1001..1009. Zone 1000 is pruned while
    // still waiting, and zone 999, already passed, is pruned from the store. That leaves 1010 - 2
    // = 1008 stored.
    std::vector<Taken> taken = drain();
    ASSERT_EQ(taken.size(), 1009u);
    EXPECT_EQ(taken[998].lower, 998);
    EXPECT_EQ(taken[999].lower, 999);      // the 1000th get comes before the re-prune
    EXPECT_EQ(taken[1000].lower, 1001);    // the 1001st re-prunes: 1000 is skipped
    EXPECT_EQ(list->storedCount(), 1008);  // 999, passed by then, went too
    // After its one re-prune, the countdown rests at -1.
    EXPECT_EQ(list->repruneCountdown(), -1);

    setBound(0x3fffffff);  // no bound leaves the countdown alone
    EXPECT_EQ(list->repruneCountdown(), -1);
}

TEST_F(ExactListTest, CountdownStaysAtRestWithoutABound)
{
    // Counterexample of a plain decrement: after 2^31 gets it overflows to a positive value
    // and, once back at 0, starts a re-prune no bound asked for.
    SymbolicStateReference* reference = nullptr;
    // With no bound, gets on an empty list leave the countdown at -1.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(list->get(&reference));
    EXPECT_EQ(list->repruneCountdown(), -1);
    setBound(3);
    EXPECT_FALSE(list->get(&reference));
    // Once a bound is set, even a get that finds nothing counts down one step from repruneGets.
    EXPECT_EQ(list->repruneCountdown(), CSSPassedWaitingList::repruneGets - 1);
}

TEST_F(ExactListTest, StatisticsCountStoredAndWaitingStates)
{
    Counted<storage::DefaultStatisticsCollector> collector = new storage::DefaultStatisticsCollector();
    // The cast makes the property carry a pointer of the base collector type rather than the
    // derived one.
    pipeline::sendProperty(*list, pipeline::statisticsKey,
                           static_cast<storage::StatisticsCollector*>(collector.get()));
    ASSERT_NE(collector->find("Size"), nullptr);
    ASSERT_NE(collector->find("Load"), nullptr);
    EXPECT_EQ(collector->find("Load")->group, "Passed/Waiting set");

    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(take(false));
    // Size (id 1) counts both stored states. Load (id 2) counts the one still waiting after a
    // single take.
    EXPECT_EQ(collector->find("Size")->provider->statistic(1), 2);
    EXPECT_EQ(collector->find("Load")->provider->statistic(2), 1);
    // The list answers only ids 1 and 2; id 3 raises Bug.
    EXPECT_THROW(list->statistic(3), Bug);
    // Destroying the list withdraws its descriptors from the collector.
    list.reset();
    EXPECT_EQ(collector->find("Size"), nullptr);
}

TEST_F(ExactListTest, NewStoreClearsTheOldOneAndTakesTwoFreshComponents)
{
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(take(false));
    Counted<CSS> second = model.newStore();
    // The component made here comes before the list's two fresh ones, so the waiting component of
    // the new store is number 3.
    second->newComponent();
    pipeline::sendProperty(*list, pipeline::colorStateSetKey, second.get());
    // Switching stores empties the old store and forgets the queue, so the waiting a=2 entry is
    // gone too.
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(list->storedCount(), 0);
    SymbolicStateReference* reference = nullptr;
    EXPECT_FALSE(list->get(&reference));

    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    EXPECT_EQ(second->entryCount(3), 1u);  // waiting is the second new component
}

// After clear, the queue, the store and the passed states are all empty, so the earlier state can
// be stored again.
TEST_F(ExactListTest, ClearForgetsEveryStateIncludingQueuedOnes)
{
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(put(model.state(0, 2, 1, federation({xInterval(0, 1)}))));
    ASSERT_TRUE(take(false));
    list->clear();
    EXPECT_EQ(list->storedCount(), 0);
    EXPECT_EQ(store->size(), 0u);
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
}

class ExactListStackTest : public ExactListTest
{
protected:
    // Order 1 asks the list for stack order.
    ExactListStackTest() : ExactListTest(1) {}
};

TEST_F(ExactListStackTest, StackOrderHandsOutTheLastStoredFirst)
{
    for (int a = 1; a <= 3; ++a) ASSERT_TRUE(put(model.state(0, a, 1, federation({xInterval(0, 1)}))));
    const std::vector<Taken> taken = drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].a, 3);
    // Puts of a = 1, 2, 3 come out as 3, 2, 1.
    EXPECT_EQ(taken[2].a, 1);
}
}
