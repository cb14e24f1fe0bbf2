// The closure in 64-bit arithmetic: the exact path of the closures for zones whose sums could
// leave the raw range.
#include "dbm/wide_closure.h"

#include <cstdint>
#include <limits>

#include "dbm/scratch.h"

namespace dbm::detail {

namespace {

using wide_t = int64_t;

// Marks an infinite entry in the wide copy; relaxWide skips it as a step, so no sum with infinity
// is ever formed, and the write-back turns it into rawInfinity again.
constexpr wide_t wideInfinity = std::numeric_limits<wide_t>::max();

void relaxWide(wide_t* row, wide_t via, const wide_t* next, cindex_t dim)
{
    for (cindex_t j = 0; j < dim; ++j) {
        if (next[j] == wideInfinity) continue;
        const wide_t sum = rawWideSum(via, next[j]);
        if (sum < row[j]) row[j] = sum;
    }
}

}  // namespace

bool closeWide(raw_t* dbm, cindex_t dim, const cindex_t* pivots, cindex_t count)
{
    const size_t size = matrixWords(dim);
    ScratchArray<wide_t, 1024> wide(size);
    wide_t* m = wide.data();
    for (size_t k = 0; k < size; ++k) m[k] = rawIsFinite(dbm[k]) ? wide_t{dbm[k]} : wideInfinity;
    for (cindex_t p = 0; p < count; ++p) {
        const cindex_t k = pivots[p];
        for (cindex_t i = 0; i < dim; ++i) {
            if (i == k) continue;
            wide_t* rowI = m + size_t{i} * dim;
            if (rowI[k] != wideInfinity) relaxWide(rowI, rowI[k], m + size_t{k} * dim, dim);
            // Tested after each row rather than after each pivot, so a negative cycle stops the
            // loop at once; only that diagonal entry of dbm is written, and the rest of dbm still
            // holds its input.
            if (rowI[i] < rawLessEqualZero) {
                dbm[size_t{i} * dim + i] = -1;
                return false;
            }
        }
    }
    // Every entry is checked before any is written back, so a throw leaves dbm as it was.
    for (size_t k = 0; k < size; ++k)
        if (m[k] != wideInfinity && !rawInRange(m[k])) throwBoundOutOfRange();
    for (size_t k = 0; k < size; ++k) dbm[k] = m[k] == wideInfinity ? rawInfinity : static_cast<raw_t>(m[k]);
    return true;
}

}  // namespace dbm::detail
