// Word copies and fills of the storages: the word helpers for short arrays, block copies for long ones.
#ifndef QUORVA_STORAGE_WORD_COPY_H
#define QUORVA_STORAGE_WORD_COPY_H

#include "base/words.h"

#include <cstdint>
#include <cstring>

namespace storage {

/// Copies shorter than this use base_copyWords, longer ones a block copy.
constexpr uint32_t largeCopyWords = 180;
/// Fills shorter than this use base_fillWords, longer ones memset.
constexpr uint32_t largeFillWords = 200;

/// Copies n words; the ranges must not overlap.
inline void copyValues(uint32_t* dst, const uint32_t* src, uint32_t n)
{
    if (n < largeCopyWords)
        base_copyWords(dst, src, n);
    else
        base_copyLargeWords(dst, src, n);
}

/// Writes n copies of 0 or -1 (both byte-uniform, so memset serves for long runs).
inline void fillRun(int32_t* dst, uint32_t n, bool minusOnes)
{
    if (n < largeFillWords)
        base_fillWords(dst, n, minusOnes ? -1 : 0);
    else
        std::memset(dst, minusOnes ? 0xff : 0, size_t{n} * sizeof(int32_t));
}

}  // namespace storage

#endif
