// The cache of unpacked zones: set sizing, replacement and block reuse.
#include "storage/zone_cache.h"

#include "base/data_allocator.h"
#include "storage/word_copy.h"

namespace storage {

ZoneCache::~ZoneCache() { clear(); }

void ZoneCache::allocateSets(cindex_t dim)
{
    zoneDim = dim;
    uint32_t sets = maxSets;
    while (sets > minSets && size_t{sets} * ways * zoneBytes() > byteBudget) sets /= 2;
    uint32_t bits = 0;
    while ((1u << bits) < sets) ++bits;
    spares.reserve(maxSpareBlocks);
    tags.assign(size_t{sets} * ways, 0);
    stamps.assign(size_t{sets} * ways, 0);
    blocks.assign(size_t{sets} * ways, nullptr);
    setShift = 32 - bits;
}

void ZoneCache::grow(uint64_t wanted)
{
    const uint32_t oldBits = 32 - setShift;
    uint32_t bits = oldBits;
    while ((uint64_t{1} << bits) * ways < wanted && bits < 30 &&
           (size_t{2} << bits) * ways / slack * zoneBytes() <= grownByteBudget)
        ++bits;
    if (bits == oldBits) return;
    const size_t wayCount = (size_t{1} << bits) * ways;
    // Made at the new size and swapped in, these then hold the old arrays.
    std::vector<Handle> oldTags(wayCount, 0);
    std::vector<uint32_t> oldStamps(wayCount, 0);
    std::vector<uint32_t*> oldBlocks(wayCount, nullptr);
    tags.swap(oldTags);
    stamps.swap(oldStamps);
    blocks.swap(oldBlocks);
    setShift = 32 - bits;
    // Each old set splits into sets of its own (the set is the top bits of the hash), so every
    // zone finds a free way; it keeps its last-use stamp.
    for (size_t w = 0; w < oldTags.size(); ++w) {
        if (oldTags[w] == 0) {
            spare(oldBlocks[w]);
            continue;
        }
        const uint32_t way = victimFor(oldTags[w]);
        tags[way] = oldTags[w];
        stamps[way] = oldStamps[w];
        blocks[way] = oldBlocks[w];
    }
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

uint32_t* ZoneCache::blockFor(cindex_t dim)
{
    if (!spares.empty() && spares.back()[1] == dim) {
        uint32_t* block = spares.back();
        spares.pop_back();
        return block;
    }
    return base_newWords(2 + size_t{dim} * dim);
}

void ZoneCache::spare(uint32_t* block)
{
    if (block == nullptr) return;
    if (spares.size() < maxSpareBlocks && block[1] == zoneDim) {
        spares.push_back(block);
    } else {
        base_deleteWords(block);
    }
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
    if (block == nullptr) block = blockFor(dim);
    tags[way] = handle;
    stamps[way] = ++clock;
    block[0] = handle;
    block[1] = dim;
    copyValues(block + 2, reinterpret_cast<const uint32_t*>(matrix), dim * dim);
}

void ZoneCache::forget(Handle handle)
{
    const uint32_t way = wayOf(handle);
    if (way == noWay) return;
    tags[way] = 0;
    spare(blocks[way]);
    blocks[way] = nullptr;
}

void ZoneCache::clear()
{
    for (uint32_t*& block : blocks) {
        base_deleteWords(block);
        block = nullptr;
    }
    for (uint32_t* block : spares) base_deleteWords(block);
    spares.clear();
    tags.assign(tags.size(), 0);
}

}  // namespace storage
