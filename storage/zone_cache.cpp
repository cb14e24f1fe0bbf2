// The cache of unpacked zones: set sizing, widening and replacement.
#include "storage/zone_cache.h"

#include "storage/word_copy.h"

#include <new>

namespace storage {

void ZoneCache::makeWays(uint32_t bits)
{
    const size_t wayCount = (size_t{1} << bits) * ways;
    // The slab is not value-initialised: its pages are touched only as ways fill.
    slab.reset(new raw_t[wayCount * zoneWords()]);
    tags.assign(wayCount, 0);
    stamps.assign(wayCount, 0);
    setShift = 32 - bits;
}

void ZoneCache::allocateSets(cindex_t dim)
{
    zoneDim = dim;
    uint32_t sets = maxSets;
    while (sets > minSets && size_t{sets} * ways * wayBytes() > byteBudget) sets /= 2;
    uint32_t bits = 0;
    while ((1u << bits) < sets) ++bits;
    makeWays(bits);
}

void ZoneCache::grow(uint64_t wanted)
{
    const uint32_t oldBits = 32 - setShift;
    uint32_t bits = oldBits;
    while ((uint64_t{1} << bits) * ways < wanted && bits < 30 &&
           (size_t{2} << bits) * ways * wayBytes() <= growth.byteBudget)
        ++bits;
    if (bits == oldBits) return;
    std::vector<Handle> oldTags = std::move(tags);
    std::vector<uint32_t> oldStamps = std::move(stamps);
    std::unique_ptr<raw_t[]> oldSlab = std::move(slab);
    try {
        makeWays(bits);
    } catch (const std::bad_alloc&) {
        // Only a cache: without the memory for more ways it keeps the ones it has.
        tags = std::move(oldTags);
        stamps = std::move(oldStamps);
        slab = std::move(oldSlab);
        setShift = 32 - oldBits;
        return;
    }
    // Each old set splits into sets of its own (the set is the top bits of the hash), so every
    // zone finds a free way; it keeps its last-use stamp.
    const size_t words = zoneWords();
    for (size_t w = 0; w < oldTags.size(); ++w) {
        if (oldTags[w] == 0) continue;
        const uint32_t way = victimFor(oldTags[w]);
        tags[way] = oldTags[w];
        stamps[way] = oldStamps[w];
        copyValues(reinterpret_cast<uint32_t*>(slotOf(way)),
                   reinterpret_cast<const uint32_t*>(oldSlab.get() + w * words), static_cast<uint32_t>(words));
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

void ZoneCache::put(Handle handle, const raw_t* matrix, cindex_t dim)
{
    if (handle == 0) return;
    if (tags.empty()) allocateSets(dim);
    uint32_t way = wayOf(handle);
    if (dim != zoneDim) {
        if (way != noWay) tags[way] = 0;
        return;
    }
    if (way == noWay) way = victimFor(handle);
    tags[way] = handle;
    stamps[way] = ++clock;
    copyValues(reinterpret_cast<uint32_t*>(slotOf(way)), reinterpret_cast<const uint32_t*>(matrix), dim * dim);
}

void ZoneCache::forget(Handle handle)
{
    const uint32_t way = wayOf(handle);
    if (way != noWay) tags[way] = 0;
}

void ZoneCache::clear() { tags.assign(tags.size(), 0); }

}  // namespace storage
