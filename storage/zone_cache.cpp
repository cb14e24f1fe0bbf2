// The cache of unpacked zones: set sizing, replacement and block reuse.
#include "storage/zone_cache.h"

#include "base/data_allocator.h"
#include "storage/word_copy.h"

namespace storage {

ZoneCache::~ZoneCache()
{
    for (uint32_t* block : blocks) base_deleteWords(block);
}

void ZoneCache::allocateSets(cindex_t dim)
{
    const size_t zoneBytes = (2 + size_t{dim} * dim) * sizeof(uint32_t);
    uint32_t sets = maxSets;
    while (sets > minSets && size_t{sets} * ways * zoneBytes > byteBudget) sets /= 2;
    uint32_t bits = 0;
    while ((1u << bits) < sets) ++bits;
    setShift = 32 - bits;
    tags.assign(size_t{sets} * ways, 0);
    stamps.assign(size_t{sets} * ways, 0);
    blocks.assign(size_t{sets} * ways, nullptr);
}

uint32_t ZoneCache::victimFor(Handle handle) const
{
    const uint32_t first = setOf(handle) * ways;
    uint32_t victim = first;
    for (uint32_t w = first; w < first + ways; ++w) {
        if (tags[w] == 0) return w;
        // Wrapping differences keep the order right across an overflow of the clock.
        if (clock - stamps[w] > clock - stamps[victim]) victim = w;
    }
    return victim;
}

void ZoneCache::put(Handle handle, const raw_t* matrix, cindex_t dim)
{
    if (handle == 0) return;
    if (tags.empty()) allocateSets(dim);
    uint32_t way = wayOf(handle);
    if (way == noWay) way = victimFor(handle);
    uint32_t*& block = blocks[way];
    if (block != nullptr && block[1] != dim) {
        base_deleteWords(block);
        block = nullptr;
    }
    if (block == nullptr) block = base_newWords(2 + size_t{dim} * dim);
    tags[way] = handle;
    stamps[way] = ++clock;
    block[0] = handle;
    block[1] = dim;
    copyValues(block + 2, reinterpret_cast<const uint32_t*>(matrix), dim * dim);
}

void ZoneCache::forget(Handle handle)
{
    const uint32_t way = wayOf(handle);
    if (way != noWay) tags[way] = 0;
}

void ZoneCache::clear()
{
    for (uint32_t*& block : blocks) {
        base_deleteWords(block);
        block = nullptr;
    }
    tags.assign(tags.size(), 0);
}

}  // namespace storage
