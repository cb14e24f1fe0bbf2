// The cache of unpacked zones: the full DBMs of recently used stored zones, four per set.
#ifndef QUORVA_STORAGE_ZONE_CACHE_H
#define QUORVA_STORAGE_ZONE_CACHE_H

#include "dbm/constraints.h"
#include "storage/handle.h"

#include <cstdint>
#include <vector>

namespace storage {

/// An eight-way set-associative cache of closed DBMs of stored zones, least recently used out.
/// The set of a handle is chosen by a hash of it; each way holds at most one zone as a block
/// {handle, dimension, dimension^2 raw bounds}, reused when a new zone of the same dimension
/// replaces it; the block of a forgotten zone waits among a few spares for the next new zone,
/// so the blocks follow the zones held rather than the ways. The number of sets is chosen at
/// the first put, from that zone's dimension and a memory budget, so that the zones of one
/// discrete state (hundreds, in the thousands for liveness) stay unpacked while the store walks
/// and merges them. The storage then widens it (holdAtLeast) while it keeps more zones than the
/// cache holds comfortably: the store's merge and coverage walks visit the zones of a discrete
/// state over and over, and a cache smaller than that working set misses on every visit (least
/// recently used replacement of a cyclic walk), decoding each zone again each time. Handle 0 is
/// never cached.
class ZoneCache
{
public:
    static constexpr uint32_t ways = 8;
    /// Ways per zone that holdAtLeast provides: with a quarter of the ways full, a set
    /// overflows (and its zones miss on every walk) only for a few zones in ten thousand.
    static constexpr uint32_t slack = 4;
    /// Bounds of the number of sets, powers of two.
    static constexpr uint32_t minSets = 128;
    static constexpr uint32_t maxSets = 4096;
    /// Bytes of unpacked zones the cache may hold when full, as first sized.
    static constexpr size_t byteBudget = size_t{16} << 20;
    /// Bytes of the unpacked zones the cache may grow to hold through holdAtLeast, with a
    /// slack-th of its ways full.
    static constexpr size_t grownByteBudget = size_t{64} << 20;
    /// Blocks of forgotten zones kept for reuse.
    static constexpr size_t maxSpareBlocks = 64;

    ZoneCache() = default;
    ZoneCache(const ZoneCache&) = delete;
    ZoneCache& operator=(const ZoneCache&) = delete;
    ~ZoneCache();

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
        const uint32_t* block = blocks[way];
        dim = block[1];
        return reinterpret_cast<const raw_t*>(block + 2);
    }
    /// Puts a copy of the matrix of dimension dim into the cache as the handle's zone.
    void put(Handle handle, const raw_t* matrix, cindex_t dim);
    /// Drops the handle's zone when it is cached.
    void forget(Handle handle);
    /// Drops every zone.
    void clear();
    /// Widens the cache, keeping its zones, until it has slack ways per zone for zones zones
    /// or the zones it is sized for would take more than grownByteBudget. Nothing before the
    /// first put, which fixes the dimension the sizes are reckoned in.
    void holdAtLeast(uint32_t zones)
    {
        if (uint64_t{zones} * slack > capacity() && !tags.empty()) grow(uint64_t{zones} * slack);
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
    /// Bytes of the block of a zone of the first put's dimension.
    size_t zoneBytes() const { return (2 + size_t{zoneDim} * zoneDim) * sizeof(uint32_t); }
    /// Doubles the sets until there are wanted ways or the budget is reached, moving the
    /// cached zones into their new sets.
    void grow(uint64_t wanted);
    /// A block for a zone of dimension dim: a spare one, or a new one.
    uint32_t* blockFor(cindex_t dim);
    /// Keeps block for reuse, or frees it when enough are kept.
    void spare(uint32_t* block);
    /// The way a new zone of the handle's set takes: a free one, else the least recently used.
    uint32_t victimFor(Handle handle) const;

    std::vector<Handle> tags;       // handle per way, 0 when free
    std::vector<uint32_t> stamps;   // last use per way
    std::vector<uint32_t*> blocks;  // block per way, null when the way is free
    std::vector<uint32_t*> spares;  // blocks of forgotten zones, for the next puts
    cindex_t zoneDim = 0;           // dimension of the first put, in which sizes are reckoned
    uint32_t setShift = 32;
    uint32_t clock = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;
};

}  // namespace storage

#endif
