// Bit strings over clocks and over matrix entries: bit k is bit k % 32 of word k / 32.
#ifndef QUORVA_DBM_BITS_H
#define QUORVA_DBM_BITS_H

#include <cstddef>
#include <cstdint>

#include "base/bit_string.h"
#include "dbm/constraints.h"
#include "dbm/scratch.h"

#include <algorithm>

namespace dbm::detail {

using base::bitWords;
using base::clearBit;
using base::setBit;
using base::testBit;

/// Number of words of a bit matrix over the entries of a dim x dim matrix.
constexpr size_t matrixBitWords(cindex_t dim) { return bitWords(matrixWords(dim)); }

/// Number of bits set in the first nWords words.
inline cindex_t countBits(const uint32_t* bits, size_t nWords)
{
    cindex_t count = 0;
    for (size_t w = 0; w < nWords; ++w) count += static_cast<cindex_t>(__builtin_popcount(bits[w]));
    return count;
}

/// A cleared bit string over the clocks of dimension dim, on the stack up to 4096 clocks.
class ClockBits
{
public:
    explicit ClockBits(cindex_t dim) : words_(bitWords(dim))
    {
        std::fill_n(words_.data(), bitWords(dim), 0u);
    }

    /// The first word.
    uint32_t* data() { return words_.data(); }

private:
    ScratchArray<uint32_t, 128> words_;
};

}  // namespace dbm::detail

#endif
