// Maximal-constant and lower/upper-bound extrapolations, plain and diagonal.
#include "dbm/checks.h"
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"

#include <algorithm>

using namespace dbm;
using namespace dbm::detail;

namespace {

// Bound value of a raw entry; 0x3fffffff for infinity.
inline int32_t value(raw_t r) { return rawToBound(r); }

// The lower-bound entry that replaces one beyond bound b: "< -b", or "<= 0" for b < 0.
inline raw_t lowered(int32_t b) { return b >= 0 ? rawStrict(-int64_t{b}) : rawLessEqualZero; }

// True when x_j's lower bound in row 0 is beyond the bound b (value < -b, negated on the side
// that cannot overflow: a value is within +-2^30).
inline bool lowerBeyond(const raw_t* dbm, cindex_t j, int32_t b) { return b < -value(dbm[j]); }

}  // namespace

// The maximal-constant extrapolations are the lower/upper-bound ones with both bounds max.
void dbm_extrapolateMaxBounds(raw_t* dbm, cindex_t dim, const int32_t* max)
{
    QUORVA_DBM_REQUIRE(dim <= 1 || max[0] == 0);
    dbm_extrapolateLUBounds(dbm, dim, max, max);
}

void dbm_extrapolateDiagonalMaxBounds(raw_t* dbm, cindex_t dim, const int32_t* max)
{
    QUORVA_DBM_REQUIRE(dim <= 1 || max[0] == 0);
    dbm_extrapolateDiagonalLUBounds(dbm, dim, max, max);
}

void dbm_extrapolateLUBounds(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper)
{
    if (dim <= 1) return;
    bool changed = false;
    // Clock 0's own bounds never enter the proof below.
    int32_t largest = 0;
    for (cindex_t i = 1; i < dim; ++i) {
        raw_t* rowI = dbm + i * dim;
        largest = std::max(largest, lower[i]);
        if (lowerBeyond(dbm, i, lower[i])) {
            // x_i is beyond every upper-bound guard on it: no upper bound of x_i matters.
            for (cindex_t j = 0; j < dim; ++j)
                if (j != i) rowI[j] = rawInfinity;
            continue;
        }
        for (cindex_t j = 0; j < dim; ++j) {
            if (j == i) continue;
            if (value(rowI[j]) > lower[i] || lowerBeyond(dbm, j, upper[j])) {
                if (rowI[j] != rawInfinity) changed = true;
                rowI[j] = rawInfinity;
            }
        }
    }
    bool nonNegativeClocks = true;
    for (cindex_t j = 1; j < dim; ++j) {
        nonNegativeClocks &= dbm[j] <= rawLessEqualZero;
        largest = std::max(largest, upper[j]);
        if (lowerBeyond(dbm, j, upper[j])) dbm[j] = lowered(upper[j]);
    }
    if (!changed) return;
    // The closure's range proof. For a closed zone of non-negative clocks, row 0 keeps lower
    // bounds of at most upper[j] and rows i >= 1 upper bounds of at most lower[i], while
    // x_i - x_j >= -(lower bound of x_j) >= -upper[j] by closure: no finite entry passes
    // 2 * largest + 2 in magnitude. Otherwise the result is scanned.
    const uint64_t proven = 2 * uint64_t{static_cast<uint32_t>(largest)} + 2;
    const uint32_t magnitude = nonNegativeClocks ? static_cast<uint32_t>(std::min<uint64_t>(proven, UINT32_MAX))
                                                 : finiteMagnitude(dbm, matrixWords(dim));
    closeBoundedPivotsWithin(dbm, dim, lower, upper, magnitude);
}

void dbm_extrapolateDiagonalLUBounds(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper)
{
    if (dim <= 1) return;
    bool changed = false;
    for (cindex_t i = 1; i < dim; ++i) {
        if (!lowerBeyond(dbm, i, upper[i])) continue;
        dbm[i] = lowered(upper[i]);
        if (upper[i] != noClockBound) changed = true;
    }
    for (cindex_t i = 1; i < dim; ++i) {
        raw_t* rowI = dbm + i * dim;
        for (cindex_t j = 0; j < dim; ++j) {
            if (j == i) continue;
            if (upper[j] == noClockBound) {
                rowI[j] = rowI[0];
            } else if (rowI[j] != rawInfinity && value(rowI[j]) > lower[i]) {
                rowI[j] = rawInfinity;
                if (lower[i] != noClockBound) changed = true;
            } else if (value(rowI[j]) < -int64_t{upper[j]}) {
                rowI[j] = rawStrict(-int64_t{upper[j]});
                changed = true;
            }
        }
    }
    if (changed) dbm_closeBoundedPivots(dbm, dim, lower, upper);
}
