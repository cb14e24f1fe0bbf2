// Symbolic states: the pool, copies of recycled states, the relation with and without a trace
// measure, urgency and marking tests, and the readable text form.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime_fixtures.h"
#include "system_fixtures.h"

using dbm::rawStrict;
using dbm::rawWeak;
using fixtures::zoneOf;

namespace {

// Channel registrations and the trace-measure hook are global, so the fixture clears channels on
// both ends and unhooks the measure on teardown. A hooked relation row therefore cannot affect the
// next test.
class SymbolicStateTest : public ::testing::Test
{
protected:
    SymbolicStateTest() { ChannelTable::clear(); }
    ~SymbolicStateTest() override
    {
        setTraceMeasure(nullptr);
        ChannelTable::clear();
    }

    // The shared two-process model whose state() builds states from locations, integers, one meta
    // value and a zone of dimension 3.
    fixtures::TwoProcessSystem model;
};

// The measure of a state: its meta variable m (meta is never compared).
int metaMeasure(const SymbolicState& state) { return state.meta.data[0]; }

}  // namespace

// A released state goes back to the pool and is handed out again as is: its locations, integers,
// traceId and zone x <= 4 all survive. Once the pool is empty, takeState builds a new state with
// counts taken from the system, storeFlag 0, traceId -1 and an empty zone of dimension 3.
TEST_F(SymbolicStateTest, ReleasedStateIsTakenBackWithItsContentsAndAnEmptyPoolMakesANewOne)
{
    SymbolicState* first = model.state({1, 0}, {7, 2}, 9, zoneOf(3, {{1, 0, rawWeak(4)}}));
    first->traceId = 12;
    first->release();
    EXPECT_EQ(model.system.pooledStates(), 1u);

    SymbolicState* again = model.system.takeState();
    EXPECT_EQ(again, first);
    EXPECT_EQ(model.system.pooledStates(), 0u);
    EXPECT_EQ(again->locations[0], model.location(0, 1));
    EXPECT_EQ(again->integers.data[0], 7);
    EXPECT_EQ(again->traceId, 12);
    // The points are (reference clock, x, y); x = 4 lies inside the zone x <= 4 and x = 5 does
    // not.
    EXPECT_TRUE(fixtures::holds(again->zone, {0, 4, 9}));
    EXPECT_FALSE(fixtures::holds(again->zone, {0, 5, 9}));

    SymbolicState* fresh = model.system.takeState();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->system, &model.system);
    EXPECT_EQ(fresh->processCount, 2);
    EXPECT_EQ(fresh->integers.count, 2);
    EXPECT_EQ(fresh->meta.count, 1);
    EXPECT_EQ(fresh->storeFlag, 0);
    EXPECT_EQ(fresh->traceId, -1);
    EXPECT_TRUE(fresh->zone.isEmpty());
    EXPECT_EQ(fresh->zone.getDimension(), 3u);
    again->release();
    fresh->release();
}

// clone reuses the pooled stale state and overwrites its zone, locations, integers, meta value and
// traceId with the source's. storeFlag reads 0 even though the recycled object had carried 1.
TEST_F(SymbolicStateTest, CloneOfARecycledStateOverwritesAllItCarried)
{
    SymbolicState* source = model.state({0, 1}, {3, 4}, 5, zoneOf(3, {{1, 0, rawWeak(5)}}));
    source->traceId = 4;
    SymbolicState* stale = model.state({1, 0}, {9, 9}, 9, zoneOf(3, {{0, 1, rawWeak(-100)}}));
    stale->storeFlag = 1;
    stale->traceId = 77;
    stale->release();

    // The stale state was the only one in the pool, so the clone must be that same object.
    SymbolicState* copy = source->clone();
    EXPECT_EQ(copy, stale);
    EXPECT_TRUE(copy->zone.sameAs(source->zone));
    EXPECT_TRUE(copy->equalDiscrete(*source));
    EXPECT_EQ(copy->locations[0], model.location(0, 0));
    EXPECT_EQ(copy->meta.data[0], 5);
    EXPECT_EQ(copy->storeFlag, 0);
    EXPECT_EQ(copy->traceId, 4);
    EXPECT_EQ(copy->relation(*source), dbm::Equal);
    copy->release();
    source->release();
}

// cloneDiscrete also reuses the pooled state and copies locations, integers, meta and storeFlag.
// It keeps the stale zone untouched, and traceId reads -1, neither the stale 77 nor anything from
// the source.
TEST_F(SymbolicStateTest, CloneDiscreteLeavesThePooledZoneAndCopiesTheRest)
{
    SymbolicState* source = model.state({0, 1}, {3, 4}, 5, zoneOf(3, {{1, 0, rawWeak(5)}}));
    source->storeFlag = 1;
    SymbolicState* stale = model.state({1, 0}, {9, 9}, 9, zoneOf(3, {{0, 1, rawWeak(-100)}}));
    stale->traceId = 77;
    // The stale zone is copied before release so the test can compare against it after the object
    // is reused.
    const dbm::fed_t staleZone = stale->zone;
    stale->release();

    SymbolicState* copy = source->cloneDiscrete();
    EXPECT_EQ(copy, stale);
    EXPECT_TRUE(copy->zone.sameAs(staleZone));
    EXPECT_TRUE(copy->equalDiscrete(*source));
    EXPECT_EQ(copy->meta.data[0], 5);
    EXPECT_EQ(copy->storeFlag, 1);
    EXPECT_EQ(copy->traceId, -1);
    copy->release();
    source->release();
}

namespace {

// Three zones over clocks x and y; apart shares the point origin with small, but neither contains
// the other.
enum class Zone
{
    small,  // x <= 5
    large,  // x <= 10
    apart   // y <= 5: neither includes small
};

// Any value other than small and large falls to the default branch, which gives apart.
dbm::fed_t zoneFor(Zone zone)
{
    switch (zone) {
    case Zone::small:
        return zoneOf(3, {{1, 0, rawWeak(5)}});
    case Zone::large:
        return zoneOf(3, {{1, 0, rawWeak(10)}});
    default:
        return zoneOf(3, {{2, 0, rawWeak(5)}});
    }
}

// The relation of state A to state B, which differ only in zone and meta value (the measure).
struct RelationCase
{
    const char* name;
    Zone zoneA;
    Zone zoneB;
    int measureA;
    int measureB;
    bool hooked;
    dbm::Relation expected;
};

// Without the hook, the relation is zone inclusion alone and measures are ignored: the EqualZones
// row with 1 vs 2 stays Equal. With the hook, on equal zones the smaller measure makes A a
// Superset. A Superset whose measure is larger becomes Different, and a Subset whose measure is
// smaller also becomes Different.
const RelationCase relationCases[] = {
    {"EqualZones", Zone::small, Zone::small, 1, 2, false, dbm::Equal},
    {"Superset", Zone::large, Zone::small, 1, 1, false, dbm::Superset},
    {"Subset", Zone::small, Zone::large, 1, 1, false, dbm::Subset},
    {"Different", Zone::small, Zone::apart, 1, 1, false, dbm::Different},
    {"HookEqualZonesSmallerMeasureIsSuperset", Zone::small, Zone::small, 1, 2, true, dbm::Superset},
    {"HookEqualZonesLargerMeasureIsSubset", Zone::small, Zone::small, 2, 1, true, dbm::Subset},
    {"HookEqualZonesEqualMeasures", Zone::small, Zone::small, 3, 3, true, dbm::Equal},
    {"HookSupersetWithNoWorseMeasure", Zone::large, Zone::small, 1, 1, true, dbm::Superset},
    {"HookSupersetWithWorseMeasure", Zone::large, Zone::small, 2, 1, true, dbm::Different},
    {"HookSubsetWithBetterMeasure", Zone::small, Zone::large, 1, 2, true, dbm::Different},
    {"HookSubsetWithNoBetterMeasure", Zone::small, Zone::large, 2, 2, true, dbm::Subset},
    {"HookDifferent", Zone::small, Zone::apart, 1, 2, true, dbm::Different},
};

class RelationTest : public SymbolicStateTest, public ::testing::WithParamInterface<RelationCase>
{};

}  // namespace

TEST_P(RelationTest, ComparesZonesAdjustedByTheMeasure)
{
    const RelationCase& row = GetParam();
    // setTraceMeasure is global; the fixture's destructor resets it, so only hooked rows see
    // metaMeasure.
    if (row.hooked) setTraceMeasure(metaMeasure);
    SymbolicState* a = model.state({0, 1}, {3, 0}, row.measureA, zoneFor(row.zoneA));
    SymbolicState* b = model.state({0, 1}, {3, 0}, row.measureB, zoneFor(row.zoneB));
    EXPECT_EQ(a->relation(*b), row.expected);
    // Unhooked, traceMeasure reports 0 for any state; hooked, it reports A's meta value.
    EXPECT_EQ(traceMeasure(*a), row.hooked ? row.measureA : 0);
    a->release();
    b->release();
}

INSTANTIATE_TEST_SUITE_P(Rows, RelationTest, ::testing::ValuesIn(relationCases),
                         [](const ::testing::TestParamInfo<RelationCase>& info) {
                             return std::string(info.param.name);
                         });

// A different integer or a different location gives Different whether or not the measure is
// hooked, before zones or measures matter.
TEST_F(SymbolicStateTest, RelationIsDifferentWhenLocationsOrIntegersDiffer)
{
    SymbolicState* base = model.state({0, 1}, {3, 0}, 1, zoneFor(Zone::small));
    SymbolicState* otherInteger = model.state({0, 1}, {3, 1}, 1, zoneFor(Zone::small));
    SymbolicState* otherLocation = model.state({1, 1}, {3, 0}, 1, zoneFor(Zone::small));
    for (bool hooked : {false, true}) {
        setTraceMeasure(hooked ? metaMeasure : nullptr);
        EXPECT_EQ(base->relation(*otherInteger), dbm::Different) << hooked;
        EXPECT_EQ(base->relation(*otherLocation), dbm::Different) << hooked;
    }
    EXPECT_FALSE(base->equalDiscrete(*otherInteger));
    EXPECT_FALSE(base->equalDiscrete(*otherLocation));
    base->release();
    otherInteger->release();
    otherLocation->release();
}

namespace {

// A pair of location flags for the first location of each process, with the expected answers of
// the two urgency queries.
struct UrgencyCase
{
    const char* name;
    fixtures::LocationSpec p0;
    fixtures::LocationSpec p1;
    bool committed;
    bool urgentOrCommitted;
};

// In the named rows, the first flag of a LocationSpec marks a committed location and the second an
// urgent one.
const UrgencyCase urgencyCases[] = {
    {"Plain", {}, {}, false, false},
    {"Urgent", {false, true}, {}, false, true},
    {"CommittedInSecondProcess", {}, {true, false}, true, true},
};

class UrgencyTest : public ::testing::TestWithParam<UrgencyCase>
{};

}  // namespace

TEST_P(UrgencyTest, FlagsOfTheCurrentLocations)
{
    const UrgencyCase& row = GetParam();
    // Each process gets two locations, the first from the row and the second default.
    fixtures::TwoProcessSystem model({row.p0, {}}, {row.p1, {}});
    SymbolicState* state = model.state({0, 0}, {0, 0}, 0, zoneFor(Zone::small));
    // A committed location in the second process alone is enough for isCommitted; an urgent
    // location counts only for isUrgentOrCommitted.
    EXPECT_EQ(state->isCommitted(), row.committed);
    EXPECT_EQ(state->isUrgentOrCommitted(), row.urgentOrCommitted);
    state->release();
}

INSTANTIATE_TEST_SUITE_P(Rows, UrgencyTest, ::testing::ValuesIn(urgencyCases),
                         [](const ::testing::TestParamInfo<UrgencyCase>& info) {
                             return std::string(info.param.name);
                         });

// One urgent binary channel u, with a {1} edge in P0 and a {-1} edge in P1, both leaving L0.
// finalizeProcesses runs after the edges are added, before any state is queried.
TEST_F(SymbolicStateTest, UrgentEdgeNeedsAnUrgentChannelAndBothPartners)
{
    ChannelTable::add(true, false, "u");
    fixtures::addEdge(*model.processes[0], 0, 1, nullptr, nullptr, 1);
    fixtures::addEdge(*model.processes[1], 0, 1, nullptr, nullptr, -1);
    model.system.finalizeProcesses();
    SymbolicState* both = model.state({0, 0}, {0, 0}, 0, zoneFor(Zone::small));
    // With P1 already at L1, its partner edge from L0 is not available, so no urgent edge is
    // enabled.
    SymbolicState* receiverGone = model.state({0, 1}, {0, 0}, 0, zoneFor(Zone::small));
    EXPECT_TRUE(both->hasEnabledUrgentEdge());
    EXPECT_FALSE(receiverGone->hasEnabledUrgentEdge());
    both->release();
    receiverGone->release();
}

TEST_F(SymbolicStateTest, EdgesAvoidMarkedLocationsOnlyForANonEmptyTupleOutsideLoopEntries)
{
    // L0 -> L1 -> L0 in P0 marks L0 as a loop entry; P1 has no loop.
    const Edge* forward = fixtures::addEdge(*model.processes[0], 0, 1);
    // The back edge L1→L0 closes P0's cycle, which makes L0 its loop entry.
    fixtures::addEdge(*model.processes[0], 1, 0);
    const Edge* single = fixtures::addEdge(*model.processes[1], 0, 1);
    model.system.finalizeProcesses();
    ASSERT_TRUE(model.location(0, 0)->isLoopEntry());

    // Tuples are null-terminated arrays of edges, one per moving process.
    const Edge* p0Tuple[] = {forward, nullptr};
    const Edge* p1Tuple[] = {single, nullptr};
    const Edge* both[] = {forward, single, nullptr};
    SymbolicState* inEntry = model.state({0, 0}, {0, 0}, 0, zoneFor(Zone::small));
    SymbolicState* outside = model.state({1, 0}, {0, 0}, 0, zoneFor(Zone::small));
    // A null tuple and the empty tuple both give false. So does any tuple holding P0's edge while
    // P0 sits in loop entry L0; the P1-only tuple gives true.
    EXPECT_FALSE(inEntry->edgesAvoidMarkedLocations(nullptr));
    EXPECT_FALSE(inEntry->edgesAvoidMarkedLocations(emptyEdgeTuple));
    EXPECT_FALSE(inEntry->edgesAvoidMarkedLocations(p0Tuple));
    EXPECT_FALSE(inEntry->edgesAvoidMarkedLocations(both));
    EXPECT_TRUE(inEntry->edgesAvoidMarkedLocations(p1Tuple));
    // With P0 at L1, which is not a loop entry, both tuples give true, so the answer follows the
    // current locations of the processes whose edges are listed.
    EXPECT_TRUE(outside->edgesAvoidMarkedLocations(p0Tuple));
    EXPECT_TRUE(outside->edgesAvoidMarkedLocations(both));
    inEntry->release();
    outside->release();
}

TEST_F(SymbolicStateTest, PrintWritesLocationsFirstZoneAndInitialisedValues)
{
    // x > 1 and x <= 5 close to one more finite entry, x - y <= 5; x >= 0 and y >= 0 are silent.
    SymbolicState* state =
        model.state({0, 1}, {3, 0}, 4, zoneOf(3, {{0, 1, rawStrict(-1)}, {1, 0, rawWeak(5)}}));
    // The printed form puts the current locations of both processes in parentheses, then the
    // zone's non-trivial constraints, then the integers a and b and the meta value m.
    std::ostringstream out;
    state->print(out);
    EXPECT_EQ(out.str(), "\n( P0.L0 P1.L1 )\nx>1, x<=5, x-y<=5 a=3 b=0 m=4 \n");
    state->release();
}
