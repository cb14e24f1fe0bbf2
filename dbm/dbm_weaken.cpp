// Turning strict bounds into non-strict ones.
#include "dbm/dbm.h"

using namespace dbm;

namespace {

// The weak form of r ("< c" becomes "<= c").
inline raw_t weak(raw_t r) { return r | 1; }

// Raw sum of a and the weak form of b.
inline raw_t sumWithWeak(raw_t a, raw_t b) { return rawAdd(a, weak(b)); }

}  // namespace

void dbm_weakenAll(raw_t* dbm, cindex_t dim)
{
    const cindex_t size = dim * dim;
    for (cindex_t k = 1; k < size; ++k)
        if (rawIsStrict(dbm[k]) && dbm[k] != rawInfinity) dbm[k] = weak(dbm[k]);
}

void dbm_weakenRow(raw_t* dbm, cindex_t dim, cindex_t k)
{
    raw_t* rowK = dbm + k * dim;
    for (cindex_t i = 0; i < dim; ++i) {
        if (!rawIsFinite(rowK[i]) || !rawIsStrict(rowK[i])) continue;
        const raw_t w = weak(rowK[i]);
        rowK[i] = w;
        // A path k -> j -> i whose strictness comes from (j, i) keeps the bound strict.
        for (cindex_t j = 0; j < dim; ++j) {
            const raw_t dji = dbm[j * dim + i];
            if (!rawIsFinite(dji) || !rawIsFinite(rowK[j])) continue;
            const raw_t t = sumWithWeak(dji, rowK[j]);
            if (t < w) {
                rowK[i] = t;
                break;
            }
        }
    }
}

void dbm_weakenColumn(raw_t* dbm, cindex_t dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i) {
        raw_t* rowI = dbm + i * dim;
        if (!rawIsFinite(rowI[k]) || !rawIsStrict(rowI[k])) continue;
        const raw_t w = weak(rowI[k]);
        rowI[k] = w;
        // A path i -> j -> k whose strictness comes from (i, j) keeps the bound strict.
        for (cindex_t j = 0; j < dim; ++j) {
            const raw_t djk = dbm[j * dim + k];
            if (!rawIsFinite(rowI[j]) || !rawIsFinite(djk)) continue;
            const raw_t t = sumWithWeak(rowI[j], djk);
            if (t < w) {
                rowI[k] = t;
                break;
            }
        }
    }
}
