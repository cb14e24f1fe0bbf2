// The cache of unpacked zones: the full DBMs of recently used stored zones, four per set.
#ifndef QUORVA_STORAGE_ZONE_CACHE_H
#define QUORVA_STORAGE_ZONE_CACHE_H

#include "dbm/constraints.h"
#include "storage/handle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace storage {

/// An eight-way set-associative cache of closed DBMs of stored zones, least recently used out.
/// The set of a handle is chosen by a hash of it. The zones are of the dimension of the first
/// put (a store's zones share one); each way owns one matrix slot of a single slab, so a put
/// copies into place and allocates nothing. A zone of another dimension is not cached. The
/// number of sets is chosen at the first put, from its dimension and a small memory budget. The
/// storage widens it (holdAtLeast) for the longest walk seen, as far as its Growth allows: the
/// store's merge and coverage walks visit the zones of a discrete state over and over, and a
/// cache smaller than that working set misses on every visit (least recently used replacement
/// of a cyclic walk), decoding each zone again each time. A search whose walks are short keeps
/// the small cache: every way fills in time, so the cache's memory is its ways times the matrix
/// size. Handle 0 is never cached.
class ZoneCache
{
public:
    static constexpr uint32_t ways = 8;
    /// Bounds of the number of sets, powers of two.
    static constexpr uint32_t minSets = 16;
    static constexpr uint32_t maxSets = 4096;
    /// Bytes of unpacked zones the cache may hold when full, as first sized.
    static constexpr size_t byteBudget = size_t{256} << 10;

    /// How far holdAtLeast widens: ways per zone of the walk, and the bytes of unpacked zones
    /// the cache may then hold when full.
    struct Growth
    {
        uint32_t slack;
        size_t byteBudget;
    };
    /// For zones whose decoding closes them (minimal graphs): with the walk's zones in a quarter
    /// of the ways, a set overflows (and its zones miss on every walk) only for a few zones in
    /// ten thousand.
    static constexpr Growth closingGrowth{4, size_t{64} << 20};
    /// For full copies, which decode by widening their values and are related in place: half
    /// the ways and a quarter of the memory. Some visits of a long walk then decode again (a
    /// quarter of them in the largest searches measured), a cost the cheap decoding of a copy
    /// bears better than the memory would.
    static constexpr Growth copyGrowth{2, size_t{16} << 20};

    explicit ZoneCache(Growth growth = closingGrowth) : growth(growth) {}
    ZoneCache(const ZoneCache&) = delete;
    ZoneCache& operator=(const ZoneCache&) = delete;

    /// The cached matrix of handle and its dimension; null when it is not cached.
    const raw_t* find(Handle handle, cindex_t& dim)
    {
        const uint32_t way = wayOf(handle);
        if (way == noWay) {
            ++misses;
            return nullptr;
        }
        ++hits;
        stamps[way] = ++clock;
        dim = zoneDim;
        return slotOf(way);
    }
    /// Puts a copy of the matrix of dimension dim into the cache as the handle's zone; when
    /// dim is not the dimension of the first put, only drops the handle's zone.
    void put(Handle handle, const raw_t* matrix, cindex_t dim);
    /// Drops the handle's zone when it is cached.
    void forget(Handle handle);
    /// Drops every zone.
    void clear();
    /// Widens the cache, keeping its zones, until it has the growth's slack ways per zone for
    /// zones zones or its ways, full, would take more than the growth's byte budget. Nothing
    /// before the first put, which fixes the dimension the sizes are reckoned in.
    void holdAtLeast(uint32_t zones)
    {
        const uint64_t wanted = uint64_t{zones} * growth.slack;
        if (wanted > capacity() && !tags.empty()) grow(wanted);
    }
    /// True when the handle's zone is cached (counts neither hit nor miss).
    bool holds(Handle handle) const { return wayOf(handle) != noWay; }

    /// Number of zones the cache can hold (0 before the first put).
    uint32_t capacity() const { return static_cast<uint32_t>(tags.size()); }
    /// Lookups by find that found their zone, and that did not.
    uint64_t hitCount() const { return hits; }
    uint64_t missCount() const { return misses; }

private:
    static constexpr uint32_t noWay = 0xffffffff;

    // Handles of equal-sized records form arithmetic progressions, which a single multiplication
    // can fold onto few sets; the full 32-bit finaliser of MurmurHash3 spreads them.
    uint32_t setOf(Handle handle) const
    {
        uint32_t h = handle;
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        return h >> setShift;
    }
    /// Index of the way holding handle, or noWay.
    uint32_t wayOf(Handle handle) const
    {
        if (tags.empty() || handle == 0) return noWay;
        const uint32_t first = setOf(handle) * ways;
        for (uint32_t w = first; w < first + ways; ++w)
            if (tags[w] == handle) return w;
        return noWay;
    }
    /// Sizes the sets for zones of dimension dim.
    void allocateSets(cindex_t dim);
    /// Words of the matrix of a zone of the first put's dimension.
    size_t zoneWords() const { return size_t{zoneDim} * zoneDim; }
    /// Bytes a way takes when full.
    size_t wayBytes() const { return zoneWords() * sizeof(raw_t) + sizeof(Handle) + sizeof(uint32_t); }
    raw_t* slotOf(uint32_t way) const { return slab.get() + way * zoneWords(); }
    /// Makes the ways of 2^bits sets, all free.
    void makeWays(uint32_t bits);
    /// Doubles the sets until there are wanted ways or the budget is reached, moving the
    /// cached zones into their new sets.
    void grow(uint64_t wanted);
    /// The way a new zone of the handle's set takes: a free one, else the least recently used.
    uint32_t victimFor(Handle handle) const;

    Growth growth;
    std::vector<Handle> tags;       // handle per way, 0 when free
    std::vector<uint32_t> stamps;   // last use per way
    std::unique_ptr<raw_t[]> slab;  // matrix slot per way, left unset until used
    cindex_t zoneDim = 0;           // dimension of the first put, the one cached
    uint32_t setShift = 32;
    uint32_t clock = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;
};

}  // namespace storage

#endif
