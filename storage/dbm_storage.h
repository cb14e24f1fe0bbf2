// The DBM storages: zones kept as encoded zones behind their header, with a cache of unpacked zones.
#ifndef QUORVA_STORAGE_DBM_STORAGE_H
#define QUORVA_STORAGE_DBM_STORAGE_H

#include "storage/zone_cache.h"
#include "storage/zone_storage.h"

#include <cstdint>
#include <vector>

namespace storage {

/// Keeps every distinct zone once as an encoded zone written in full without the diagonal
/// (16-bit values when allowed and every finite bound fits), with a 16-bit reference count.
/// The full DBMs of recently used zones wait in a ZoneCache, from which loads and relation
/// tests are answered without decoding; a scratch DBM serves every decode and only grows. The
/// cache widens for the longest walk of the store (noteWalk): the exact merge needs the full
/// DBM of each zone it visits, and without the cache would decode every one of them on every
/// walk.
class DBMStorage : public AbstractZoneStorage
{
public:
    /// Dimension of the scratch DBM at start.
    static constexpr cindex_t initialScratchDimension = 13;

    /// An empty storage on allocator; allow16 permits 16-bit values.
    DBMStorage(base::DataAllocator* allocator, bool shift, bool allow16);

    /// base::exactRelationKey with a non-null value sets the exact-relation flag from the bool
    /// it points to.
    void setProperty(const char* key, const void* value) override;
    cindex_t load(dbm::dbm_t& out, Handle handle) override;
    bool hasZero(Handle handle) override;
    Handle save(const dbm::dbm_t& zone, uint32_t hash) override;
    void release(Handle handle) override;
    void clear() override;
    /// Exact flag set: the exact relation; clear: Subset when the zone is included, else
    /// Different. Handle 0: Equal, or Subset with the flag clear.
    dbm::Relation relation(const dbm::dbm_t& zone, Handle handle) override;
    /// Merges only zones that meet in every two-clock projection, share a pair of opposite
    /// bounds in one of them (or have at most one clock), and whose convex union minus the
    /// zone lies in the stored zone.
    bool mergeIfExact(dbm::dbm_t& zone, Handle handle) override;
    bool isExactRelation() const override { return exact; }
    void convexUnion(dbm::dbm_t& zone, Handle handle) override;
    cindex_t dimension(Handle handle) const override;
    /// Widens the cache of unpacked zones for the walk, within the cache's growth.
    void noteWalk(uint32_t zones) override;

    /// Drops the stored zone's full DBM from the cache; its next use decodes it.
    void dropCached(Handle handle) { cache.forget(handle); }
    /// True when the stored zone's full DBM is in the cache.
    bool isCached(Handle handle) const { return cache.holds(handle); }
    /// The cache of unpacked zones, for its size and hit figures.
    const ZoneCache& zoneCache() const { return cache; }
    /// Dimension of the scratch DBM.
    cindex_t scratchDimension() const { return scratchDim; }

protected:
    /// Raises the count of the found record h (unless sticky), caches the zone and returns h.
    Handle reuse(Handle h, const raw_t* matrix, cindex_t dim);
    /// Links a new record whose encoded zone write(data, allocate, release, reserved words)
    /// writes, caches the zone and returns its handle.
    template <typename Write>
    Handle insertNew(const raw_t* matrix, cindex_t dim, uint32_t hash, Write write);
    /// True when the record h has the hash high half of hash.
    bool sameHashHalf(Handle h, uint32_t hash) const { return ((countWord(h) ^ hash) & 0xffff0000) == 0; }
    /// Raises Bug when zone holds no DBM.
    static void requireZone(const dbm::dbm_t& zone, const char* operation);

    /// An empty storage whose cache widens by growth.
    DBMStorage(base::DataAllocator* allocator, bool shift, bool allow16, ZoneCache::Growth growth);

    bool allow16;

private:
    /// The scratch DBM, grown to at least dim (to dim + 2).
    raw_t* scratchFor(cindex_t dim);
    /// The full DBM of a stored zone of dimension dim that is not cached: decoded into the
    /// scratch and cached.
    const raw_t* decodeAndCache(Handle h, cindex_t dim);

    bool exact = true;
    cindex_t scratchDim = initialScratchDimension;
    std::vector<raw_t> scratch;
    ZoneCache cache;
};

/// A DBMStorage that writes the minimal constraint graph of each zone instead of the full
/// matrix (the full copy when that is smaller). Decoding a graph closes the zone, so its cache
/// widens further than that of full copies.
class MinDBMStorage : public DBMStorage
{
public:
    /// An empty storage on allocator; allow16 permits 16-bit values.
    MinDBMStorage(base::DataAllocator* allocator, bool shift, bool allow16);

    Handle save(const dbm::dbm_t& zone, uint32_t hash) override;

private:
    std::vector<uint32_t> graph;  // minimal-graph bits of the zone being saved
};

}  // namespace storage

#endif
