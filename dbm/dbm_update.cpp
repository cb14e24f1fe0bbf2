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
    const raw_t upper = rawWeak(value);
    const raw_t lower = rawWeak(-int64_t{value});
    dbm[k * dim] = upper;
    dbm[k] = lower;
    for (cindex_t j = 1; j < dim; ++j) {
        const raw_t lowerJ = dbm[j];
        const raw_t upperJ = dbm[j * dim];
        dbm[k * dim + j] = rawIsFinite(lowerJ) ? rawAdd(lowerJ, upper) : rawInfinity;
        dbm[j * dim + k] = rawIsFinite(upperJ) ? rawAdd(upperJ, lower) : rawInfinity;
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
