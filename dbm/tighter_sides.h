// Entry-wise comparison of two runs of raw bounds: which side is tighter somewhere.
#ifndef QUORVA_DBM_TIGHTER_SIDES_H
#define QUORVA_DBM_TIGHTER_SIDES_H

#include "dbm/constraints.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbm::detail {

/// The relation bits that tighter entries rule out: a tighter entry of a rules out that a
/// includes b (Superset), a tighter entry of b that b includes a (Subset).
constexpr uint32_t aTighterSomewhere = Superset;
constexpr uint32_t bTighterSomewhere = Subset;

/// The bits of seen, plus aTighterSomewhere when some a[k] < b[k] and bTighterSomewhere when
/// some b[k] < a[k], k < n. May stop as soon as both are set, so Equal & ~result is the
/// relation of the two runs given the bits already seen elsewhere.
inline uint32_t tighterSides(const raw_t* a, const raw_t* b, size_t n, uint32_t seen)
{
#if defined(__SSE2__)
    if (n >= 4) {
        __m128i aLess = _mm_setzero_si128();
        __m128i bLess = _mm_setzero_si128();
        const auto compare = [&](size_t k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            aLess = _mm_or_si128(aLess, _mm_cmpgt_epi32(y, x));
            bLess = _mm_or_si128(bLess, _mm_cmpgt_epi32(x, y));
        };
        const auto sides = [&] {
            return seen | (_mm_movemask_epi8(aLess) != 0 ? aTighterSomewhere : 0u) |
                   (_mm_movemask_epi8(bLess) != 0 ? bTighterSomewhere : 0u);
        };
        // 32 entries between the tests whether both sides were seen: the test costs as much as
        // a few blocks, and a different pair is still found within a row or two.
        size_t k = 0;
        for (; k + 32 <= n; k += 32) {
            for (size_t m = 0; m < 32; m += 4) compare(k + m);
            if (sides() == Equal) return Equal;
        }
        for (; k + 4 <= n; k += 4) compare(k);
        // The last block overlaps the one before it: an entry compared twice changes nothing.
        if (k < n) compare(n - 4);
        return sides();
    }
#endif
    for (size_t k = 0; k < n; ++k) {
        if (a[k] < b[k]) seen |= aTighterSomewhere;
        if (b[k] < a[k]) seen |= bTighterSomewhere;
    }
    return seen;
}

}  // namespace dbm::detail

#endif
