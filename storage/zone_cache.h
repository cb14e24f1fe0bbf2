// The cache of unpacked zones: the full DBMs of recently used stored zones, one per slot.
#ifndef QUORVA_STORAGE_ZONE_CACHE_H
#define QUORVA_STORAGE_ZONE_CACHE_H

#include "dbm/constraints.h"
#include "storage/handle.h"

#include <cstdint>

namespace storage {

/// A direct-mapped cache of closed DBMs of stored zones: the slot of a handle is
/// handle % slotCount, and a slot holds at most one zone, as a block {handle, dimension,
/// dimension^2 raw bounds}. A new zone replaces the slot's old one (reusing the block when
/// the dimension is the same). Handle 0 is never cached.
class ZoneCache
{
public:
    static constexpr uint32_t slotCount = 373;

    ZoneCache();
    ZoneCache(const ZoneCache&) = delete;
    ZoneCache& operator=(const ZoneCache&) = delete;
    ~ZoneCache();

    /// The cached matrix of handle and its dimension; null when the slot holds another zone.
    const raw_t* find(Handle handle, cindex_t& dim) const
    {
        const uint32_t* block = slots[handle % slotCount];
        if (block == nullptr || block[0] != handle) return nullptr;
        dim = block[1];
        return reinterpret_cast<const raw_t*>(block + 2);
    }
    /// Puts a copy of the matrix of dimension dim into the handle's slot.
    void put(Handle handle, const raw_t* matrix, cindex_t dim);
    /// Frees the handle's slot when it holds this handle.
    void forget(Handle handle);
    /// Frees every slot.
    void clear();
    /// True when the handle's zone is cached.
    bool holds(Handle handle) const
    {
        cindex_t dim = 0;
        return find(handle, dim) != nullptr;
    }

private:
    uint32_t* slots[slotCount];
};

}  // namespace storage

#endif
