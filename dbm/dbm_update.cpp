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
    const int64_t twice = int64_t{value} * 2;
    for (cindex_t i = 0; i < dim; ++i) {
        dbm[k * dim + i] = shifted(dbm[k * dim + i], twice);
        dbm[i * dim + k] = shifted(dbm[i * dim + k], -twice);
    }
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
    const int64_t twice = int64_t{value} * 2;
    for (cindex_t k = 0; k < dim; ++k) {
        dbm[i * dim + k] = shifted(dbm[j * dim + k], twice);
        dbm[k * dim + i] = shifted(dbm[k * dim + j], -twice);
    }
    dbm[i * dim + i] = rawLessEqualZero;
}

void dbm_swapClocks(raw_t* dbm, cindex_t dim, cindex_t x, cindex_t y)
{
    if (x == y) return;
    for (cindex_t r = 0; r < dim; ++r) std::swap(dbm[r * dim + x], dbm[r * dim + y]);
    for (cindex_t c = 0; c < dim; ++c) std::swap(dbm[x * dim + c], dbm[y * dim + c]);
}
