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
/// the finite bound of the path to the row of next. The caller has made sure that no sum leaves
/// the raw range (see pivotSumsInRange), so 32-bit sums are exact. Branch-free so that it
/// vectorises: the sum is formed in unsigned arithmetic for every entry (an infinite step cannot
/// overflow it) and only taken where the step is finite. The rows never overlap except when they
/// are the same row, so no iteration depends on another. The library is built with
/// -fopenmp-simd, which honours the simd mark at -O2 without the OpenMP runtime.
inline void relaxRowVia(raw_t* row, raw_t via, const raw_t* next, cindex_t dim)
{
    const uint32_t viaBits = static_cast<uint32_t>(via);
#pragma omp simd
    for (cindex_t j = 0; j < dim; ++j) {
        const raw_t step = next[j];
        const uint32_t stepBits = static_cast<uint32_t>(step);
        const raw_t sum = static_cast<raw_t>(viaBits + stepBits - ((viaBits | stepBits) & 1u));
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

/// Magnitude of a raw value, unsigned so that every 32-bit value has one.
constexpr uint32_t rawMagnitude(raw_t r)
{
    return r < 0 ? 0u - static_cast<uint32_t>(r) : static_cast<uint32_t>(r);
}

/// Largest magnitude of the finite values among n consecutive entries. A signed minimum and
/// maximum, with infinity read as 0, so that the scan vectorises to plain compares.
inline uint32_t finiteMagnitude(const raw_t* entries, size_t n)
{
    raw_t low = 0;
    raw_t high = 0;
#pragma omp simd reduction(min : low) reduction(max : high)
    for (size_t k = 0; k < n; ++k) {
        const raw_t r = entries[k];
        const raw_t finite = rawIsFinite(r) ? r : 0;
        low = finite < low ? finite : low;
        high = finite > high ? finite : high;
    }
    return std::max(rawMagnitude(low), rawMagnitude(high));
}

/// Largest magnitude of the finite entries of row k and column k.
inline uint32_t finiteCrossMagnitude(const raw_t* dbm, cindex_t dim, cindex_t k)
{
    uint32_t largest = finiteMagnitude(dbm + size_t{k} * dim, dim);
    for (cindex_t i = 0; i < dim; ++i) {
        const raw_t r = dbm[size_t{i} * dim + k];
        if (rawIsFinite(r)) largest = std::max(largest, rawMagnitude(r));
    }
    return largest;
}

/// True when closing through `pivots` pivot clocks forms no sum outside the raw range, given the
/// largest magnitude of a finite entry in the rows and columns of those clocks. Until a negative
/// cycle shows on the diagonal (where the closure stops), every entry read as an operand is the
/// length of a simple path through pivots already done, with at most min(pivots, dim - 1) edges,
/// all in those rows and columns; a sum adds two such lengths. A raw sum may exceed the sum of
/// the magnitudes by one (strict and weak negative bounds), hence the + 1 per edge and the 2.
/// Checked once per call, so that the relaxation loops stay plain 32-bit arithmetic.
inline bool pivotSumsInRange(uint64_t magnitude, cindex_t pivots, cindex_t dim)
{
    const uint64_t edges = std::min<uint64_t>(pivots, dim - 1);
    return 2 * edges * (magnitude + 1) + 2 <= static_cast<uint64_t>(rawMaxFinite);
}

/// Smallest and largest finite entry of a row (low > high when none is finite).
struct Extent
{
    int64_t low = rawMaxFinite;
    int64_t high = rawMinFinite - 1;
};

/// The extent of the finite entries of row.
inline Extent finiteExtent(const raw_t* row, cindex_t dim)
{
    raw_t low = rawMaxFinite;
    raw_t high = rawMinFinite - 1;
#pragma omp simd reduction(min : low) reduction(max : high)
    for (cindex_t j = 0; j < dim; ++j) {
        const raw_t r = row[j];
        const bool finite = rawIsFinite(r);
        low = finite && r < low ? r : low;
        high = finite && r > high ? r : high;
    }
    return Extent{low, high};
}

/// True when via plus every finite entry of a row of extent e lies within the raw range (a raw
/// sum is the sum of the two values, or one less).
inline bool rowSumsInRange(int64_t via, Extent e)
{
    return via + e.low - 1 >= rawMinFinite && via + e.high <= rawMaxFinite;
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
