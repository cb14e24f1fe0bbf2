// The key index of the state store: one slot per discrete part, naming its first entry.
#ifndef QUORVA_STORAGE_KEY_INDEX_H
#define QUORVA_STORAGE_KEY_INDEX_H

#include <cstdint>
#include <vector>

#include "base/intrusive_hash_table.h"

namespace storage {

/// An open-addressing (linear probing) table of elements, at most one per key, found by their
/// hash. A slot is one word: the element's address and 16 bits of its hash, so a probe passes
/// over the elements of other hashes without reading them. The home slot of a hash is given by
/// its top bits; the table doubles when three quarters of it are used.
class KeyIndex
{
public:
    using Element = IntrusiveHashTable::Element;
    static constexpr uint32_t notFound = UINT32_MAX;

    /// An empty index of 4096 slots.
    KeyIndex();

    /// The slot of the element with this hash for which isKey(element) holds, or notFound.
    template <typename Match>
    uint32_t find(uint32_t hash, const Match& isKey) const
    {
        const uint64_t tag = tagOf(hash);
        for (uint32_t s = home(hash);; s = (s + 1) & mask) {
            const uint64_t slot = slots[s];
            if (slot == 0) return notFound;
            if ((slot & ~addressMask) == tag && isKey(elementOf(slot))) return s;
        }
    }

    /// The element of an occupied slot.
    Element* at(uint32_t slot) const { return elementOf(slots[slot]); }
    /// Puts element, of the same hash as the slot's element, in its place.
    void replace(uint32_t slot, Element* element) { slots[slot] = encode(element); }
    /// Makes room for one more element, so that the next add cannot fail (std::bad_alloc).
    void reserveOne();
    /// Adds an element whose key has no slot. Call reserveOne first.
    void add(Element* element);
    /// Empties an occupied slot, moving later elements of the probe run back.
    void erase(uint32_t slot);
    /// Calls visit(slot) for every occupied slot.
    template <typename Visit>
    void forEachSlot(const Visit& visit) const
    {
        for (uint32_t s = 0; s <= mask; ++s)
            if (slots[s] != 0) visit(s);
    }
    /// Number of elements.
    uint32_t size() const { return count; }

private:
    static constexpr uint64_t addressMask = (uint64_t{1} << 48) - 1;
    static uint64_t tagOf(uint32_t hash) { return uint64_t{hash & 0xffff} << 48; }
    static Element* elementOf(uint64_t slot) { return reinterpret_cast<Element*>(slot & addressMask); }
    static uint64_t encode(Element* element);
    uint32_t home(uint32_t hash) const { return static_cast<uint32_t>(uint64_t{hash} >> shift); }
    void place(uint64_t slot, uint32_t hash);
    void grow();

    std::vector<uint64_t> slots;
    uint32_t mask;
    uint32_t shift;
    uint32_t count = 0;
};

}  // namespace storage

#endif
