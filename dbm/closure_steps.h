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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbm::detail {

#if defined(__SSE2__)
/// Four entries of relaxRowVia: current lowered to the sum of the path and step where the step is
/// finite and the sum tighter. The sum is viaBase + (step & stepMask) in wrapping 32-bit lanes,
/// exact where the caller proved it (see relaxRowVia).
inline __m128i relaxFour(__m128i viaBase, __m128i stepMask, __m128i step, __m128i current)
{
    const __m128i maxFinite = _mm_set1_epi32(rawMaxFinite);
    const __m128i sum = _mm_add_epi32(viaBase, _mm_and_si128(step, stepMask));
    const __m128i take = _mm_andnot_si128(_mm_cmpgt_epi32(step, maxFinite), _mm_cmpgt_epi32(current, sum));
    return _mm_or_si128(_mm_and_si128(take, sum), _mm_andnot_si128(take, current));
}
#endif

/// Lowers row[j] to via + next[j] wherever that is tighter, for every finite next[j]; via is
/// the finite bound of the path to the row of next. The caller has made sure that no sum leaves
/// the raw range (see pivotSumsInRange), so 32-bit sums are exact. A raw sum is the sum of the
/// two raw values less their weak bits, plus a weak bit when both are weak: for a weak via,
/// (via - 1) + step; for a strict one, via + (step & ~1). Branch-free within the row: the sum
/// is formed for every entry (an infinite step cannot overflow it) and only taken where the step
/// is finite. Each entry depends on entry j of both rows only, so next may be row itself.
/// Four entries at a time from the start of the row, then two, then one: a later read of the
/// row in the same blocks finds each entry in a store of the same place and width, so the store
/// is forwarded to it (a load spanning two stores waits until both reach the cache).
/// Dim is cindex_t, or a std::integral_constant when the caller knows the dimension at compile
/// time: the block loops then unroll. Always inlined, so that a constant dimension reaches them.
template <typename Dim>
__attribute__((always_inline)) inline void relaxRowVia(raw_t* row, raw_t via, const raw_t* next, Dim dim)
{
    const bool weakVia = (via & 1) != 0;
    const uint32_t viaBase = static_cast<uint32_t>(via) - (weakVia ? 1u : 0u);
    const uint32_t stepMask = weakVia ? ~0u : ~1u;
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i baseLanes = _mm_set1_epi32(static_cast<int>(viaBase));
    const __m128i maskLanes = _mm_set1_epi32(static_cast<int>(stepMask));
    for (; j + 4 <= dim; j += 4) {
        const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + j));
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), relaxFour(baseLanes, maskLanes, step, current));
    }
    if (j + 2 <= dim) {
        const __m128i step = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next + j));
        const __m128i current = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + j), relaxFour(baseLanes, maskLanes, step, current));
        j += 2;
    }
#endif
    for (; j < dim; ++j) {
        const raw_t step = next[j];
        const raw_t sum = static_cast<raw_t>(viaBase + (static_cast<uint32_t>(step) & stepMask));
        if (rawIsFinite(step) && sum < row[j]) row[j] = sum;
    }
}

/// Relaxes row i through pivot k: D[i][j] = min(D[i][j], D[i][k] + D[k][j]) for finite operands.
template <typename Dim>
__attribute__((always_inline)) inline void relaxRow(raw_t* dbm, Dim dim, cindex_t i, cindex_t k)
{
    raw_t* rowI = dbm + i * dim;
    const raw_t dik = rowI[k];
    if (rawIsFinite(dik)) relaxRowVia(rowI, dik, dbm + k * dim, dim);
}

/// Relaxes every row other than k through pivot k, testing the row's diagonal entry after each
/// row; false at the first one below "<= 0" (no mark written).
template <typename Dim>
__attribute__((always_inline)) inline bool relaxThroughPivot(raw_t* dbm, Dim dim, cindex_t k)
{
    for (cindex_t i = 0; i < dim; ++i) {
        if (i == k) continue;
        relaxRow(dbm, dim, i, k);
        if (dbm[i * dim + i] < rawLessEqualZero) return false;
    }
    return true;
}

/// The one's-complement magnitude of a finite raw value (r for r >= 0, -r - 1 below), 0 for
/// infinity.
inline uint32_t finiteOnesMagnitude(raw_t r)
{
    return rawIsFinite(r) ? static_cast<uint32_t>(r ^ (r >> 31)) : 0u;
}

#if defined(__SSE2__)
/// The one's-complement magnitudes of the finite lanes of r, 0 in the infinite ones.
inline __m128i finiteOnesMagnitudes(__m128i r)
{
    const __m128i ones = _mm_xor_si128(r, _mm_srai_epi32(r, 31));
    return _mm_andnot_si128(_mm_cmpgt_epi32(r, _mm_set1_epi32(rawMaxFinite)), ones);
}
#endif

/// A bound on the magnitudes of the finite values among n consecutive entries: every finite r has
/// |r| <= the result, which is below twice the largest |r| + 2. The bitwise or of the
/// one's-complement magnitudes, plus one: a few plain operations per entry. Four entries at a
/// time from the start, as relaxRowVia stores them, then two, then one.
__attribute__((always_inline)) inline uint32_t finiteMagnitude(const raw_t* entries, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    __m128i lanes = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4)
        lanes = _mm_or_si128(lanes, finiteOnesMagnitudes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + k))));
    if (k + 2 <= n) {
        lanes = _mm_or_si128(lanes, finiteOnesMagnitudes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries + k))));
        k += 2;
    }
    if (k < n) lanes = _mm_or_si128(lanes, finiteOnesMagnitudes(_mm_cvtsi32_si128(entries[k])));
    lanes = _mm_or_si128(lanes, _mm_shuffle_epi32(lanes, 0x4e));
    lanes = _mm_or_si128(lanes, _mm_shuffle_epi32(lanes, 0xb1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(lanes)) + 1;
#else
    uint32_t bits = 0;
    for (; k < n; ++k) bits |= finiteOnesMagnitude(entries[k]);
    return bits + 1;
#endif
}

/// The bound of finiteMagnitude over the finite entries of row k and column k.
inline uint32_t finiteCrossMagnitude(const raw_t* dbm, cindex_t dim, cindex_t k)
{
    uint32_t bits = finiteMagnitude(dbm + size_t{k} * dim, dim) - 1;
    for (cindex_t i = 0; i < dim; ++i) bits |= finiteOnesMagnitude(dbm[size_t{i} * dim + k]);
    return bits + 1;
}

/// True when closing through `pivots` pivot clocks forms no sum outside the raw range, given a
/// bound on the magnitude of every finite entry in the rows and columns of those clocks. Until a
/// negative cycle shows on the diagonal (where the closure stops), every entry read as an operand
/// is the length of a simple path through pivots already done, with at most min(pivots, dim - 1)
/// edges, all in those rows and columns; a sum adds two such lengths. A raw sum may exceed the
/// sum of the magnitudes by one (strict and weak negative bounds), hence the + 1 per edge and the
/// 2. Checked once per call, so that the relaxation loops stay plain 32-bit arithmetic.
inline bool pivotSumsInRange(uint64_t magnitude, cindex_t pivots, cindex_t dim)
{
    const uint64_t edges = std::min<uint64_t>(pivots, dim - 1);
    return 2 * edges * (magnitude + 1) + 2 <= static_cast<uint64_t>(rawMaxFinite);
}

/// dbm_closeBoundedPivots for a matrix whose finite entries have magnitudes of at most
/// magnitude, known to the caller.
void closeBoundedPivotsWithin(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper,
                              uint32_t magnitude);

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
