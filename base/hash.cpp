/*
 * Hashes arrays of 32-bit words, 16-bit units and bytes by adding input into the three words of a
 * State, scrambling them with mix and returning c. All three entry points start from a State built
 * from the length and the seed. Byte and unit input is read little-endian, twelve bytes at a time
 * and then as a tail chosen by how much is left. The two rehash functions double the bucket arrays
 * of chained tables whose bucket is the low bits of the hash, sending each record to bucket i or
 * to i plus the old size.
 */
#include "base/hash.h"

namespace {
constexpr uint32_t goldenRatio = 0x9e3779b9;

// Three-word mixing state: a starts at the constant, b also takes the length and c takes the seed,
// so both the length and the seed enter the result.
struct State
{
    uint32_t a, b, c;

    // The static_cast keeps only the low 32 bits of n.
    State(size_t n, uint32_t seed) : a(goldenRatio), b(goldenRatio + static_cast<uint32_t>(n)), c(seed) {}

    // Each of the nine steps subtracts the other two words and folds in a shifted copy of one of
    // them; all arithmetic is unsigned, so it wraps mod 2^32.
    void mix()
    {
        a -= b;
        a -= c;
        a ^= c >> 13;
        b -= c;
        b -= a;
        b ^= a << 8;
        c -= a;
        c -= b;
        c ^= b >> 13;
        a -= b;
        a -= c;
        a ^= c >> 12;
        b -= c;
        b -= a;
        b ^= a << 16;
        c -= a;
        c -= b;
        c ^= b >> 5;
        a -= b;
        a -= c;
        a ^= c >> 3;
        b -= c;
        b -= a;
        b ^= a << 10;
        c -= a;
        c -= b;
        c ^= b >> 15;
    }

    // Adds a group of up to three words to a, b and c, then mixes.
    void mixGroup(const uint32_t* p, size_t count)
    {
        // count is 1 to 3 at every call; for 3 the fallthrough adds p[2], p[1] and p[0], while a
        // shorter group leaves the higher words unchanged.
        switch (count) {
        case 3:
            c += p[2];
            [[fallthrough]];
        case 2:
            b += p[1];
            [[fallthrough]];
        default:
            a += p[0];
        }
        mix();
    }
};

// Byte-wise little-endian reads: no alignment or aliasing assumptions on the data.
uint32_t byteAt(const uint8_t* p, size_t k) { return p[k]; }
// Little-endian: the bytes 01 02 03 04 read by wordAt give 0x04030201.
uint32_t halfAt(const uint8_t* p, size_t k) { return p[k] | (uint32_t{p[k + 1]} << 8); }
uint32_t wordAt(const uint8_t* p, size_t k) { return halfAt(p, k) | (halfAt(p, k + 2) << 16); }

// Takes twelve input bytes as three words into a, b and c and mixes once.
void addTwelveBytes(State& s, const uint8_t* p)
{
    s.a += wordAt(p, 0);
    s.b += wordAt(p, 4);
    s.c += wordAt(p, 8);
    s.mix();
}
}

uint32_t base_hashWords(const uint32_t* p, size_t n, uint32_t seed)
{
    State s(n, seed);
    // Nine words per round, mixed as three groups of three.
    for (; n >= 9; n -= 9, p += 9) {
        s.mixGroup(p, 3);
        s.mixGroup(p + 3, 3);
        s.mixGroup(p + 6, 3);
    }
    // The r < 9 words left form groups 0-2, 3-5, 6-8, mixed from the last to the first.
    if (n > 6) {
        // Example n = 7: word 6 is mixed alone, then words 3-5, then 0-2; with n = 0 nothing is
        // mixed and c is still the seed.
        s.mixGroup(p + 6, n - 6);
    }
    if (n > 3) {
        s.mixGroup(p + 3, n > 6 ? 3 : n - 3);
    }
    if (n > 0) {
        s.mixGroup(p, n > 3 ? 3 : n);
    }
    return s.c;
}

uint32_t base_hashHalfWords(const uint16_t* units, size_t n, uint32_t seed)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(units);
    State s(n, seed);
    // Six units fill twelve bytes; after the loop 0 to 5 units remain.
    for (; n > 5; n -= 6, p += 12) {
        addTwelveBytes(s, p);
    }
    // n = 0 returns c without a final mix; otherwise the remaining units are packed two per word
    // into a, b and c and mixed once.
    switch (n) {
    case 0:
        return s.c;
    case 1:
        s.a += halfAt(p, 0);
        break;
    case 2:
        s.a += wordAt(p, 0);
        break;
    case 3:
        s.a += wordAt(p, 0);
        s.b += halfAt(p, 4);
        break;
    case 4:
        s.a += wordAt(p, 0);
        s.b += wordAt(p, 4);
        break;
    default:
        s.a += wordAt(p, 0);
        s.b += wordAt(p, 4);
        s.c += halfAt(p, 8);
        break;
    }
    s.mix();
    return s.c;
}

uint32_t base_hashBytes(const void* data, size_t n, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    State s(n, seed);
    // After the loop 0 to 11 bytes remain.
    for (; n > 11; n -= 12, p += 12) {
        addTwelveBytes(s, p);
    }
    // Eleven bytes take an extra round: byte 10 goes into a and is mixed alone, then the first ten
    // bytes reach the default case as words 0 and 4 and half-word 8.
    if (n == 11) {
        s.a += byteAt(p, 10);
        s.mix();
    }
    switch (n) {
    case 0:
        return s.c;
    case 1:
        s.a += byteAt(p, 0);
        break;
    case 2:
        s.a += halfAt(p, 0);
        break;
    case 3:
        s.a += halfAt(p, 0);
        s.b += byteAt(p, 2);
        break;
    case 4:
        s.a += wordAt(p, 0);
        break;
    case 5:
        s.a += wordAt(p, 0);
        s.b += byteAt(p, 4);
        break;
    case 6:
        s.a += wordAt(p, 0);
        s.b += halfAt(p, 4);
        break;
    case 7:
        s.a += wordAt(p, 0);
        s.b += halfAt(p, 4);
        s.c += byteAt(p, 6);
        break;
    case 8:
        s.a += wordAt(p, 0);
        s.b += wordAt(p, 4);
        break;
    case 9:
        s.a += wordAt(p, 0);
        s.b += wordAt(p, 4);
        s.c += byteAt(p, 8);
        break;
    default:
        s.a += wordAt(p, 0);
        s.b += wordAt(p, 4);
        s.c += halfAt(p, 8);
        break;
    }
    s.mix();
    return s.c;
}

void base_rehashSingly(base_SinglyLinked*** buckets, uint32_t* mask)
{
    const uint32_t oldMask = *mask;
    // An entry of old bucket i has hash & oldMask == i, so splitBit alone picks its new bucket:
    // with mask 3, hash 13 sits in bucket 1 and moves to 1 + 4 = 5, which is 13 & 7.
    const uint32_t splitBit = oldMask + 1;
    base_SinglyLinked** oldTable = *buckets;
    // The () value-initialises the array, so every new bucket starts null; the size_t doubling
    // does not overflow for a mask of 2^31 - 1.
    base_SinglyLinked** newTable = new base_SinglyLinked*[2 * size_t{splitBit}]();
    for (uint32_t i = 0; i <= oldMask; ++i) {
        for (base_SinglyLinked* entry = oldTable[i]; entry != nullptr;) {
            // next is saved before the entry is pushed onto the head of its new chain, and that
            // push is what reverses the order.
            base_SinglyLinked* following = entry->next;
            base_SinglyLinked** slot = &newTable[i + (entry->hash & splitBit)];
            entry->next = *slot;
            *slot = entry;
            entry = following;
        }
    }
    delete[] oldTable;
    *buckets = newTable;
    *mask = 2 * oldMask + 1;
}

void base_rehashDoubly(base_DoublyLinked*** buckets, uint32_t* mask)
{
    const uint32_t oldMask = *mask;
    const uint32_t splitBit = oldMask + 1;
    base_DoublyLinked** oldTable = *buckets;
    base_DoublyLinked** newTable = new base_DoublyLinked*[2 * size_t{splitBit}]();
    for (uint32_t i = 0; i <= oldMask; ++i) {
        for (base_DoublyLinked* entry = oldTable[i]; entry != nullptr;) {
            base_DoublyLinked* following = entry->next;
            base_DoublyLinked** slot = &newTable[i + (entry->hash & splitBit)];
            entry->next = *slot;
            // The new head's back is the slot, and the former head now hangs from the entry's next
            // field.
            entry->back = slot;
            if (*slot != nullptr) {
                (*slot)->back = &entry->next;
            }
            *slot = entry;
            entry = following;
        }
    }
    delete[] oldTable;
    *buckets = newTable;
    *mask = 2 * oldMask + 1;
}
