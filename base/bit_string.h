// Bit strings packed into 32-bit words: bit k is bit k % 32 of word k / 32.
#ifndef QUORVA_BASE_BIT_STRING_H
#define QUORVA_BASE_BIT_STRING_H

#include <cstddef>
#include <cstdint>

namespace base {

/// True when bit k is set.
inline bool testBit(const uint32_t* bits, size_t k) { return (bits[k >> 5] >> (k & 31)) & 1u; }

/// Sets bit k.
inline void setBit(uint32_t* bits, size_t k) { bits[k >> 5] |= 1u << (k & 31); }

/// Clears bit k.
inline void clearBit(uint32_t* bits, size_t k) { bits[k >> 5] &= ~(1u << (k & 31)); }

/// Number of words of a bit string of n bits.
constexpr size_t bitWords(size_t n) { return (n + 31) >> 5; }

}  // namespace base

#endif
