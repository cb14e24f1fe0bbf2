#include "storage/key_index.h"

#include <new>

#include "runtime/exceptions.h"

namespace storage {

namespace {
constexpr uint32_t initialBits = 12;
}

KeyIndex::KeyIndex() : slots(size_t{1} << initialBits, 0), mask((1u << initialBits) - 1), shift(32 - initialBits) {}

uint64_t KeyIndex::encode(Element* element)
{
    const auto address = reinterpret_cast<uintptr_t>(element);
    // User-space addresses of this platform fit in 48 bits; a wider one would lose its top.
    if ((address & ~addressMask) != 0 || address == 0) throw Bug("KeyIndex: element address out of range");
    return tagOf(element->hash) | address;
}

void KeyIndex::place(uint64_t slot, uint32_t hash)
{
    uint32_t s = home(hash);
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = slot;
}

void KeyIndex::reserveOne()
{
    if (uint64_t{count + 1} * 4 > uint64_t{mask + 1} * 3) grow();
}

void KeyIndex::add(Element* element)
{
    place(encode(element), element->hash);
    ++count;
}

void KeyIndex::erase(uint32_t slot)
{
    // Backward shift: an element later in the run moves into the hole when its home is not
    // between the hole and itself, so every element stays reachable from its home.
    uint32_t hole = slot;
    for (uint32_t s = (slot + 1) & mask; slots[s] != 0; s = (s + 1) & mask) {
        const uint32_t from = home(elementOf(slots[s])->hash);
        if (((s - from) & mask) >= ((s - hole) & mask)) {
            slots[hole] = slots[s];
            hole = s;
        }
    }
    slots[hole] = 0;
    --count;
}

void KeyIndex::grow()
{
    if (shift == 1) throw std::bad_alloc();
    std::vector<uint64_t> old(2 * (size_t{mask} + 1), 0);
    old.swap(slots);
    mask = 2 * mask + 1;
    --shift;
    for (const uint64_t slot : old)
        if (slot != 0) place(slot, elementOf(slot)->hash);
}

}  // namespace storage
