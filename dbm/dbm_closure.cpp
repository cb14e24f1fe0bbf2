// Initial zone, closures and the emptiness, closedness and validity tests.
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"

#include <algorithm>

using namespace dbm;
using namespace dbm::detail;

void dbm_setInit(raw_t* dbm, cindex_t dim)
{
    std::fill(dbm, dbm + dim, rawLessEqualZero);
    std::fill(dbm + dim, dbm + dim * dim, rawInfinity);
    for (cindex_t i = 1; i < dim; ++i) dbm[i * dim + i] = rawLessEqualZero;
}

bool dbm_isInit(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t j = 0; j < dim; ++j)
        if (dbm[j] != rawLessEqualZero) return false;
    for (cindex_t i = 1; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j)
            if (dbm[i * dim + j] != (i == j ? rawLessEqualZero : rawInfinity)) return false;
    return true;
}

bool dbm_close(raw_t* dbm, cindex_t dim)
{
    for (cindex_t k = 0; k < dim; ++k)
        if (!relaxThroughPivot(dbm, dim, k)) return markEmpty(dbm);
    return true;
}

bool dbm_closePivot(raw_t* dbm, cindex_t dim, cindex_t k)
{
    return relaxThroughPivot(dbm, dim, k) || markEmpty(dbm);
}

bool dbm_closePivots(raw_t* dbm, cindex_t dim, const uint32_t* pivots)
{
    if (dim <= 1) return true;
    for (cindex_t word = 0; word * 32 < dim; ++word) {
        for (uint32_t bits = pivots[word]; bits != 0; bits &= bits - 1) {
            const cindex_t k = word * 32 + static_cast<cindex_t>(__builtin_ctz(bits));
            if (!relaxThroughPivot(dbm, dim, k)) return false;
        }
    }
    return true;
}

void dbm_closeConstraint(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j)
{
    if (dim <= 2) return;
    const raw_t d = dbm[i * dim + j];
    const raw_t* rowJ = dbm + j * dim;
    // Every new shortest path goes through i -> j: first the paths from i ...
    relaxRowVia(dbm + i * dim, d, rowJ, dim);
    // ... then those from every other row r that reach i.
    for (cindex_t r = 0; r < dim; ++r) {
        raw_t* rowR = dbm + r * dim;
        if (!rawIsFinite(rowR[i])) continue;
        const raw_t t = rawAdd(rowR[i], d);
        if (t >= rowR[j]) continue;
        rowR[j] = t;
        relaxRowVia(rowR, t, rowJ, dim);
    }
}

void dbm_closeBoundedPivots(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper)
{
    for (cindex_t k = 0; k < dim; ++k) {
        if (lower[k] == noClockBound && upper[k] == noClockBound) continue;
        for (cindex_t i = 0; i < dim; ++i)
            if (i != k) relaxRow(dbm, dim, i, k);
    }
}

bool dbm_isClosed(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t k = 0; k < dim; ++k)
        for (cindex_t i = 0; i < dim; ++i) {
            const raw_t dik = dbm[i * dim + k];
            if (!rawIsFinite(dik)) continue;
            for (cindex_t j = 0; j < dim; ++j) {
                const raw_t dkj = dbm[k * dim + j];
                if (rawIsFinite(dkj) && rawAdd(dik, dkj) < dbm[i * dim + j]) return false;
            }
        }
    return true;
}

bool dbm_isEmpty(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (dbm[i * dim + i] <= 0) return true;
    return false;
}

bool dbm_isDiagonalTight(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (dbm[i * dim + i] > rawLessEqualZero) return false;
    return true;
}

bool dbm_isValid(const raw_t* dbm, cindex_t dim)
{
    if (!dbm_isClosed(dbm, dim)) return false;
    for (cindex_t i = 0; i < dim; ++i)
        if (dbm[i * dim + i] <= 0) return false;
    for (cindex_t j = 0; j < dim; ++j)
        if (dbm[j] > rawLessEqualZero) return false;
    return true;
}
