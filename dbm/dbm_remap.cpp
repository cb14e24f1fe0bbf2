// Moving a zone to another set of clocks, and two helpers of the encoded form.
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"
#include "dbm/scratch.h"

using namespace dbm;

cindex_t dbm_clockRemapTable(const uint32_t* oldBits, const uint32_t* newBits, size_t nWords, cindex_t* table,
                             int32_t* columns)
{
    cindex_t oldCount = 0, newCount = 0;
    for (size_t w = 0; w < nWords; ++w) {
        uint32_t oldWord = oldBits[w], newWord = newBits[w];
        // Both words shift together so that p is the clock slot; the walk ends once neither word
        // has bits left. Old bits 0b0111 and new bits 0b1011 give table[0] = 0, table[1] = 1,
        // table[3] = 2 and columns {0, 1, -1}; table entries of slots not in the new set are left
        // untouched.
        for (cindex_t p = static_cast<cindex_t>(w * 32); (oldWord | newWord) != 0;
             ++p, oldWord >>= 1, newWord >>= 1) {
            if (newWord & 1) {
                table[p] = newCount;
                columns[newCount] = (oldWord & 1) ? static_cast<int32_t>(oldCount) : -1;
                ++newCount;
            }
            if (oldWord & 1) ++oldCount;
        }
    }
    return newCount;
}

void dbm_copyRemapped(raw_t* dst, const raw_t* src, cindex_t newDim, cindex_t oldDim, const int32_t* columns)
{
    dst[0] = rawLessEqualZero;
    if (newDim < 2) return;
    // A clock absent from the old zone gets the lower bound "<= 0" in row 0; in a kept clock's row
    // its bound against that clock is the kept clock's own old upper bound, since the new clock is
    // at least 0.
    for (cindex_t i = 1; i < newDim; ++i) dst[i] = columns[i] < 0 ? rawLessEqualZero : src[columns[i]];
    for (cindex_t i = 1; i < newDim; ++i) {
        raw_t* row = dst + i * newDim;
        if (columns[i] < 0) {
            // A new clock's row is unbounded; its diagonal is reset to "<= 0" below.
            for (cindex_t k = 0; k < newDim; ++k) row[k] = rawInfinity;
        } else {
            const raw_t* oldRow = src + static_cast<cindex_t>(columns[i]) * oldDim;
            row[0] = oldRow[0];
            for (cindex_t k = 1; k < newDim; ++k) row[k] = columns[k] < 0 ? oldRow[0] : oldRow[columns[k]];
        }
        row[i] = rawLessEqualZero;
    }
}

cindex_t dbm_remapClocks(const raw_t* src, raw_t* dst, cindex_t oldDim, const uint32_t* oldBits,
                         const uint32_t* newBits, size_t nWords, cindex_t* table)
{
    // One column slot per bit position, enough for every clock the new set can hold.
    ClockScratch<int32_t> columns(32 * nWords);
    const cindex_t newDim = dbm_clockRemapTable(oldBits, newBits, nWords, table, columns.data());
    dbm_copyRemapped(dst, src, newDim, oldDim, columns.data());
    return newDim;
}

uint32_t dbm_magnitudeMask(const raw_t* dbm, cindex_t dim)
{
    return detail::finiteMagnitude(dbm, matrixWords(dim)) - 1;
}

void dbm_bitMatrixToCouples(const uint32_t* bits, uint32_t count, uint32_t* out, cindex_t dim)
{
    const uint32_t words = (dim * dim + 31) / 32;
    uint32_t written = 0;
    for (uint32_t w = 0; w < words && written < count; ++w) {
        // Clearing the lowest set bit each step visits positions in increasing order; position p
        // becomes row p / dim in the low half and column p % dim in the high half, so with dim 3,
        // bit 5 gives 0x20001.
        for (uint32_t word = bits[w]; word != 0 && written < count; word &= word - 1) {
            const uint32_t p = w * 32 + static_cast<uint32_t>(__builtin_ctz(word));
            out[written++] = (p / dim) | ((p % dim) << 16);
        }
    }
}
