// Tests of the state store: components, keys, coverage, merging, retrieval and allocation failures.
#include "storage/css.h"
#include "storage/dbm_storage.h"
#include "storage_test_support.h"

#include "base/hash.h"
#include "dbm/fed.h"
#include "runtime/exceptions.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/zone_storage.h"

#include "support/allocation_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {
using storage::CSS;
using Entry = CSS::Entry;

// Index 0 is the reference clock, so constrain(i, j, b) bounds clock i minus clock j.
constexpr cindex_t dimension = 3;  // the reference clock, x and y

/// The zone lo <= x <= hi, y free.
dbm::dbm_t xInterval(int32_t lo, int32_t hi)
{
    dbm::dbm_t zone(dimension);
    zone.setInit();
    // For example, xInterval(2, 5) sets x - 0 <= 5 and 0 - x <= -2, that is 2 <= x <= 5. rawWeak
    // makes each bound non-strict.
    zone.constrain(1, 0, dbm::rawWeak(hi));
    zone.constrain(0, 1, dbm::rawWeak(-lo));
    return zone;
}

/// The zone xLo <= x <= xHi, yLo <= y <= yHi.
dbm::dbm_t box(int32_t xLo, int32_t xHi, int32_t yLo, int32_t yHi)
{
    dbm::dbm_t zone = xInterval(xLo, xHi);
    zone.constrain(2, 0, dbm::rawWeak(yHi));
    zone.constrain(0, 2, dbm::rawWeak(-yLo));
    return zone;
}

/// The federation of exactly these zones, in this order.
dbm::fed_t federation(const std::vector<dbm::dbm_t>& zones)
{
    // appendEnd keeps each zone as given, without merging or dropping overlaps. This lets tests
    // build federations such as [0,1] and [1,2].
    dbm::fed_t result(dimension);
    for (const dbm::dbm_t& zone : zones) {
        dbm::fed_t part(zone);
        result.appendEnd(part);
    }
    return result;
}

std::vector<dbm::dbm_t> zonesOf(const dbm::fed_t& fed)
{
    return std::vector<dbm::dbm_t>(fed.begin(), fed.end());
}

/// Installs a trace measure while it lives: the state's trace identifier, which is no part of
/// what the store keeps.
class MeasureByTraceId
{
public:
    MeasureByTraceId()
    {
        // Tests set traceId to choose a state's measure. The destructor clears the hook so that it
        // does not outlive the test.
        setTraceMeasure([](const SymbolicState& state) { return state.traceId; });
    }
    ~MeasureByTraceId() { setTraceMeasure(nullptr); }
    MeasureByTraceId(const MeasureByTraceId&) = delete;
    MeasureByTraceId& operator=(const MeasureByTraceId&) = delete;
};

/// A system of three processes (3, 3 and 2 locations), clocks x and y, integer variables a and
/// b and meta variable m, with the states its tests take from the pool.
class Model
{
public:
    Model()
    {
        // The 8 locations are 3 + 3 + 2 for the three processes added below. With clock t(0) as
        // the reference, the clocks number 3, which matches dimension.
        system.reserveLocations(8);
        system.addClock("t(0)");
        system.addClock("x");
        system.addClock("y");
        system.addStateVariable("a", 0, 100, 0);
        system.addStateVariable("b", 0, 100, 0);
        system.addMetaVariable("m", 0, 100, 0);
        addProcess("P0", 3);
        addProcess("P1", 3);
        addProcess("P2", 2);
    }
    ~Model()
    {
        // Every pooled state taken through state() is given back here.
        for (SymbolicState* state : states) state->release();
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    /// A pooled state in the given local locations with integers a, b, meta m and zone.
    SymbolicState* state(std::vector<int> locals, std::vector<int32_t> integers, int32_t meta,
                         const dbm::fed_t& zone)
    {
        SymbolicState* result = system.takeState();
        states.push_back(result);
        for (size_t p = 0; p < locals.size(); ++p)
            result->locations[p] = processes[p]->getLocations()[locals[p]];
        std::copy(integers.begin(), integers.end(), result->integers.data.get());
        result->meta.data[0] = meta;
        result->zone = zone;
        // traceId is reset so that the measure is 0 unless a test sets it.
        result->traceId = 0;
        return result;
    }

    /// A pooled state whose contents are junk, to retrieve into.
    SymbolicState* blank()
    {
        // Every field holds 99 or a far-off zone, so a retrieve that skips a field shows up as a
        // mismatch.
        SymbolicState* result = state({1, 1, 1}, {99, 99}, 99, federation({box(50, 60, 50, 60)}));
        return result;
    }

    System system;
    std::vector<Process*> processes;

private:
    void addProcess(const std::string& name, int locations)
    {
        processes.push_back(storagetest::addProcess(system, name, locations));
    }

    std::vector<SymbolicState*> states;
};

/// A store on a Model, with helpers that insert states the way the lists do.
class CssTest : public ::testing::Test
{
protected:
    // compact is passed on to the store, and the reference taken here is dropped in the
    // destructor.
    explicit CssTest(bool compact = false) : store(new CSS(model.system, compact)) { store->takeReference(); }
    ~CssTest() override
    {
        for (Entry* entry : retired) {
            // Component 0 means the store has let go of the entry, so the test frees it.
            if (entry->component() == 0) {
                CSS::freeEntry(entry);
            } else {
                entry->clearQueued();  // still stored after a failure: the store frees it
            }
        }
        store->dropReference();
    }

    /// Stores zone for the state in component; the store owns the entry unless queued.
    Entry* insert(SymbolicState* state, const dbm::dbm_t& zone, int component, bool queued = false)
    {
        // The entry starts out queued, and a queued entry stays the caller's to free even after
        // the store removes it. Clearing the flag hands ownership to the store.
        Entry* entry = CSS::allocateEntry();
        store->insert(store->makeKey(state), zone, component, entry);
        if (!queued) entry->clearQueued();
        return entry;
    }

    /// The zone stored in entry.
    dbm::dbm_t storedZone(const Entry* entry)
    {
        SymbolicState* into = model.blank();
        store->retrieveState(entry, into);
        // retrieveState gives the stored zone back as a one-zone federation.
        EXPECT_EQ(into->zone.size(), 1u);
        return *into->zone.begin();
    }

    /// The entries of the key of state in the components, in the store's order.
    std::vector<Entry*> entriesOf(SymbolicState* state,
                                  const CSS::ComponentSet& components = CSS::allComponents)
    {
        std::vector<Entry*> found;
        // Iteration begins at the key's first entry in the given components and follows
        // nextWithSameKey until the entry is null.
        for (CSS::Iterator it = store->findKey(store->makeKey(state), components); it.entry != nullptr;
             store->nextWithSameKey(it))
            found.push_back(it.entry);
        return found;
    }

    /// Every entry of the components, by a walk over the store.
    std::vector<Entry*> walk(const CSS::ComponentSet& components)
    {
        std::vector<Entry*> found;
        for (CSS::Iterator it = store->firstEntry(components); it.entry != nullptr; store->nextEntry(it))
            found.push_back(it.entry);
        return found;
    }

    uint32_t zoneRecords() const
    {
        // This is a reference cast, so it throws std::bad_cast if the store's zone storage is some
        // other kind.
        return dynamic_cast<const storage::AbstractZoneStorage&>(store->zoneStorage()).recordCount();
    }

    Model model;
    CSS* store;
    std::vector<Entry*> retired;  // queued entries the store removed; the test frees them
};

// ---- Components ----------------------------------------------------------------------------

TEST_F(CssTest, ComponentsAreNumberedInOrderAndCountedPerListRole)
{
    // Components are numbered from 1, and 0 is where removed entries go, as the move of list A
    // below shows.
    const int passedA = store->newComponent();
    const int waitingA = store->newComponent();
    const int passedB = store->newComponent();
    const int waitingB = store->newComponent();
    EXPECT_EQ((std::vector<int>{passedA, waitingA, passedB, waitingB}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(store->entryCount(waitingA), 0u);

    SymbolicState* s = model.state({0, 0, 0}, {1, 2}, 0, dbm::fed_t(dimension));
    Entry* a1 = insert(s, xInterval(0, 1), waitingA);
    insert(s, xInterval(3, 4), waitingA);
    insert(s, xInterval(0, 1), waitingB);
    insert(s, xInterval(6, 7), passedB);
    EXPECT_EQ(store->entryCount(passedA), 0u);
    EXPECT_EQ(store->entryCount(waitingA), 2u);
    EXPECT_EQ(store->entryCount(passedB), 1u);
    EXPECT_EQ(store->entryCount(waitingB), 1u);

    // setComponent moves one entry, and the counts of both components follow.
    store->setComponent(a1, passedA);  // explored and kept
    EXPECT_EQ(store->entryCount(passedA), 1u);
    EXPECT_EQ(store->entryCount(waitingA), 1u);

    store->moveComponents({waitingB}, passedB);
    EXPECT_EQ(store->entryCount(waitingB), 0u);
    EXPECT_EQ(store->entryCount(passedB), 2u);

    // Moving into component 0 removes the entries. Only B's two entries remain, and both are now
    // passed.
    store->moveComponents({passedA, waitingA}, 0);  // list A cleared
    EXPECT_EQ(store->entryCount(passedA), 0u);
    EXPECT_EQ(store->entryCount(waitingA), 0u);
    EXPECT_EQ(store->size(), 2u);
    EXPECT_EQ(entriesOf(s).size(), 2u);
    EXPECT_EQ(walk({passedB}).size(), 2u);
}

TEST_F(CssTest, UnknownComponentsAreRefusedWithoutChangingTheStore)
{
    const int component = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 2}, 0, dbm::fed_t(dimension));
    Entry* entry = CSS::allocateEntry();
    // Both component + 1, which was never made, and 0 are refused before the store changes. The
    // unused entry therefore stays the test's to free.
    EXPECT_THROW(store->insert(store->makeKey(s), xInterval(0, 1), component + 1, entry), Bug);
    EXPECT_THROW(store->insert(store->makeKey(s), xInterval(0, 1), 0, entry), Bug);
    CSS::freeEntry(entry);
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(store->entryCount(component + 1), 0u);

    Entry* stored = insert(s, xInterval(0, 1), component);
    // An unknown target throws, and the entry keeps its component and its count.
    EXPECT_THROW(store->setComponent(stored, component + 7), Bug);
    EXPECT_EQ(stored->component(), component);
    EXPECT_EQ(store->entryCount(component), 1u);
}

TEST_F(CssTest, WalksVisitExactlyTheEntriesOfTheirComponents)
{
    const int one = store->newComponent();
    const int two = store->newComponent();
    std::vector<Entry*> inOne;
    std::vector<Entry*> all;
    // Of the 40 states, every fourth (10 in all) goes to one and the other 30 go to two.
    for (int a = 0; a < 40; ++a) {
        SymbolicState* s = model.state({a % 3, 0, a % 2}, {a, 0}, 0, dbm::fed_t(dimension));
        Entry* entry = insert(s, xInterval(0, a), a % 4 == 0 ? one : two);
        if (a % 4 == 0) inOne.push_back(entry);
        all.push_back(entry);
    }
    auto sorted = [](std::vector<Entry*> entries) {
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // The walk has no order the test relies on, so both sides are sorted before comparing.
    EXPECT_EQ(sorted(walk({one})), sorted(inOne));
    EXPECT_EQ(sorted(walk(CSS::allComponents)), sorted(all));
    // A component that was never made is walked as empty.
    EXPECT_TRUE(walk({two + 1}).empty());
}

// ---- Keys, retrieval and removal -------------------------------------------------------------

TEST_F(CssTest, StatesDifferingInOneLocationAreKeptApart)
{
    const int component = store->newComponent();
    // With 64-bit pointers hashed or stored as n words, only the first n / 2 locations would
    // count: these states would share one key and one stored location vector.
    SymbolicState* last0 = model.state({1, 2, 0}, {5, 6}, 0, dbm::fed_t(dimension));
    // last0 and last1 differ only in the last location, and middle only in the middle one.
    SymbolicState* last1 = model.state({1, 2, 1}, {5, 6}, 0, dbm::fed_t(dimension));
    SymbolicState* middle = model.state({1, 0, 0}, {5, 6}, 0, dbm::fed_t(dimension));
    Entry* e0 = insert(last0, xInterval(0, 1), component);
    Entry* e1 = insert(last1, xInterval(0, 1), component);
    Entry* em = insert(middle, xInterval(0, 1), component);

    EXPECT_EQ(entriesOf(last0), std::vector<Entry*>{e0});
    EXPECT_EQ(entriesOf(last1), std::vector<Entry*>{e1});
    EXPECT_EQ(entriesOf(middle), std::vector<Entry*>{em});
    SymbolicState* into = model.blank();
    store->retrieveState(e1, into);
    EXPECT_TRUE(std::equal(into->locations.get(), into->locations.get() + 3, last1->locations.get()));
}

TEST_F(CssTest, KeysHashLocationIndexesNotAddresses)
{
    // A second, identical model lives at other addresses; its states must get the same keys.
    Model other;
    // Locals {2, 1, 1} are globally 2, 3 + 1 and 6 + 1. This is because P0 holds 0..2, P1 3..5 and
    // P2 6..7.
    SymbolicState* here = model.state({2, 1, 1}, {5, 6}, 0, dbm::fed_t(dimension));
    SymbolicState* there = other.state({2, 1, 1}, {5, 6}, 0, dbm::fed_t(dimension));
    CSS otherStore(other.system, false);
    const CSS::Key key = store->makeKey(here);
    const CSS::Key otherKey = otherStore.makeKey(there);
    EXPECT_EQ(key.locationHash, otherKey.locationHash);
    EXPECT_EQ(key.integerHash, otherKey.integerHash);
    const uint32_t indexes[] = {2, 3 + 1, 6 + 1};  // global location numbers
    // The location hash is the hash of those three numbers with seed 0, so it cannot depend on
    // where the model lives.
    EXPECT_EQ(key.locationHash, base_hashWords(indexes, 3, 0));
}

TEST_F(CssTest, StatesDifferingOnlyInMetaShareTheirKeyButNeverMerge)
{
    const int waiting = store->newComponent();
    SymbolicState* m1 = model.state({0, 0, 0}, {1, 1}, 1, dbm::fed_t(dimension));
    SymbolicState* m2 = model.state({0, 0, 0}, {1, 1}, 2, dbm::fed_t(dimension));
    Entry* e1 = insert(m1, xInterval(0, 1), waiting);
    // The zones [0,1] and [1,2] would merge in one key (see the merging tests), but different meta
    // keeps them two entries.
    store->setWaiting(e1, nullptr);
    Entry* e2 = insert(m2, xInterval(1, 2), waiting);
    store->setWaiting(e2, nullptr);

    EXPECT_EQ(entriesOf(m1).size(), 2u);
    EXPECT_EQ(entriesOf(m2).size(), 2u);
    EXPECT_EQ(store->entryCount(waiting), 2u);
    EXPECT_FALSE(e1->isMerged() || e2->isMerged());
}

class CssRetrievalTest : public CssTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter picks a compact or a normal store, and the test name shows which.
    CssRetrievalTest() : CssTest(GetParam()) {}
};

TEST_P(CssRetrievalTest, RetrieveGivesBackWhatWasInserted)
{
    const int component = store->newComponent();
    SymbolicState* s = model.state({2, 1, 1}, {7, 42}, 9, dbm::fed_t(dimension));
    const dbm::dbm_t zone = box(1, 5, 0, 3);
    Entry* entry = insert(s, zone, component);

    SymbolicState* into = model.blank();
    store->retrieveState(entry, into);
    EXPECT_TRUE(std::equal(into->locations.get(), into->locations.get() + 3, s->locations.get()));
    EXPECT_EQ(into->integers.data[0], 7);
    EXPECT_EQ(into->integers.data[1], 42);
    EXPECT_EQ(into->meta.data[0], 9);
    ASSERT_EQ(into->zone.size(), 1u);
    EXPECT_TRUE(into->zone.begin()->equals(zone));

    // A passed entry drops its meta vector: it comes back as zeros, not as the last state's.
    store->freeEntryData(entry);
    SymbolicState* passed = model.blank();
    store->retrieveState(entry, passed);
    EXPECT_EQ(passed->meta.data[0], 0);
    EXPECT_EQ(passed->integers.data[1], 42);
}

INSTANTIATE_TEST_SUITE_P(Modes, CssRetrievalTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Compact" : "Normal");
                         });

TEST_F(CssTest, RemovingAQueuedEntryKeepsItAllocatedWithComponentZero)
{
    const int component = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    // This entry stays queued, so removing it must leave it allocated for its holder.
    Entry* queued = insert(s, xInterval(0, 1), component, true);
    store->setWaiting(queued, nullptr);
    Entry* owned = insert(s, xInterval(5, 6), component);
    EXPECT_EQ(zoneRecords(), 2u);

    // Removal moves the entry to component 0 and releases its zone record, but keeps the queued
    // and waiting flags. A second removal throws, while setComponent 0 on it does nothing.
    store->removeEntry(queued);
    retired.push_back(queued);
    EXPECT_EQ(queued->component(), 0);
    EXPECT_TRUE(queued->isQueued());
    EXPECT_TRUE(queued->isWaiting());
    EXPECT_EQ(store->entryCount(component), 1u);
    EXPECT_EQ(zoneRecords(), 1u);  // its zone handle was released
    EXPECT_THROW(store->removeEntry(queued), Bug);
    store->setComponent(queued, 0);  // already out: nothing

    // For an entry that is not queued, moving it to 0 frees it, so the store and its zone records
    // end up empty.
    store->setComponent(owned, 0);  // freed by the store (the sanitizer build checks it)
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(zoneRecords(), 0u);
}

TEST_F(CssTest, ConvexUnionWithEntryJoinsTheHullAndTheStoredZone)
{
    const int component = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    Entry* entry = insert(s, box(8, 9, 0, 1), component);
    dbm::fed_t fed = federation({box(0, 1, 0, 1), box(5, 6, 0, 1)});
    const dbm::fed_t before = fed;
    // The hull of x in [0,1] and x in [5,6] is joined with the stored [8,9], giving x in [0,9]
    // with y still in [0,1].
    store->convexUnionWithEntry(fed, entry);
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_TRUE(fed.begin()->equals(box(0, 9, 0, 1)));
    // fed and before share one body until fed is changed, so the change must not reach the copy.
    EXPECT_EQ(before.size(), 2u);  // a copy sharing the body keeps its zones
}

// ---- Coverage --------------------------------------------------------------------------------

struct RelateCase
{
    const char* name;
    std::pair<int32_t, int32_t> stored;              // x interval of the stored zone
    std::vector<std::pair<int32_t, int32_t>> zones;  // x intervals of the new federation
    int storedMeasure;
    int newMeasure;
    CSS::Coverage expected;
    std::vector<std::pair<int32_t, int32_t>> left;  // the new zones left afterwards
};

void PrintTo(const RelateCase& c, std::ostream* out) { *out << c.name; }

class CssRelateTest : public CssTest, public ::testing::WithParamInterface<RelateCase>
{};

TEST_P(CssRelateTest, RelateAndEliminateFollowsZonesAndMeasures)
{
    const RelateCase& c = GetParam();
    MeasureByTraceId measures;
    const int component = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    s->traceId = c.storedMeasure;
    Entry* entry = insert(s, xInterval(c.stored.first, c.stored.second), component);
    // insert records the state's measure, here its traceId, in the entry.
    EXPECT_EQ(entry->measure, c.storedMeasure);

    std::vector<dbm::dbm_t> zones;
    for (auto [lo, hi] : c.zones) zones.push_back(xInterval(lo, hi));
    dbm::fed_t fed = federation(zones);
    // Each zone of the new federation that is covered is taken out of fed, and the zones that
    // survive are compared without regard to order.
    EXPECT_EQ(store->relateAndEliminate(fed, c.newMeasure, entry), c.expected);

    std::vector<dbm::dbm_t> left;
    for (auto [lo, hi] : c.left) left.push_back(xInterval(lo, hi));
    const std::vector<dbm::dbm_t> actual = zonesOf(fed);
    ASSERT_EQ(actual.size(), left.size());
    for (const dbm::dbm_t& zone : left)
        EXPECT_TRUE(
            std::any_of(actual.begin(), actual.end(), [&](const dbm::dbm_t& z) { return z.equals(zone); }));
    // relateAndEliminate only reports; the stored entry stays whatever the outcome.
    EXPECT_EQ(store->entryCount(component), 1u);
}

// A smaller measure is the better one. An equal zone is newCovered unless the new measure is
// smaller, which makes it storedCovered, as in 5 then 3. An included zone is covered only when its
// measure is not smaller, and an including zone covers the stored one only when its measure is not
// larger. In IncludedThenIncluding, [0,1] is removed first and [0,3] then covers the stored [0,2].
const RelateCase relateCases[] = {
    {"EqualSameMeasure", {0, 2}, {{0, 2}}, 0, 0, CSS::newCovered, {}},
    {"EqualSmallerNewMeasure", {0, 2}, {{0, 2}}, 5, 3, CSS::storedCovered, {{0, 2}}},
    {"EqualLargerNewMeasure", {0, 2}, {{0, 2}}, 3, 5, CSS::newCovered, {}},
    {"IncludedSameMeasure", {0, 2}, {{0, 1}}, 0, 0, CSS::newCovered, {}},
    {"IncludedSmallerNewMeasure", {0, 2}, {{0, 1}}, 5, 3, CSS::neitherCovered, {{0, 1}}},
    {"IncludedLargerNewMeasure", {0, 2}, {{0, 1}}, 3, 5, CSS::newCovered, {}},
    {"IncludingSameMeasure", {0, 2}, {{0, 3}}, 0, 0, CSS::storedCovered, {{0, 3}}},
    {"IncludingSmallerNewMeasure", {0, 2}, {{0, 3}}, 5, 3, CSS::storedCovered, {{0, 3}}},
    {"IncludingLargerNewMeasure", {0, 2}, {{0, 3}}, 3, 5, CSS::neitherCovered, {{0, 3}}},
    {"Different", {0, 2}, {{3, 4}}, 0, 0, CSS::neitherCovered, {{3, 4}}},
    {"BothOfTwoIncluded", {0, 2}, {{0, 1}, {1, 2}}, 0, 0, CSS::newCovered, {}},
    {"OneOfTwoIncluded", {0, 2}, {{3, 4}, {1, 2}}, 0, 0, CSS::neitherCovered, {{3, 4}}},
    {"IncludedThenIncluding", {0, 2}, {{0, 1}, {0, 3}}, 0, 0, CSS::storedCovered, {{0, 3}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CssRelateTest, ::testing::ValuesIn(relateCases),
                         [](const ::testing::TestParamInfo<RelateCase>& info) { return info.param.name; });

TEST_F(CssTest, RelationWithNodeNeedsAnIncludedZoneAndNoLargerStoredMeasure)
{
    MeasureByTraceId measures;
    const int component = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    s->traceId = 4;
    Entry* entry = insert(s, xInterval(0, 2), component);
    const dbm::fed_t someIncluded = federation({xInterval(3, 4), xInterval(1, 2)});
    const dbm::fed_t noneIncluded = federation({xInterval(3, 4), xInterval(0, 3)});
    // The stored measure is 4 and [1,2] lies inside [0,2]. The relation therefore holds for
    // measures 4 and 9 but not for 3. In noneIncluded, [0,3] sticks out of [0,2], so nothing is
    // included.
    EXPECT_TRUE(store->relationWithNode(someIncluded, 4, entry));
    EXPECT_TRUE(store->relationWithNode(someIncluded, 9, entry));
    EXPECT_FALSE(store->relationWithNode(someIncluded, 3, entry));
    EXPECT_FALSE(store->relationWithNode(noneIncluded, 4, entry));
}

TEST_F(CssTest, EliminateCoveredLeavesOnlyTheUncoveredZones)
{
    const int own = store->newComponent();
    const int foreign = store->newComponent();
    SymbolicState* s = model.state({0, 1, 0}, {3, 4}, 0, dbm::fed_t(dimension));
    insert(s, xInterval(0, 2), own);
    insert(s, xInterval(10, 12), own);
    // The foreign component is left out of all three sets. Although its [0,20] holds everything,
    // it is never consulted.
    insert(s, xInterval(0, 20), foreign);  // not searched: covers nothing
    SymbolicState* other = model.state({0, 1, 0}, {3, 5}, 0, dbm::fed_t(dimension));
    // Integers {3, 5} make a different key, so this entry is never looked at for s.
    insert(other, xInterval(0, 20), own);  // another discrete part

    dbm::fed_t fed = federation({xInterval(1, 2), xInterval(5, 6), xInterval(10, 11)});
    const dbm::fed_t shared = fed;
    const CSS::ComponentSet ownSet{own};
    // [1,2] and [10,11] lie inside own's [0,2] and [10,12], leaving [5,6]. The call returns false
    // because something is left, and every stored entry stays.
    EXPECT_FALSE(store->eliminateCovered(store->makeKey(s), fed, ownSet, ownSet, ownSet));
    EXPECT_EQ(shared.size(), 3u);  // the other holder of the body keeps every zone
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_TRUE(fed.begin()->equals(xInterval(5, 6)));
    EXPECT_EQ(store->size(), 4u);

    dbm::fed_t covered = federation({xInterval(1, 2), xInterval(11, 12)});
    // When every zone is covered, fed ends up empty and the call returns true.
    EXPECT_TRUE(store->eliminateCovered(store->makeKey(s), covered, ownSet, ownSet, ownSet));
    EXPECT_TRUE(covered.isEmpty());
}

TEST_F(CssTest, EliminateCoveredRemovesCoveredEntriesOnlyOfRemovableComponents)
{
    MeasureByTraceId measures;
    const int own = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    insert(s, xInterval(1, 2), own);
    Entry* outside = insert(s, xInterval(5, 6), own);
    const CSS::ComponentSet ownSet{own};

    // The plain passed list removes nothing.
    dbm::fed_t fed = federation({xInterval(0, 3)});
    // With no removable component, the stored [1,2], although inside [0,3], stays.
    EXPECT_FALSE(store->eliminateCovered(store->makeKey(s), fed, {}, ownSet, ownSet));
    EXPECT_EQ(store->entryCount(own), 2u);

    // Once own is removable, the stored [1,2] inside the new [0,3] is removed. [5,6] lies outside
    // it, so it stays, and [0,3] remains in fed.
    EXPECT_FALSE(store->eliminateCovered(store->makeKey(s), fed, ownSet, ownSet, ownSet));
    EXPECT_EQ(entriesOf(s), std::vector<Entry*>{outside});
    EXPECT_EQ(fed.size(), 1u);

    // A better measure makes an equal stored zone the covered one.
    SymbolicState* better = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    // A traceId of -1 beats the stored 0. The equal stored [5,6] is the one removed, and the new
    // zone stays.
    better->traceId = -1;
    dbm::fed_t same = federation({xInterval(5, 6)});
    EXPECT_FALSE(store->eliminateCovered(store->makeKey(better), same, ownSet, ownSet, ownSet));
    EXPECT_EQ(same.size(), 1u);
    EXPECT_EQ(store->entryCount(own), 0u);
}

TEST_F(CssTest, EliminateCoveredRemovesSearchedNonCoveringEntriesThatIncludeANewZone)
{
    const int covering = store->newComponent();
    const int other = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    Entry* kept = insert(s, xInterval(0, 1), covering);
    insert(s, xInterval(0, 9), other);

    dbm::fed_t fed = federation({xInterval(2, 3)});
    // The [0,9] entry of other holds the new [2,3], but other is only in the last set. fed
    // therefore keeps its zone, and that entry is still removed, leaving kept alone.
    EXPECT_FALSE(store->eliminateCovered(store->makeKey(s), fed, {}, {covering}, {covering, other}));
    EXPECT_EQ(fed.size(), 1u);
    EXPECT_EQ(entriesOf(s), std::vector<Entry*>{kept});
}

// ---- Merging of waiting zones ----------------------------------------------------------------

TEST_F(CssTest, AdjacentWaitingZonesMergeAndAMergedZoneIsThenRelated)
{
    const int waiting = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    Entry* first = insert(s, xInterval(0, 1), waiting);
    // With nullptr, no zone is passed to setWaiting. Passing &second below lets the merge use the
    // new zone without loading it.
    store->setWaiting(first, nullptr);
    const dbm::dbm_t second = xInterval(1, 2);
    Entry* merged = insert(s, second, waiting);
    store->setWaiting(merged, &second);

    EXPECT_EQ(entriesOf(s), std::vector<Entry*>{merged});
    EXPECT_TRUE(merged->isMerged());
    // [0,1] and [1,2] on x, with y free, merge into [0,2] in one entry with a single zone record.
    EXPECT_TRUE(storedZone(merged).equals(xInterval(0, 2)));
    EXPECT_EQ(zoneRecords(), 1u);

    // A smaller waiting zone of the key is removed by the merged one ...
    Entry* smaller = insert(s, xInterval(0, 1), waiting, true);
    store->setWaiting(smaller, nullptr);
    retired.push_back(smaller);
    EXPECT_EQ(smaller->component(), 0);
    EXPECT_EQ(entriesOf(s), std::vector<Entry*>{merged});

    // ... and an equal one removes it.
    Entry* equal = insert(s, xInterval(0, 2), waiting);
    // An equal newer waiting zone takes the place of the merged one.
    store->setWaiting(equal, nullptr);
    EXPECT_EQ(entriesOf(s), std::vector<Entry*>{equal});
    EXPECT_EQ(store->entryCount(waiting), 1u);
}

// Becoming waiting costs no zone work while the key has no other waiting zone of the component:
// neither the entry's own zone nor a passed one of the key is loaded.
TEST_F(CssTest, AWaitingEntryAloneInItsKeyLoadsNoZone)
{
    const int passed = store->newComponent();
    const int waiting = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    insert(s, xInterval(1, 2), passed);
    Entry* other = insert(s, xInterval(3, 4), waiting);
    store->setComponent(other, passed);
    // The zone cache's lookups are counted before the call, and any load of a zone would raise the
    // count.
    const auto& cache = dynamic_cast<const storage::DBMStorage&>(store->zoneStorage()).zoneCache();
    const uint64_t lookups = cache.hitCount() + cache.missCount();

    Entry* entry = insert(s, xInterval(0, 1), waiting);
    store->setWaiting(entry, nullptr);
    EXPECT_EQ(cache.hitCount() + cache.missCount(), lookups);
    EXPECT_EQ(store->entryCount(waiting), 1u);
    EXPECT_FALSE(entry->isMerged());
}

TEST_F(CssTest, MergingRestartsTheScanSoTheGrownZoneMeetsEntriesPassedOver)
{
    // Z = [0,1]x[0,1] merges with Y = [1,2]x[0,1] only; their union [0,2]x[0,1] then merges
    // with X = [0,2]x[1,2], which the scan passed first (newer entries come first in a chain).
    const int waiting = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    Entry* y = insert(s, box(1, 2, 0, 1), waiting);
    store->setWaiting(y, nullptr);
    Entry* x = insert(s, box(0, 2, 1, 2), waiting);
    store->setWaiting(x, nullptr);
    ASSERT_EQ(store->entryCount(waiting), 2u);  // X and Y do not merge

    Entry* z = insert(s, box(0, 1, 0, 1), waiting);
    store->setWaiting(z, nullptr);
    // Only z remains, holding [0,2] x [0,2], so both X and Y were absorbed.
    EXPECT_EQ(entriesOf(s), std::vector<Entry*>{z});
    EXPECT_TRUE(storedZone(z).equals(box(0, 2, 0, 2)));
}

TEST_F(CssTest, OnlyWaitingEntriesOfOneComponentMeasureAndMetaMerge)
{
    MeasureByTraceId measures;
    const int waiting = store->newComponent();
    const int passed = store->newComponent();
    SymbolicState* s = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    SymbolicState* worse = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    worse->traceId = 1;
    // Each of the three would merge with e's [1,2] by zone alone, but each is set apart by a
    // different rule. notWaiting was never set waiting, otherComponent is passed, and otherMeasure
    // has measure 1.
    Entry* notWaiting = insert(s, xInterval(0, 1), waiting);
    Entry* otherComponent = insert(s, xInterval(2, 3), passed);
    store->setWaiting(otherComponent, nullptr);
    Entry* otherMeasure = insert(worse, xInterval(3, 4), waiting);
    store->setWaiting(otherMeasure, nullptr);
    Entry* e = insert(s, xInterval(1, 2), waiting);
    store->setWaiting(e, nullptr);
    EXPECT_EQ(store->size(), 4u);
    EXPECT_FALSE(e->isMerged());

    // Setting a waiting entry waiting again does nothing, even with a candidate that came
    // into its component without merging.
    store->moveComponents({passed}, waiting);
    store->setWaiting(otherComponent, nullptr);
    EXPECT_EQ(store->size(), 4u);

    // Moving a waiting entry into a component merges it there.
    const int explored = store->newComponent();
    // otherComponent's [2,3] arrives in explored first, and then e's [1,2] merges with it into
    // [1,3]. notWaiting is left in waiting.
    store->setComponent(otherComponent, explored);
    store->setComponent(e, explored);
    EXPECT_EQ(entriesOf(s, {explored}), std::vector<Entry*>{e});
    EXPECT_TRUE(storedZone(e).equals(xInterval(1, 3)));
    EXPECT_EQ(notWaiting->component(), waiting);
}

// The entries of a key are visited in the order of the table's chains, which the walk over all
// entries follows: newest first, reversed by every doubling of the table. Three keys get entries
// among thousands of others, across three doublings, with removals between them.
TEST_F(CssTest, EntriesOfAKeyKeepTheChainOrderAcrossDoublingsAndRemovals)
{
    const int component = store->newComponent();
    std::vector<SymbolicState*> tracked;
    // The third local is 1 where the fillers use 0, so no filler shares a key with a tracked
    // state.
    for (int32_t k = 0; k < 3; ++k) tracked.push_back(model.state({k, 0, 1}, {99, k}, 0, dbm::fed_t(dimension)));
    auto expectChainOrder = [&](const std::string& when) {
        const std::vector<Entry*> all = walk(CSS::allComponents);
        for (SymbolicState* s : tracked) {
            const std::vector<Entry*> ofKey = entriesOf(s);
            ASSERT_FALSE(ofKey.empty()) << when;
            std::vector<Entry*> inChains;
            for (Entry* entry : all)
                if (entry->locations == ofKey[0]->locations && entry->integers == ofKey[0]->integers)
                    inChains.push_back(entry);
            ASSERT_EQ(ofKey, inChains) << when;
        }
    };
    // Every 1500th filler adds an entry to the next tracked key in turn. At n % 4500 == 3000, the
    // key's second entry is removed once it has more than two, and the order is checked after
    // every 5000 fillers.
    for (int32_t n = 0; n < 40000; ++n) {
        SymbolicState* filler = model.state({n % 3, (n / 3) % 3, 0}, {n / 9, 0}, 0, dbm::fed_t(dimension));
        insert(filler, xInterval(0, 1), component);
        if (n % 1500 == 0) {
            SymbolicState* s = tracked[static_cast<size_t>(n / 1500) % 3];
            insert(s, xInterval(n, n + 1), component);
            const std::vector<Entry*> ofKey = entriesOf(s);
            if (n % 4500 == 3000 && ofKey.size() > 2) store->removeEntry(ofKey[1]);
        }
        if (n % 5000 == 4999) expectChainOrder("after " + std::to_string(n + 1) + " fillers");
    }
}

// ---- Allocation failures ---------------------------------------------------------------------

// Fails each allocation of one insert in turn; every failure must leave the store as it was.
void expectInsertAllOrNothing(CSS& store, SymbolicState* state, const dbm::dbm_t& zone, int component)
{
    const uint32_t size = store.size();
    const uint32_t count = store.entryCount(component);
    // allowed grows by one each round, so the failure falls on each allocation of the insert in
    // turn until the insert goes through.
    for (long allowed = 0;; ++allowed) {
        // The entry is allocated before the failing scope, so its own allocation is never the one
        // that fails.
        CSS::Entry* entry = CSS::allocateEntry();
        bool inserted = false;
        {
            testSupport::FailingAllocation failing(allowed);
            try {
                store.insert(store.makeKey(state), zone, component, entry);
                inserted = true;
            } catch (const std::bad_alloc&) {}
        }
        if (inserted) {
            entry->clearQueued();
            EXPECT_EQ(store.size(), size + 1);
            EXPECT_EQ(store.entryCount(component), count + 1);
            return;
        }
        // A failed insert leaves the entry with the test. The size, the count, the key lookup and
        // a full walk must all match the store as it was before.
        CSS::freeEntry(entry);
        EXPECT_EQ(store.size(), size) << "failing allocation " << allowed;
        EXPECT_EQ(store.entryCount(component), count) << "failing allocation " << allowed;
        EXPECT_EQ(store.findKey(store.makeKey(state), CSS::allComponents).entry, nullptr);
        uint32_t walked = 0;
        for (CSS::Iterator it = store.firstEntry(CSS::allComponents); it.entry != nullptr;
             store.nextEntry(it))
            ++walked;
        EXPECT_EQ(walked, size);
        // The round limit stops the loop in case the insert never succeeds.
        ASSERT_LT(allowed, 1000) << "insert never succeeded";
    }
}

TEST_F(CssTest, AFailedInsertLeavesTheStoreUnchanged)
{
    const int component = store->newComponent();
    SymbolicState* first = model.state({0, 0, 0}, {1, 1}, 0, dbm::fed_t(dimension));
    insert(first, xInterval(0, 1), component);
    SymbolicState* fresh = model.state({2, 2, 1}, {70, 80}, 3, dbm::fed_t(dimension));
    expectInsertAllOrNothing(*store, fresh, box(3, 9, 2, 7), component);
}

TEST_F(CssTest, AFailedDoublingOfTheTableLeavesTheStoreUnchanged)
{
    const int component = store->newComponent();
    // The table doubles when its 8193rd entry is linked.
    for (int32_t n = 0; n < 8192; ++n) {
        SymbolicState* s = model.state({n % 3, (n / 3) % 3, 0}, {n / 9, 0}, 0, dbm::fed_t(dimension));
        insert(s, xInterval(0, 1), component);
    }
    SymbolicState* last = model.state({0, 0, 1}, {0, 1}, 0, dbm::fed_t(dimension));
    expectInsertAllOrNothing(*store, last, xInterval(0, 1), component);
    // The retried insert is the 8193rd, so it links the entry that makes the table double.
    EXPECT_EQ(store->size(), 8193u);
}

}  // namespace
