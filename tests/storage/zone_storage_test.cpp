// Zone storages of every type: the zone of dimension 1, reference counts and their sticky
// maximum, loads, relations and convex unions against the zone library's own operations with
// the stored zone cached and evicted, the exact merge, and records kept across table doublings.
#include "storage/dbm_storage.h"
#include "storage/storage_factory.h"
#include "storage_test_support.h"

#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "runtime/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using storage::DBMStorage;
using storage::Handle;
using storagetest::box;
using storagetest::hashOf;
using storagetest::Held;

const char* typeName(int type)
{
    static const char* const names[] = {"Copy32", "Copy16", "MinGraph32", "MinGraph16"};
    return names[type];
}

class ZoneStorageTypes : public testing::TestWithParam<int>
{
protected:
    ZoneStorageTypes()
        : storage(
              static_cast<DBMStorage*>(storage::newZoneStorage(storagetest::newAllocator(), 0, GetParam())))
    {}

    Handle save(const dbm::dbm_t& zone) { return storage->save(zone, hashOf(zone)); }

    // Drops the zone of h from the cache, so that the next use decodes it.
    void evict(Handle h)
    {
        storage->dropCached(h);
        ASSERT_FALSE(storage->isCached(h));
    }

    void setExact(bool flag) { storage->setProperty(base::exactRelationKey, &flag); }

    Held<DBMStorage> storage;
};

std::string typeParamName(const testing::TestParamInfo<int>& info) { return typeName(info.param); }

INSTANTIATE_TEST_SUITE_P(Types, ZoneStorageTypes, testing::Values(0, 1, 2, 3), typeParamName);

TEST_P(ZoneStorageTypes, DimensionOneIsHandleZeroWithoutARecord)
{
    dbm::dbm_t unit(1);
    unit.setInit();
    EXPECT_EQ(save(unit), 0u);
    EXPECT_EQ(storage->recordCount(), 0u);
    dbm::dbm_t out = box(4, 0, 3);
    EXPECT_EQ(storage->load(out, 0), 1u);
    ASSERT_EQ(out.getDimension(), 1u);
    EXPECT_EQ(out(0, 0), dbm::rawLessEqualZero);
    EXPECT_EQ(storage->dimension(0), 1u);
    EXPECT_TRUE(storage->hasZero(0));
    EXPECT_EQ(storage->relation(unit, 0), dbm::Equal);
    EXPECT_FALSE(storage->mergeIfExact(unit, 0));
}

TEST_P(ZoneStorageTypes, ReferenceCountsFreeTheRecordAndItsCacheSlotAtZero)
{
    const dbm::dbm_t zone = box(3, 1, 4);
    const Handle h = save(zone);
    EXPECT_EQ(save(dbm::dbm_t(zone.getMatrix(), 3)), h) << "an equal zone is a new record";
    EXPECT_EQ(storage->referenceCount(h), 2u);
    EXPECT_EQ(storage->recordCount(), 1u);
    EXPECT_TRUE(storage->isCached(h));

    storage->release(h);
    EXPECT_EQ(storage->referenceCount(h), 1u);
    dbm::dbm_t out(3);
    storage->load(out, h);
    EXPECT_TRUE(out.equals(zone));

    storage->release(h);
    EXPECT_EQ(storage->recordCount(), 0u);
    EXPECT_FALSE(storage->isCached(h));

    const Handle again = save(zone);
    EXPECT_EQ(storage->referenceCount(again), 1u);
    storage->load(out, again);
    EXPECT_TRUE(out.equals(zone));
}

TEST_P(ZoneStorageTypes, CountStopsAtTheStickyMaximum)
{
    const dbm::dbm_t kept = box(3, 2, 5);
    const dbm::dbm_t freed = box(3, 2, 6);
    Handle hk = 0;
    Handle hf = 0;
    for (int k = 0; k < 0xffff; ++k) hk = save(kept);
    for (int k = 0; k < 0xfffe; ++k) hf = save(freed);
    EXPECT_EQ(storage->referenceCount(hk), 0xffffu);
    save(kept);
    EXPECT_EQ(storage->referenceCount(hk), 0xffffu);
    for (int k = 0; k < 70000; ++k) storage->release(hk);
    for (int k = 0; k < 0xfffe; ++k) storage->release(hf);
    EXPECT_EQ(storage->recordCount(), 1u) << "a count below the maximum still falls to 0";
    EXPECT_EQ(storage->referenceCount(hk), 0xffffu);
    dbm::dbm_t out(3);
    storage->load(out, hk);
    EXPECT_TRUE(out.equals(kept));
}

TEST_P(ZoneStorageTypes, LoadMakesAnUnsharedZoneOfTheStoredDimension)
{
    const dbm::dbm_t zone = box(3, 0, 7);
    const Handle h = save(zone);
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        if (!cached) evict(h);
        dbm::dbm_t out = box(6, 1, 2);
        const dbm::dbm_t sharer = out;
        EXPECT_EQ(storage->load(out, h), 3u);
        EXPECT_TRUE(out.equals(zone));
        EXPECT_EQ(out.getRefCount(), 1);
        EXPECT_EQ(sharer.getDimension(), 6u) << "load changed a zone sharing the old body";
        EXPECT_TRUE(storage->isCached(h)) << "load leaves the unpacked zone in the cache";
    }
}

TEST_P(ZoneStorageTypes, RelationWithItselfIsEqualOrSubsetByTheExactFlag)
{
    const dbm::dbm_t zone = box(4, 1, 3);
    const Handle h = save(zone);
    EXPECT_TRUE(storage->isExactRelation());
    EXPECT_EQ(storage->relation(zone, h), dbm::Equal);
    setExact(false);
    EXPECT_FALSE(storage->isExactRelation());
    EXPECT_EQ(storage->relation(zone, h), dbm::Subset);
    evict(h);
    EXPECT_EQ(storage->relation(zone, h), dbm::Subset);

    const std::string copyOfKey = base::exactRelationKey;
    const bool on = true;
    storage->setProperty(copyOfKey.c_str(), &on);
    EXPECT_FALSE(storage->isExactRelation()) << "a key is compared by address";
    storage->setProperty(base::exactRelationKey, nullptr);
    EXPECT_FALSE(storage->isExactRelation());
    setExact(true);
    EXPECT_EQ(storage->relation(zone, h), dbm::Equal);
    EXPECT_EQ(storage->relation(box(3, 1, 3), h), dbm::Different) << "another dimension";
}

// The storage's relation, with the stored zone cached and evicted, in both modes, against the
// zone library's relation of the two matrices.
TEST_P(ZoneStorageTypes, RelationMatchesTheZoneLibraryWithAndWithoutTheCache)
{
    storagetest::ZoneGenerator generator(4711 + GetParam(), 12);
    for (cindex_t dim : {2u, 3u, 5u, 8u}) {
        for (int round = 0; round < 60; ++round) {
            const dbm::dbm_t a = generator.zone(dim);
            // Every third pair is related by construction: a subzone or a delayed superzone.
            dbm::dbm_t b = generator.zone(dim);
            if (round % 3 == 1) {
                b = a;
                b.up();
            } else if (round % 3 == 2) {
                b = a;
                if (!b.constrain(1, 0, dbm::rawWeak(generator.uniform(0, 12)))) b = a;
            }
            const dbm::Relation expected = dbm_relation(a.getMatrix(), b.getMatrix(), dim);
            const bool included = dbm_isSubsetEq(a.getMatrix(), b.getMatrix(), dim);
            const Handle h = save(b);
            SCOPED_TRACE(testing::Message() << "dim " << dim << " round " << round);

            setExact(true);
            EXPECT_EQ(storage->relation(a, h), expected) << "cache hit";
            evict(h);
            EXPECT_EQ(storage->relation(a, h), expected) << "cache miss";
            EXPECT_EQ(storage->relation(a, h), expected) << "after the miss";

            setExact(false);
            const dbm::Relation inclusion = included ? dbm::Subset : dbm::Different;
            dbm::dbm_t loaded(dim);
            storage->load(loaded, h);
            EXPECT_EQ(storage->relation(a, h), inclusion) << "inclusion, cache hit";
            evict(h);
            EXPECT_EQ(storage->relation(a, h), inclusion) << "inclusion, cache miss";
        }
    }
}

// The store walks the zones of a discrete state again and again. Told of a walk over more zones
// than its cache had room for at first (fewer than 700 of this dimension), a storage widens the
// cache, so that once the zones are decoded again (relations settled from the encoded zone
// leave it as it is) the next walk finds nearly every zone unpacked. Full copies widen it less
// (they decode cheaply), so a few more of their zones miss. The relations stay exact either way.
TEST_P(ZoneStorageTypes, RepeatedWalksOverMoreZonesThanTheFirstCacheSizeFindZonesUnpacked)
{
    const cindex_t dim = 48;
    const int32_t zones = 700;
    std::vector<Handle> handles{save(box(dim, 0, 1))};
    const uint32_t firstCapacity = storage->zoneCache().capacity();
    for (int32_t upper = 2; upper <= zones; ++upper) handles.push_back(save(box(dim, 0, upper)));
    const int32_t probe = zones / 2;
    const dbm::dbm_t zone = box(dim, 0, probe);
    const auto walk = [&] {
        for (int32_t upper = 1; upper <= zones; ++upper) {
            const dbm::Relation expected = probe < upper   ? dbm::Subset
                                           : probe > upper ? dbm::Superset
                                                           : dbm::Equal;
            ASSERT_EQ(storage->relation(zone, handles[static_cast<size_t>(upper - 1)]), expected) << upper;
        }
    };
    walk();
    EXPECT_LT(storage->zoneCache().capacity(), static_cast<uint32_t>(zones)) << "too small for the walk at first";
    storage->noteWalk(zones);
    dbm::dbm_t loaded;
    for (const Handle h : handles) storage->load(loaded, h);
    const uint64_t misses = storage->zoneCache().missCount();
    walk();
    const bool graphs = GetParam() >= 2;
    EXPECT_LT(storage->zoneCache().missCount() - misses, static_cast<uint64_t>(zones / (graphs ? 100 : 10)));
    EXPECT_GT(storage->zoneCache().capacity(), static_cast<uint32_t>(zones));
    EXPECT_GT(storage->zoneCache().capacity(), firstCapacity);
}

TEST_P(ZoneStorageTypes, ConvexUnionAndHasZeroMatchTheZoneLibrary)
{
    storagetest::ZoneGenerator generator(99 + GetParam(), 10);
    for (int round = 0; round < 40; ++round) {
        const cindex_t dim = 2 + round % 5;
        const dbm::dbm_t a = generator.zone(dim);
        const dbm::dbm_t b = generator.zone(dim);
        dbm::dbm_t expected(a);
        expected.convexUnionRaw(b.getMatrix());
        const Handle h = save(b);
        for (bool cached : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (cached ? " cached" : " evicted"));
            if (!cached) evict(h);
            EXPECT_EQ(storage->hasZero(h), dbm_hasZero(b.getMatrix(), dim));
            dbm::dbm_t zone(a);
            storage->convexUnion(zone, h);
            EXPECT_TRUE(zone.equals(expected));
            EXPECT_TRUE(a.equals(dbm::dbm_t(a))) << "the shared original changed";
        }
    }
}

TEST_P(ZoneStorageTypes, ScratchGrowsOnTheFirstDecodeOfALargerZone)
{
    EXPECT_EQ(storage->scratchDimension(), DBMStorage::initialScratchDimension);
    storagetest::ZoneGenerator generator(5, 20);
    const dbm::dbm_t stored = generator.zone(15);
    const Handle h = save(stored);
    evict(h);
    dbm::dbm_t probe = box(15, 0, 1);
    storage->mergeIfExact(probe, h);
    EXPECT_EQ(storage->scratchDimension(), 17u);
    EXPECT_EQ(storage->relation(stored, h), dbm::Equal);
}

TEST_P(ZoneStorageTypes, ZonesWithoutADBMAreRefused)
{
    const dbm::dbm_t stored = box(3, 0, 1);
    const Handle h = save(stored);
    dbm::dbm_t empty(3);
    EXPECT_THROW(storage->save(empty, 0), Bug);
    EXPECT_THROW(storage->relation(empty, h), Bug);
    EXPECT_THROW(storage->mergeIfExact(empty, h), Bug);
    EXPECT_THROW(storage->convexUnion(empty, h), Bug);
    dbm::dbm_t other = box(4, 0, 1);
    EXPECT_THROW(storage->convexUnion(other, h), Bug);
}

// 40000 zones with shift 1 double the table at the 32768th; every handle stays valid, and
// releasing half of the records unlinks them through back links rewritten by the doubling.
TEST_P(ZoneStorageTypes, RecordsSurviveTableDoublingAndUnlinkAfterIt)
{
    Held<storage::ZoneStorage> shifted(storage::newZoneStorage(storagetest::newAllocator(), 1, GetParam()));
    auto& table = static_cast<DBMStorage&>(*shifted);
    std::vector<Handle> handles;
    for (int k = 0; k < 40000; ++k) {
        const dbm::dbm_t zone = box(3, k % 7, 10 + k);
        handles.push_back(shifted->save(zone, hashOf(zone)));
    }
    EXPECT_EQ(table.bucketCount(), 131072u);
    for (int k = 0; k < 40000; k += 2) shifted->release(handles[k]);
    EXPECT_EQ(table.recordCount(), 20000u);
    for (int k = 1; k < 40000; k += 2) {
        const dbm::dbm_t zone = box(3, k % 7, 10 + k);
        ASSERT_EQ(shifted->save(zone, hashOf(zone)), handles[k]) << "zone " << k;
    }
    EXPECT_EQ(table.recordCount(), 20000u);
    shifted->clear();
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_FALSE(table.isCached(handles[1]));
}

// ---- mergeIfExact ----------------------------------------------------------------------------

// The one-clock zone lower <= x <= upper, each bound weak or strict.
dbm::dbm_t interval(int32_t lower, bool lowerStrict, int32_t upper, bool upperStrict)
{
    dbm::dbm_t zone(2);
    zone.setInit();
    zone.constrain(1, 0, dbm::boundToRaw(upper, !upperStrict));
    zone.constrain(0, 1, dbm::boundToRaw(-lower, !lowerStrict));
    return zone;
}

struct MergeCase
{
    const char* name;
    dbm::dbm_t zone;
    dbm::dbm_t stored;
    bool merges;
    dbm::dbm_t result;  // when merges
};

std::vector<MergeCase> mergeCases()
{
    dbm::dbm_t lowerSquare = box(3, 0, 1);
    dbm::dbm_t upperSquare = box(3, 1, 2);
    return {
        {"TouchingIntervals", interval(0, false, 1, false), interval(1, false, 2, false), true,
         interval(0, false, 2, false)},
        {"SeparateIntervals", interval(0, false, 1, false), interval(2, false, 3, false), false,
         dbm::dbm_t(2)},
        {"CornerTouchingSquares", lowerSquare, upperSquare, false, dbm::dbm_t(3)},
        {"OpenNeighbourInterval", interval(0, false, 1, false), interval(1, true, 2, false), true,
         interval(0, false, 2, false)},
        {"OtherDimension", lowerSquare, interval(0, false, 1, false), false, dbm::dbm_t(3)},
    };
}

class MergeIfExact : public testing::TestWithParam<std::tuple<int, int>>
{};

TEST_P(MergeIfExact, MergesExactlyWhenTheUnionIsConvex)
{
    const MergeCase c = mergeCases()[std::get<1>(GetParam())];
    Held<DBMStorage> storage(static_cast<DBMStorage*>(
        storage::newZoneStorage(storagetest::newAllocator(), 0, std::get<0>(GetParam()))));
    const Handle h = storage->save(c.stored, hashOf(c.stored));
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "evicted");
        if (!cached) storage->dropCached(h);
        dbm::dbm_t zone(c.zone);
        EXPECT_EQ(storage->mergeIfExact(zone, h), c.merges);
        EXPECT_TRUE(zone.equals(c.merges ? c.result : c.zone));
        EXPECT_TRUE(c.zone.equals(mergeCases()[std::get<1>(GetParam())].zone))
            << "a sharer of the zone changed";
    }
}

std::string mergeName(const testing::TestParamInfo<std::tuple<int, int>>& info)
{
    return std::string(typeName(std::get<0>(info.param))) + "_" + mergeCases()[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeIfExact,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Range(0, 5)), mergeName);

// A merge result is the exact union: it holds both zones and nothing outside them. One-clock
// zones cut from one zone merge back; with more clocks the cheap shared-bound filter may
// refuse such a pair, but then the zone is left as it was.
TEST_P(ZoneStorageTypes, MergedZonesAreExactlyTheUnion)
{
    storagetest::ZoneGenerator generator(321 + GetParam(), 10);
    int merged = 0;
    for (int round = 0; round < 200; ++round) {
        const cindex_t dim = 2 + round % 4;
        const dbm::dbm_t whole = generator.zone(dim);
        dbm::dbm_t a = whole;
        dbm::dbm_t b = whole;
        const bool cut = round % 2 == 0;
        if (cut) {
            const cindex_t clock = 1 + static_cast<cindex_t>(generator.uniform(0, dim - 2));
            const int32_t c = generator.uniform(0, 10);
            if (!a.constrain(clock, 0, dbm::rawWeak(c)) || !b.constrain(0, clock, dbm::rawWeak(-c))) continue;
        } else {
            b = generator.zone(dim);
        }
        const Handle h = save(b);
        dbm::dbm_t zone(a);
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (storage->mergeIfExact(zone, h)) {
            ++merged;
            dbm::fed_t both(a);
            both.unionWith(dbm::fed_t(b));
            EXPECT_TRUE(dbm::fed_t(zone).isSubsetEq(both)) << "the merge added valuations";
            EXPECT_TRUE(a.isSubsetEq(zone));
            EXPECT_TRUE(b.isSubsetEq(zone));
            if (cut) {
                EXPECT_TRUE(zone.equals(whole));
            }
        } else {
            EXPECT_TRUE(zone.equals(a));
            EXPECT_FALSE(cut && dim == 2) << "two halves of one interval did not merge";
        }
    }
    EXPECT_GT(merged, 50);
}

// The merge decision against its definition, computed with the zone library's federations:
// the zones meet in every two-clock projection (touching counts), share a pair of opposite
// bounds somewhere (or have one clock), and the hull minus the zone lies in the stored zone.
bool mergeByDefinition(const dbm::dbm_t& a, const dbm::dbm_t& b)
{
    const cindex_t dim = a.getDimension();
    bool sharesFace = dim <= 2;
    for (cindex_t i = 1; i < dim; ++i)
        for (cindex_t j = 0; j < i; ++j) {
            for (const auto& [x, y] : {std::pair(a, b), std::pair(b, a)}) {
                const raw_t up = x(i, j);
                const raw_t down = y(j, i);
                if (up != dbm::rawInfinity && down != dbm::rawInfinity &&
                    int64_t{up} + down - (up & down & 1) <= 0)
                    return false;
            }
            sharesFace = sharesFace || (a(i, j) == b(i, j) && a(j, i) == b(j, i));
        }
    if (!sharesFace) return false;
    dbm::dbm_t hull(a);
    hull.convexUnionRaw(b.getMatrix());
    dbm::fed_t rest(hull);
    rest.subtractRaw(a.getMatrix());
    return rest.isSubsetEqRaw(b.getMatrix(), dim);
}

// Random pairs, many of them halves of one zone cut along a bound or a clock difference,
// touching, overlapping or apart: the storage merges exactly when the definition says so,
// from the cache and from the encoded zone.
TEST_P(ZoneStorageTypes, MergeDecisionFollowsItsDefinition)
{
    storagetest::ZoneGenerator generator(977 + GetParam(), 8);
    int merges = 0;
    for (int round = 0; round < 400; ++round) {
        const cindex_t dim = 2 + round % 5;
        const dbm::dbm_t whole = generator.zone(dim);
        dbm::dbm_t a = whole;
        dbm::dbm_t b = round % 4 == 3 ? generator.zone(dim) : whole;
        if (round % 4 != 3) {
            const cindex_t i = static_cast<cindex_t>(generator.uniform(0, dim - 1));
            const cindex_t j = (i + 1 + static_cast<cindex_t>(generator.uniform(0, dim - 2))) % dim;
            const int32_t c = generator.uniform(-4, 8);
            const int32_t overlap = generator.uniform(-1, 1);
            if (!a.constrain(i, j, dbm::rawWeak(c)) || !b.constrain(j, i, dbm::rawWeak(-(c + overlap))))
                continue;
        }
        const bool expected = mergeByDefinition(a, b);
        const Handle h = save(b);
        for (bool cached : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (cached ? " cached" : " evicted"));
            if (!cached) evict(h);
            dbm::dbm_t zone(a);
            ASSERT_EQ(storage->mergeIfExact(zone, h), expected);
            dbm::dbm_t hull(a);
            hull.convexUnionRaw(b.getMatrix());
            EXPECT_TRUE(zone.equals(expected ? hull : a));
        }
        merges += expected;
    }
    EXPECT_GT(merges, 60);
}

}  // namespace
