// Relaxation steps shared by the closures, the constraint functions and the intersections.
#ifndef QUORVA_DBM_CLOSURE_STEPS_H
#define QUORVA_DBM_CLOSURE_STEPS_H

#include "dbm/bits.h"
#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "dbm/scratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dbm::detail {

/// Lowers row[j] to via + next[j] wherever that is tighter, for every finite next[j]; via is
/// the finite bound of the path to the row of next. Branch-free so that it vectorises: the
/// saturated sum is formed for every entry and only taken where the step is finite (a sum
/// that wrapped in 32 bits turned two large bounds into a small one). The rows never overlap
/// except when they are the same row, so no iteration depends on another. The library is
/// built with -fopenmp-simd, which honours the simd mark at -O2 without the OpenMP runtime.
inline void relaxRowVia(raw_t* row, raw_t via, const raw_t* next, cindex_t dim)
{
#pragma omp simd
    for (cindex_t j = 0; j < dim; ++j) {
        const raw_t step = next[j];
        const raw_t sum = rawAdd(via, step);
        const raw_t current = row[j];
        row[j] = (rawIsFinite(step) & (sum < current)) ? sum : current;
    }
}

/// Relaxes row i through pivot k: D[i][j] = min(D[i][j], D[i][k] + D[k][j]) for finite operands.
inline void relaxRow(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t k)
{
    raw_t* rowI = dbm + i * dim;
    const raw_t dik = rowI[k];
    if (rawIsFinite(dik)) relaxRowVia(rowI, dik, dbm + k * dim, dim);
}

/// Relaxes every row other than k through pivot k, testing the row's diagonal entry after each
/// row; false at the first one below "<= 0" (no mark written).
inline bool relaxThroughPivot(raw_t* dbm, cindex_t dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i) {
        if (i == k) continue;
        relaxRow(dbm, dim, i, k);
        if (dbm[i * dim + i] < rawLessEqualZero) return false;
    }
    return true;
}

/// Writes the empty mark and returns false.
inline bool markEmpty(raw_t* dbm)
{
    dbm[0] = -1;
    return false;
}

/// Records which entries of a closed matrix were lowered, then re-closes through their clocks
/// only: one lowered entry by dbm_closeConstraint, more by the pivots of the touched clocks.
class Tightening
{
public:
    /// Nothing lowered yet in a matrix of dimension dim.
    explicit Tightening(cindex_t dim) : dim_(dim), touched_(dim) {}

    /// Notes that entry (i, j) was lowered.
    void note(cindex_t i, cindex_t j)
    {
        ++changed_;
        setBit(touched_.data(), i);
        setBit(touched_.data(), j);
        lastI_ = i;
        lastJ_ = j;
    }

    /// Re-closes dbm; false when it turns out empty.
    bool finish(raw_t* dbm)
    {
        if (changed_ == 0) return true;
        if (changed_ == 1) {
            dbm_closeConstraint(dbm, dim_, lastI_, lastJ_);
            return true;
        }
        return dbm_closePivots(dbm, dim_, touched_.data());
    }

private:
    cindex_t dim_;
    ClockBits touched_;
    size_t changed_ = 0;
    cindex_t lastI_ = 0, lastJ_ = 0;
};

}  // namespace dbm::detail

#endif
