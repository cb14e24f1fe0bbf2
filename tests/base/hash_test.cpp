/*
 * Checks the word, byte and halfword hashes against a mixing function written out in the test: a
 * state {a, b, c} starting at golden, golden plus the length and the seed, with c as the result
 * after the last mix. referenceWordHash predicts base_hashWords for any length by regrouping the
 * words, while the short-input, byte and halfword cases build their expected states by hand from
 * little-endian words. The rehash tests build bucket chains for a small table, double it with
 * base_rehashSingly and base_rehashDoubly, and check that every entry lands in the bucket its hash
 * selects under the new mask, with back links intact.
 */
#include "base/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Start value of a and of b in every expected state here.
constexpr uint32_t golden = 0x9e3779b9;

struct Abc
{
    uint32_t a, b, c;
};

// Three rounds of three steps each; each step subtracts the other two words from one and xors in a
// shifted copy of another.
void mix(Abc& s)
{
    uint32_t& a = s.a;
    uint32_t& b = s.b;
    uint32_t& c = s.c;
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

// Oracle: lists the groups of up to three words in mixing order, then mixes them in turn.
uint32_t referenceWordHash(const std::vector<uint32_t>& words, uint32_t seed)
{
    const size_t n = words.size();
    std::vector<std::vector<uint32_t>> groups;
    size_t i = 0;
    // Whole nine-word blocks are mixed as three groups of three in order; n - i >= 9 stops before
    // a partial block.
    for (; n - i >= 9; i += 9) {
        for (size_t g = 0; g < 9; g += 3) {
            groups.emplace_back(words.begin() + i + g, words.begin() + i + g + 3);
        }
    }
    std::vector<std::vector<uint32_t>> tail;
    for (size_t g = i; g < n; g += 3) {
        tail.emplace_back(words.begin() + g, words.begin() + std::min(g + 3, n));
    }
    // Tail groups are mixed last group first: for n = 13 the order is words 0-2, 3-5, 6-8, then
    // 12, then 9-11.
    groups.insert(groups.end(), tail.rbegin(), tail.rend());

    // b includes the length and c starts at the seed; with no words there is no mix and the seed
    // comes back.
    Abc s{golden, golden + static_cast<uint32_t>(n), seed};
    for (const auto& group : groups) {
        uint32_t* targets[3] = {&s.a, &s.b, &s.c};
        // A group shorter than three adds only to its first words, so a single word changes only
        // a.
        for (size_t k = 0; k < group.size(); ++k) {
            *targets[k] += group[k];
        }
        mix(s);
    }
    return s.c;
}

std::vector<uint32_t> someWords(size_t n)
{
    std::vector<uint32_t> words(n);
    for (size_t i = 0; i < n; ++i) {
        // Distinct, varied words for every position, so misplaced groups change the hash.
        words[i] = 0x12345678u * static_cast<uint32_t>(i + 1) ^ 0xa5a5a5a5u;
    }
    return words;
}

TEST(HashWords, ShortInputs)
{
    const uint32_t seed = 0xfeedbeef;
    const uint32_t w[3] = {11, 22, 33};
    EXPECT_EQ(base_hashWords(w, 0, seed), seed);

    Abc one{golden + 11, golden + 1, seed};
    mix(one);
    // One word: it goes into a, and b carries the length 1.
    EXPECT_EQ(base_hashWords(w, 1, seed), one.c);

    Abc two{golden + 11, golden + 2 + 22, seed};
    mix(two);
    EXPECT_EQ(base_hashWords(w, 2, seed), two.c);

    Abc three{golden + 11, golden + 3 + 22, seed + 33};
    mix(three);
    // Three words: the third goes into c on top of the seed.
    EXPECT_EQ(base_hashWords(w, 3, seed), three.c);
}

TEST(HashWords, AgreesWithGroupOracleForEveryLength)
{
    // Lengths around the nine-word blocks: tails mixed last group first.
    for (size_t n = 0; n <= 30; ++n) {
        const auto words = someWords(n);
        EXPECT_EQ(base_hashWords(words.data(), n, 0), referenceWordHash(words, 0)) << "n=" << n;
        EXPECT_EQ(base_hashWords(words.data(), n, 77), referenceWordHash(words, 77)) << "n=" << n;
    }
}

TEST(HashWords, SignedOverloadAndChaining)
{
    const int32_t signedWords[2] = {-1, 5};
    const uint32_t unsignedWords[2] = {0xffffffffu, 5};
    EXPECT_EQ(base_hashWords(signedWords, 2, 3), base_hashWords(unsignedWords, 2, 3));
    // Feeding the first hash as the seed of the next does not equal hashing both words at once,
    // since b starts from the full length.
    const uint32_t chained = base_hashWords(unsignedWords + 1, 1, base_hashWords(unsignedWords, 1, 0));
    EXPECT_NE(chained, base_hashWords(unsignedWords, 2, 0));
}

// Oracle of the byte hashes for the cases below, from little-endian words of the data.
uint32_t le(const uint8_t* p, size_t bytes)
{
    // Builds from the last byte down, so p[0] ends up lowest.
    uint32_t v = 0;
    for (size_t k = bytes; k > 0; --k) {
        v = (v << 8) | p[k - 1];
    }
    return v;
}

TEST(HashBytes, TwelveByteBlocksAndTails)
{
    uint8_t data[24];
    for (size_t i = 0; i < sizeof(data); ++i) {
        data[i] = static_cast<uint8_t>(0x31 * i + 7);
    }
    // 12 bytes: one pass and no final mix.
    Abc twelve{golden + le(data, 4), golden + 12 + le(data + 4, 4), 9 + le(data + 8, 4)};
    mix(twelve);
    EXPECT_EQ(base_hashBytes(data, 12, 9), twelve.c);

    // 3 bytes: a halfword into a and a byte into b.
    Abc three{golden + le(data, 2), golden + 3 + data[2], 9};
    mix(three);
    EXPECT_EQ(base_hashBytes(data, 3, 9), three.c);

    // 11 bytes: byte 10 is mixed in on its own first.
    Abc eleven{golden + data[10], golden + 11, 9};
    mix(eleven);
    // The second mix takes bytes 0-3 into a, 4-7 into b and the halfword of bytes 8-9 into c.
    eleven.a += le(data, 4);
    eleven.b += le(data + 4, 4);
    eleven.c += le(data + 8, 2);
    mix(eleven);
    EXPECT_EQ(base_hashBytes(data, 11, 9), eleven.c);

    // Zero bytes return the seed unmixed.
    EXPECT_EQ(base_hashBytes(data, 0, 9), 9u);
}

TEST(HashHalfWords, TailOfFiveUnits)
{
    const uint16_t units[5] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    // Units pair up low unit first: 0x1111 and 0x2222 into a, 0x3333 and 0x4444 into b, the fifth
    // unit into c.
    Abc s{golden + 0x22221111u, golden + 5 + 0x44443333u, 1 + 0x5555u};
    mix(s);
    EXPECT_EQ(base_hashHalfWords(units, 5, 1), s.c);
    EXPECT_EQ(base_hashHalfWords(units, 0, 1), 1u);
}

TEST(HashBytes, ResultDoesNotDependOnAlignment)
{
    alignas(8) uint8_t aligned[40];
    alignas(8) uint8_t shifted[41];
    for (size_t i = 0; i < sizeof(aligned); ++i) {
        aligned[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    std::memcpy(shifted + 1, aligned, sizeof(aligned));
    // The same bytes at an offset of one give the same hash for every length from 0 to 40, and
    // likewise for 0 to 20 halfwords.
    for (size_t n = 0; n <= sizeof(aligned); ++n) {
        EXPECT_EQ(base_hashBytes(aligned, n, 5), base_hashBytes(shifted + 1, n, 5)) << "n=" << n;
    }
    uint16_t units[20], shiftedUnits[21];
    std::memcpy(units, aligned, sizeof(units));
    std::memcpy(shiftedUnits + 1, aligned, sizeof(units));
    for (size_t n = 0; n <= 20; ++n) {
        EXPECT_EQ(base_hashHalfWords(units, n, 5), base_hashHalfWords(shiftedUnits + 1, n, 5)) << "n=" << n;
    }
}

class Rehash : public ::testing::Test
{
protected:
    // With mask 3 these share buckets (0, 4, 12 in bucket 0; 1, 5, 13 in bucket 1; 6, 2, 10 in
    // bucket 2; 7 in bucket 3) and split on bit 2 once the mask is 7, so 4 and 12 move to bucket
    // 4.
    static constexpr uint32_t hashes[] = {0, 1, 4, 5, 6, 12, 13, 2, 10, 7};
    static constexpr size_t count = sizeof(hashes) / sizeof(hashes[0]);
};

TEST_F(Rehash, SinglyLinkedSplitsByTheNextBitAndReversesChains)
{
    std::vector<base_SinglyLinked> entries(count);
    uint32_t mask = 3;
    // The trailing () zero-initialises the bucket array, so every chain starts null.
    auto** buckets = new base_SinglyLinked*[4]();
    for (size_t i = 0; i < count; ++i) {
        entries[i].hash = hashes[i];
        base_SinglyLinked** slot = &buckets[hashes[i] & mask];
        // Each entry is pushed at the head of its chain, so a chain lists its entries newest
        // first.
        entries[i].next = *slot;
        *slot = &entries[i];
    }
    base_rehashSingly(&buckets, &mask);
    // One doubling takes the mask from 3 to 7.
    ASSERT_EQ(mask, 7u);
    size_t seen = 0;
    for (uint32_t b = 0; b <= mask; ++b) {
        const base_SinglyLinked* previous = nullptr;
        for (const base_SinglyLinked* e = buckets[b]; e != nullptr; e = e->next, ++seen) {
            EXPECT_EQ(e->hash & mask, b);
            if (previous != nullptr) {
                EXPECT_LT(previous, e);  // chains were built newest first; doubling reverses them
            }
            previous = e;
        }
    }
    EXPECT_EQ(seen, count);
    delete[] buckets;
}

TEST_F(Rehash, DoublyLinkedKeepsBackLinksConsistent)
{
    std::vector<base_DoublyLinked> entries(count);
    uint32_t mask = 1;
    auto** buckets = new base_DoublyLinked*[2]();
    for (size_t i = 0; i < count; ++i) {
        entries[i].hash = hashes[i];
        base_DoublyLinked** slot = &buckets[hashes[i] & mask];
        entries[i].next = *slot;
        // back points at the link that points to the entry: the bucket slot, or the next field of
        // the entry before it.
        entries[i].back = slot;
        // A new head takes over the slot, so the old head's back link moves to the new entry's
        // next field.
        if (*slot != nullptr) {
            (*slot)->back = &entries[i].next;
        }
        *slot = &entries[i];
    }
    base_rehashDoubly(&buckets, &mask);
    // Two doublings take the mask from 1 through 3 to 7, so the back links must survive a rehash
    // of an already rehashed table.
    base_rehashDoubly(&buckets, &mask);
    ASSERT_EQ(mask, 7u);
    size_t seen = 0;
    for (uint32_t b = 0; b <= mask; ++b) {
        base_DoublyLinked** link = &buckets[b];
        for (base_DoublyLinked* e = *link; e != nullptr; link = &e->next, e = e->next, ++seen) {
            EXPECT_EQ(e->hash & mask, b);
            // The back link must equal the address of the link the walk came through.
            EXPECT_EQ(e->back, link);
        }
    }
    EXPECT_EQ(seen, count);
    delete[] buckets;
}
}
