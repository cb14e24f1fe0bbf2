// Relaxation steps shared by the closures, the constraint functions and the intersections.
#pragma once

#include "dbm/constraints.h"

#include <cstdint>

namespace dbm::detail {

// True when clock k is set in the bit string.
inline bool testBit(const uint32_t* bits, cindex_t k) { return (bits[k >> 5] >> (k & 31)) & 1u; }

// Sets clock k in the bit string.
inline void setBit(uint32_t* bits, cindex_t k) { bits[k >> 5] |= 1u << (k & 31); }

// Number of words of a bit string over dim clocks.
inline cindex_t bitWords(cindex_t dim) { return (dim + 31) >> 5; }

// Relaxes row i through pivot k: D[i][j] = min(D[i][j], D[i][k] + D[k][j]) for finite operands.
inline void relaxRow(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t k)
{
    raw_t* rowI = dbm + i * dim;
    const raw_t dik = rowI[k];
    if (!rawIsFinite(dik)) return;
    const raw_t* rowK = dbm + k * dim;
    for (cindex_t j = 0; j < dim; ++j) {
        const raw_t dkj = rowK[j];
        if (rawIsFinite(dkj)) {
            const raw_t sum = rawAdd(dik, dkj);
            if (sum < rowI[j]) rowI[j] = sum;
        }
    }
}

// Relaxes every row other than k through pivot k, testing the row's diagonal entry after each
// row; false at the first one below "<= 0" (no mark written).
inline bool relaxThroughPivot(raw_t* dbm, cindex_t dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i) {
        if (i == k) continue;
        relaxRow(dbm, dim, i, k);
        if (dbm[i * dim + i] < rawLessEqualZero) return false;
    }
    return true;
}

// Writes the empty mark and returns false.
inline bool markEmpty(raw_t* dbm)
{
    dbm[0] = -1;
    return false;
}

}  // namespace dbm::detail
