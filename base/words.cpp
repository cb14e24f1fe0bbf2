/*
 * Copies, fills, compares and tests arrays of 32-bit words, ranks the set bits of a bit string and
 * sorts words in place. The linear helpers share one shape: n % 8 single steps, then n / 8
 * unrolled blocks of eight, so n = 19 takes 3 single words and 2 blocks. Sorting is an iterative
 * quicksort that settles two-element ranges with a compare-swap.
 */
#include "base/words.h"

#include <cstring>
#include <utility>

// The loops below take the first n % 8 words one by one and the rest in blocks of eight:
// raw matrices of every zone operation pass through them.

void base_copyWords(uint32_t* dst, const uint32_t* src, size_t n)
{
    for (size_t head = n & 7; head > 0; --head) {
        *dst++ = *src++;
    }
    for (size_t blocks = n >> 3; blocks > 0; --blocks, dst += 8, src += 8) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[3];
        dst[4] = src[4];
        dst[5] = src[5];
        dst[6] = src[6];
        dst[7] = src[7];
    }
}

void base_copyLargeWords(uint32_t* dst, const uint32_t* src, size_t n)
{
    // For n = 0, memcpy is not reached, so an empty range never passes its pointers to it.
    if (n > 0) {
        std::memcpy(dst, src, n * sizeof(uint32_t));
    }
}

void base_fillWords(uint32_t* p, size_t n, uint32_t value)
{
    for (size_t head = n & 7; head > 0; --head) {
        *p++ = value;
    }
    for (size_t blocks = n >> 3; blocks > 0; --blocks, p += 8) {
        p[0] = value;
        p[1] = value;
        p[2] = value;
        p[3] = value;
        p[4] = value;
        p[5] = value;
        p[6] = value;
        p[7] = value;
    }
}

bool base_equalWords(const uint32_t* a, const uint32_t* b, size_t n)
{
    // Identical pointers, including two nulls, are equal without reading any words.
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (size_t head = n & 7; head > 0; --head) {
        if (*a++ != *b++) {
            return false;
        }
    }
    for (size_t blocks = n >> 3; blocks > 0; --blocks, a += 8, b += 8) {
        // ORing the eight XORs tests eight pairs with one branch.
        uint32_t diff = (a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) |
                        (a[5] ^ b[5]) | (a[6] ^ b[6]) | (a[7] ^ b[7]);
        if (diff != 0) {
            return false;
        }
    }
    return true;
}

uint32_t base_differsFromValue(const uint32_t* p, size_t n, uint32_t value)
{
    // The result is the OR of word ^ value, so its set bits are those that differ in some word:
    // value 5 with the words {5, 7} gives 2.
    uint32_t diff = 0;
    for (size_t head = n & 7; head > 0; --head) {
        diff |= *p++ ^ value;
    }
    // A difference found in the head returns before any block is read.
    if (diff != 0) {
        return diff;
    }
    for (size_t blocks = n >> 3; blocks > 0; --blocks, p += 8) {
        diff |= (p[0] ^ value) | (p[1] ^ value) | (p[2] ^ value) | (p[3] ^ value) | (p[4] ^ value) |
                (p[5] ^ value) | (p[6] ^ value) | (p[7] ^ value);
    }
    return diff;
}

uint32_t base_bitsToIndexTable(const uint32_t* bits, size_t nWords, uint32_t* table)
{
    uint32_t rank = 0;
    for (size_t w = 0; w < nWords; ++w) {
        // word &= word - 1 clears the lowest set bit, and ctz gives that bit's position: bits[0] =
        // 0b1010 writes table[1] = 0 and table[3] = 1 and returns 2.
        for (uint32_t word = bits[w]; word != 0; word &= word - 1) {
            table[32 * w + __builtin_ctz(word)] = rank++;
        }
    }
    return rank;
}

namespace {
void compareSwap(uint32_t& a, uint32_t& b)
{
    if (a > b) {
        std::swap(a, b);
    }
}

// Quicksort around the middle value; recurses into the smaller part so that the stack
// stays logarithmic whatever the input.
void quickSort(uint32_t* values, size_t n)
{
    // Ranges of 0 or 1 words are left as they are; a range of two is settled by compareSwap.
    while (n > 2) {
        const uint32_t pivot = values[(n - 1) / 2];
        size_t left = 0;
        // One past the right cursor, so that an empty left part does not step below 0.
        size_t rightEnd = n;
        while (left < rightEnd) {
            // The pivot value lies in the range, so both scans stop on the first pass; after a
            // swap, the swapped values bound the next scans.
            while (values[left] < pivot) {
                ++left;
            }
            while (values[rightEnd - 1] > pivot) {
                --rightEnd;
            }
            if (left < rightEnd) {
                std::swap(values[left], values[rightEnd - 1]);
                ++left;
                --rightEnd;
            }
        }
        // Left part: [0, rightEnd), right part: [left, n).
        size_t leftSize = rightEnd;
        size_t rightSize = n - left;
        // The smaller part is sorted by recursion and the larger one continues in this loop, so
        // each recursion at least halves n.
        if (leftSize < rightSize) {
            quickSort(values, leftSize);
            values += left;
            n = rightSize;
        } else {
            quickSort(values + left, rightSize);
            n = leftSize;
        }
    }
    if (n == 2) {
        compareSwap(values[0], values[1]);
    }
}
}

void base_sortWords(uint32_t* values, size_t n) { quickSort(values, n); }
