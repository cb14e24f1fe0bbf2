// Clock assignments and exchanges.
#include "dbm/dbm.h"

#include <utility>

using namespace dbm;

namespace {

// Raw bound r moved by 2 * delta (delta in bound units times two) when finite.
inline raw_t shifted(raw_t r, int64_t twiceDelta)
{
    return rawIsFinite(r) ? rawChecked(r + twiceDelta) : r;
}

}  // namespace

void dbm_updateValue(raw_t* dbm, cindex_t dim, cindex_t k, int32_t value)
{
    dbm[k * dim] = rawWeak(value);
    dbm[k] = rawWeak(-int64_t{value});
    // x_k - x_j is value - x_j: the lower bound of x_j moved by the weak bound "<= value", which
    // keeps its strictness (a raw shift by twice the value); likewise x_j - x_k.
    const int64_t twice = int64_t{value} * 2;
    for (cindex_t j = 1; j < dim; ++j) {
        const raw_t lowerJ = dbm[j];
        const raw_t upperJ = dbm[j * dim];
        dbm[k * dim + j] = rawIsFinite(lowerJ) ? rawChecked(lowerJ + twice) : rawInfinity;
        dbm[j * dim + k] = rawIsFinite(upperJ) ? rawChecked(upperJ - twice) : rawInfinity;
    }
}

void dbm_copyClock(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j)
{
    if (i == j) return;
    for (cindex_t k = 0; k < dim; ++k) {
        if (k == i) continue;
        dbm[i * dim + k] = dbm[j * dim + k];
        dbm[k * dim + i] = dbm[k * dim + j];
    }
}

void dbm_shiftClock(raw_t* dbm, cindex_t dim, cindex_t k, int32_t value)
{
    if (value == 0) return;
    // The diagonal stays "<= 0": shifting it there and back, x := x + 2^30 - 1 raised "Clock
    // bound out of range" at 1 + 2 * (2^30 - 1) though every other entry was in range.
    const int64_t twice = int64_t{value} * 2;
    const auto shiftPair = [=](cindex_t i) {
        dbm[k * dim + i] = shifted(dbm[k * dim + i], twice);
        dbm[i * dim + k] = shifted(dbm[i * dim + k], -twice);
    };
    for (cindex_t i = 0; i < k; ++i) shiftPair(i);
    for (cindex_t i = k + 1; i < dim; ++i) shiftPair(i);
}

void dbm_assignSum(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j, int32_t value)
{
    if (i == j) {
        dbm_shiftClock(dbm, dim, i, value);
        return;
    }
    if (value == 0) {
        dbm_copyClock(dbm, dim, i, j);
        return;
    }
    // Row and column i become row and column j shifted, all but the diagonal, which becomes
    // "<= 0". Shifting the old (j, i) into it first, x1 := x2 + 2^29 with x2 - x1 <= 2^29 raised
    // "Clock bound out of range" though the result is in range.
    const int64_t twice = int64_t{value} * 2;
    const auto assignPair = [=](cindex_t k) {
        dbm[i * dim + k] = shifted(dbm[j * dim + k], twice);
        dbm[k * dim + i] = shifted(dbm[k * dim + j], -twice);
    };
    for (cindex_t k = 0; k < i; ++k) assignPair(k);
    for (cindex_t k = i + 1; k < dim; ++k) assignPair(k);
    dbm[i * dim + i] = rawLessEqualZero;
}

void dbm_swapClocks(raw_t* dbm, cindex_t dim, cindex_t x, cindex_t y)
{
    if (x == y) return;
    for (cindex_t r = 0; r < dim; ++r) std::swap(dbm[r * dim + x], dbm[r * dim + y]);
    for (cindex_t c = 0; c < dim; ++c) std::swap(dbm[x * dim + c], dbm[y * dim + c]);
}
