// The masked operations of every integer-vector storage, built on save, load and equal.
#include "storage/discrete_storage.h"

#include <algorithm>
#include <vector>

namespace storage {

namespace {

bool selected(const uint32_t* mask, uint32_t position)
{
    // Bit i of word w selects position 32w + i, so position 37 reads bit 5 of mask[1].
    return (mask[position >> 5] >> (position & 31)) & 1;
}

// The values of the selected positions below n, in position order.
std::vector<int32_t> gatherSelected(const int32_t* values, uint32_t n, const uint32_t* mask,
                                    uint32_t maskWords)
{
    std::vector<int32_t> chosen;
    // Positions past the mask words count as unselected, and the 64-bit product keeps maskWords *
    // 32 from wrapping: n = 100 with 2 mask words stops at 64.
    const uint32_t limit = std::min<uint64_t>(n, uint64_t{maskWords} * 32);
    for (uint32_t i = 0; i < limit; ++i)
        if (selected(mask, i)) chosen.push_back(values[i]);
    return chosen;
}

}  // namespace

uint32_t DiscreteStorage::loadMasked(int32_t* out, uint32_t n, Handle handle, const uint32_t* mask) const
{
    // A buffer sized by count receives the stored values in order.
    std::vector<int32_t> stored(count(handle));
    load(stored.data(), handle);
    size_t next = 0;
    // Selected positions take the stored values in turn, and 0 goes to unselected positions or
    // once the values run out; mask must cover every position below n, since no word count bounds
    // the reads.
    for (uint32_t i = 0; i < n; ++i) out[i] = selected(mask, i) && next < stored.size() ? stored[next++] : 0;
    return static_cast<uint32_t>(stored.size());
}

Handle DiscreteStorage::saveMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                                   uint32_t maskWords, uint32_t hash)
{
    const std::vector<int32_t> chosen = gatherSelected(values, n, mask, maskWords);
    return save(chosen.data(), static_cast<uint32_t>(chosen.size()), hash);
}

bool DiscreteStorage::equalMasked(const int32_t* values, uint32_t n, Handle handle, const uint32_t* mask,
                                  uint32_t maskWords) const
{
    // Gathering exactly as saveMasked does makes equal compare the very vector saveMasked would
    // store.
    const std::vector<int32_t> chosen = gatherSelected(values, n, mask, maskWords);
    return equal(chosen.data(), static_cast<uint32_t>(chosen.size()), handle);
}

}  // namespace storage
