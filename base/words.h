#ifndef QUORVA_BASE_WORDS_H
#define QUORVA_BASE_WORDS_H

#include <cstddef>
#include <cstdint>

// Helpers on arrays of 32-bit words. Every length counts words.

/// Copies n words from src to dst; the ranges must not overlap.
void base_copyWords(uint32_t* dst, const uint32_t* src, size_t n);

/// The same copy as one block copy of the C library; faster for large arrays.
void base_copyLargeWords(uint32_t* dst, const uint32_t* src, size_t n);

/// Writes value into n words.
void base_fillWords(uint32_t* p, size_t n, uint32_t value);

/// True when the n words are equal: always for identical pointers (even null), never when
/// exactly one pointer is null.
bool base_equalWords(const uint32_t* a, const uint32_t* b, size_t n);

/// 0 when all n words equal value, non-zero otherwise.
uint32_t base_differsFromValue(const uint32_t* p, size_t n, uint32_t value);

/// Numbers the set bits of the nWords-word bit string: table[p] = rank of set bit p (from 0);
/// entries of clear bits are not written. table needs 32 * nWords entries. Returns the count.
uint32_t base_bitsToIndexTable(const uint32_t* bits, size_t nWords, uint32_t* table);

/// Sorts n words ascending (unsigned order) in place.
void base_sortWords(uint32_t* values, size_t n);

// Overloads for signed words (raw bounds and integer vectors).

/// Copies n signed words; the ranges must not overlap.
inline void base_copyWords(int32_t* dst, const int32_t* src, size_t n)
{
    base_copyWords(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src), n);
}

/// Block copy of n signed words; the ranges must not overlap.
inline void base_copyLargeWords(int32_t* dst, const int32_t* src, size_t n)
{
    base_copyLargeWords(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src), n);
}

/// Writes value into n signed words.
inline void base_fillWords(int32_t* p, size_t n, int32_t value)
{
    base_fillWords(reinterpret_cast<uint32_t*>(p), n, static_cast<uint32_t>(value));
}

/// True when the n signed words are equal (same pointer rules as the unsigned form).
inline bool base_equalWords(const int32_t* a, const int32_t* b, size_t n)
{
    return base_equalWords(reinterpret_cast<const uint32_t*>(a), reinterpret_cast<const uint32_t*>(b), n);
}

/// 0 when all n signed words equal value, non-zero otherwise.
inline uint32_t base_differsFromValue(const int32_t* p, size_t n, int32_t value)
{
    return base_differsFromValue(reinterpret_cast<const uint32_t*>(p), n, static_cast<uint32_t>(value));
}

#endif
