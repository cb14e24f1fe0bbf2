// The cache of unpacked zones: sizing by dimension, hits and misses, least-recently-used
// replacement within a set, forgetting and clearing.
#include "storage/zone_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using storage::Handle;
using storage::ZoneCache;

// A matrix of dimension dim whose entries all hold value.
std::vector<raw_t> filled(cindex_t dim, raw_t value) { return std::vector<raw_t>(size_t{dim} * dim, value); }

TEST(ZoneCache, HoldsEveryZoneOfADiscreteStateAndCountsHitsAndMisses)
{
    ZoneCache cache;
    EXPECT_EQ(cache.capacity(), 0u);
    const cindex_t dim = 8;
    // More zones than the old direct-mapped cache had slots, as one discrete state of a
    // liveness search holds; the store tells the cache of its walk over them.
    const Handle count = 1700;
    cache.put(12, filled(dim, 1).data(), dim);
    cache.holdAtLeast(count);
    for (Handle h = 1; h <= count; ++h) cache.put(h * 12, filled(dim, static_cast<raw_t>(h)).data(), dim);
    EXPECT_GE(cache.capacity(), 4 * count);
    int held = 0;
    for (Handle h = 1; h <= count; ++h) {
        cindex_t found = 0;
        const raw_t* m = cache.find(h * 12, found);
        if (m == nullptr) continue;
        ++held;
        EXPECT_EQ(found, dim);
        EXPECT_EQ(m[dim * dim - 1], static_cast<raw_t>(h));
    }
    // Sets fill unevenly; a few zones may have lost their way to the set's others.
    EXPECT_GT(held, static_cast<int>(count) * 98 / 100);
    EXPECT_EQ(cache.hitCount(), static_cast<uint64_t>(held));
    EXPECT_EQ(cache.missCount(), count - static_cast<uint64_t>(held));
    cindex_t found = 0;
    EXPECT_EQ(cache.find(0, found), nullptr) << "handle 0 is never cached";
}

TEST(ZoneCache, LargeZonesGetFewerSetsWithinTheBudget)
{
    ZoneCache small;
    ZoneCache large;
    small.put(4, filled(4, 1).data(), 4);
    large.put(4, filled(200, 1).data(), 200);
    const auto bytes = [](const ZoneCache& cache, size_t dim) { return cache.capacity() * (2 + dim * dim) * 4; };
    EXPECT_LE(bytes(small, 4), ZoneCache::byteBudget);
    EXPECT_GT(2 * bytes(small, 4), ZoneCache::byteBudget) << "twice the sets would pass the budget";
    EXPECT_EQ(large.capacity(), ZoneCache::minSets * ZoneCache::ways) << "at least the fewest sets";
}

// Told of more zones than it has ways for, the cache widens and keeps what it held, so a walk
// over all of them finds nearly all; it stops at its growth's byte budget however many it is
// told of. Both growths: that of closing decoders and that of full copies.
TEST(ZoneCache, WidensForTheZonesItIsToldOfAndKeepsItsZones)
{
    for (const ZoneCache::Growth growth : {ZoneCache::closingGrowth, ZoneCache::copyGrowth}) {
        SCOPED_TRACE(testing::Message() << "slack " << growth.slack);
        ZoneCache cache(growth);
        cache.holdAtLeast(100000);
        EXPECT_EQ(cache.capacity(), 0u) << "no dimension to reckon in before the first put";
        const cindex_t dim = 40;
        cache.put(4, filled(dim, 4).data(), dim);
        const uint32_t first = cache.capacity();
        cache.holdAtLeast(first);
        EXPECT_GE(cache.capacity(), growth.slack * first);
        cindex_t found = 0;
        const raw_t* kept = cache.find(4, found);
        ASSERT_NE(kept, nullptr) << "a zone put before the widening";
        EXPECT_EQ(kept[dim * dim - 1], 4);

        const Handle count = 3 * first;
        for (Handle h = 1; h <= count; ++h) {
            cache.holdAtLeast(h);
            cache.put(h * 8, filled(dim, static_cast<raw_t>(h)).data(), dim);
        }
        EXPECT_GE(cache.capacity(), growth.slack * count);
        Handle held = 0;
        for (Handle h = 1; h <= count; ++h) {
            const raw_t* m = cache.find(h * 8, found);
            if (m == nullptr) continue;
            ++held;
            EXPECT_EQ(m[dim * dim - 1], static_cast<raw_t>(h));
        }
        // Sets fill unevenly; some zones may have lost their way before a widening, more
        // where the slack is smaller.
        EXPECT_GT(held, count * (growth.slack >= 4 ? 98 : 90) / 100);

        cache.holdAtLeast(0xffffffffu);
        const size_t zoneBytes = (2 + size_t{dim} * dim) * sizeof(uint32_t);
        EXPECT_LE(cache.capacity() * zoneBytes, growth.byteBudget) << "every way full";
        EXPECT_GT(2 * cache.capacity() * zoneBytes, growth.byteBudget) << "one more widening would pass it";
    }
}

TEST(ZoneCache, ReplacesTheLeastRecentlyUsedZoneOfAFullSet)
{
    ZoneCache cache;
    const cindex_t dim = 3;
    const std::vector<raw_t> m = filled(dim, 7);
    // Fill far beyond the capacity: the zones put last are all held, and one looked up
    // before every put survives the flood of its set.
    cache.put(4, m.data(), dim);
    const Handle flood = 4 * cache.capacity();
    cindex_t found = 0;
    for (Handle h = 8; h < 8 + 4 * flood; h += 4) {
        ASSERT_NE(cache.find(4, found), nullptr) << "the recently used zone was replaced at " << h;
        cache.put(h, m.data(), dim);
    }
    int held = 0;
    for (Handle h = 8; h < 8 + 4 * flood; h += 4) held += cache.holds(h);
    EXPECT_LE(held, static_cast<int>(cache.capacity()));
    EXPECT_GT(held, static_cast<int>(cache.capacity()) * 9 / 10);
    for (Handle h = 8 + 4 * flood - 4; h > 8 + 4 * flood - 4 * ZoneCache::ways; h -= 4)
        EXPECT_TRUE(cache.holds(h)) << h;
}

TEST(ZoneCache, ForgetClearAndOtherDimensions)
{
    ZoneCache cache;
    cache.put(12, filled(3, 5).data(), 3);
    cache.put(16, filled(3, 5).data(), 3);
    cache.forget(12);
    EXPECT_FALSE(cache.holds(12));
    EXPECT_TRUE(cache.holds(16));
    // A zone of another dimension than the first is not cached, and drops the handle's old zone.
    cache.put(12, filled(5, 9).data(), 5);
    EXPECT_FALSE(cache.holds(12));
    cache.put(12, filled(3, 5).data(), 3);
    cache.put(12, filled(5, 9).data(), 5);
    EXPECT_FALSE(cache.holds(12)) << "the zone of dimension 3 is no longer the handle's";
    // Putting a cached handle again overwrites its zone in place.
    cindex_t found = 0;
    cache.put(16, filled(3, 6).data(), 3);
    const raw_t* m = cache.find(16, found);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[8], 6);
    cache.clear();
    EXPECT_FALSE(cache.holds(12));
    EXPECT_FALSE(cache.holds(16));
    cache.put(20, filled(3, 1).data(), 3);
    EXPECT_TRUE(cache.holds(20));
}

}  // namespace
