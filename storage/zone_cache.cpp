// The cache of unpacked zones: slot blocks allocated per dimension and reused.
#include "storage/zone_cache.h"

#include "base/data_allocator.h"
#include "storage/word_copy.h"

namespace storage {

ZoneCache::ZoneCache()
{
    for (uint32_t*& slot : slots) slot = nullptr;
}

ZoneCache::~ZoneCache() { clear(); }

void ZoneCache::put(Handle handle, const raw_t* matrix, cindex_t dim)
{
    uint32_t*& block = slots[handle % slotCount];
    if (block != nullptr && block[1] != dim) {
        base_deleteWords(block);
        block = nullptr;
    }
    if (block == nullptr) block = base_newWords(2 + size_t{dim} * dim);
    block[0] = handle;
    block[1] = dim;
    copyValues(block + 2, reinterpret_cast<const uint32_t*>(matrix), dim * dim);
}

void ZoneCache::forget(Handle handle)
{
    uint32_t*& block = slots[handle % slotCount];
    if (block != nullptr && block[0] == handle) {
        base_deleteWords(block);
        block = nullptr;
    }
}

void ZoneCache::clear()
{
    for (uint32_t*& block : slots) {
        base_deleteWords(block);
        block = nullptr;
    }
}

}  // namespace storage
