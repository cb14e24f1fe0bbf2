// Freeing clocks or parts of their bounds.
#include "dbm/dbm.h"

#include <algorithm>

using namespace dbm;

// Row k becomes infinite, so x_k has no upper bound. Column k copies column 0, since x_i - x_k <=
// x_i - x_0 when x_k >= 0. The diagonal entry (k, k) is kept.
void dbm_freeClock(raw_t* dbm, cindex_t dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i) {
        if (i == k) continue;
        dbm[k * dim + i] = rawInfinity;
        dbm[i * dim + k] = dbm[i * dim];
    }
}

void dbm_freeUpper(raw_t* dbm, cindex_t dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (i != k) dbm[k * dim + i] = rawInfinity;
}

void dbm_freeLower(raw_t* dbm, cindex_t dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (i != k) dbm[i * dim + k] = dbm[i * dim];
}

void dbm_freeAllUpper(raw_t* dbm, cindex_t dim)
{
    // Row 0 is left as it is. Each diagonal entry is reset to <= 0 after the fill.
    if (dim <= 1) return;
    std::fill(dbm + dim, dbm + dim * dim, rawInfinity);
    for (cindex_t i = 1; i < dim; ++i) dbm[i * dim + i] = rawLessEqualZero;
}

void dbm_freeAllLower(raw_t* dbm, cindex_t dim)
{
    // Each row copies its column-0 entry into every other clock column, keeping its diagonal
    // entry.
    for (cindex_t i = 0; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        for (cindex_t j = 1; j < dim; ++j)
            if (j != i) row[j] = row[0];
    }
}

bool dbm_isAllUpperFree(const raw_t* dbm, cindex_t dim)
{
    // Only the first entry of row 0 is checked. The rest of row 0 may hold any bounds.
    if (dbm[0] != rawLessEqualZero) return false;
    for (cindex_t i = 1; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j)
            if (dbm[i * dim + j] != (i == j ? rawLessEqualZero : rawInfinity)) return false;
    return true;
}

uint32_t dbm_checkAllLowerFree(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i) {
        const raw_t* row = dbm + i * dim;
        for (cindex_t j = 1; j < dim; ++j)
            if (j != i && row[j] != row[0]) return i | (j << 16);
    }
    return 0;
}
