// Exact convex union and bounds-first relation of two closed zones.
#include "dbm/zone_pair.h"

#include "dbm/scratch.h"
#include "dbm/tighter_sides.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace dbm;

namespace {

// A raw bound widened to 64 bits, so that negations and sums of three finite bounds are exact.
using wide_t = int64_t;

// A position (row, column) of the matrices.
struct Position
{
    uint16_t row;
    uint16_t column;
};

// One piece of the hull c = max(a, b) minus a: c cut by x_j - x_i bounded by cut (the negation
// of a's bound on x_i - x_j). Adding that single edge j -> i to the closed hull relaxes entry
// (k, l) to c[k][j] + cut + c[i][l].
class Piece
{
public:
    Piece(const raw_t* a, const raw_t* b, cindex_t dim, cindex_t i, cindex_t j, wide_t cut)
        : a(a), b(b), dim(dim), i(i), j(j), cut(cut)
    {}

    // True when the piece's bound at (k, l), where b is tighter than a, lies within b's. (Where
    // b is not tighter, the hull's own bound is b's.)
    bool withinBAt(cindex_t k, cindex_t l) const
    {
        const size_t kj = size_t{k} * dim + j;
        const size_t il = size_t{i} * dim + l;
        const raw_t toJ = std::max(a[kj], b[kj]);
        const raw_t fromI = std::max(a[il], b[il]);
        // b is finite here (it is tighter than a), so an infinite path leaves it.
        if (toJ == rawInfinity || fromI == rawInfinity) return false;
        return rawWideSum(rawWideSum(toJ, cut), fromI) <= b[size_t{k} * dim + l];
    }

private:
    const raw_t* a;
    const raw_t* b;
    cindex_t dim;
    cindex_t i;
    cindex_t j;
    wide_t cut;
};

// The first index p from start on, below n, with x[p] < y[p]; n when there is none. The merge
// of waiting zones asks this of nearly every pair of a discrete state's zones, where such
// entries are few: four entries are compared at a time.
size_t firstTighter(const raw_t* x, const raw_t* y, size_t start, size_t n)
{
#if defined(__SSE2__)
    for (; start + 4 <= n; start += 4) {
        const __m128i xs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + start));
        const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + start));
        const int below = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(ys, xs)));
        if (below != 0) return start + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(below)));
    }
#endif
    for (; start < n; ++start)
        if (x[start] < y[start]) return start;
    return n;
}

// Tests the first non-empty piece at every position where b is tighter than a, collecting
// those positions for the pieces that follow; stops at the first position outside b.
bool firstPieceWithinB(const Piece& piece, const raw_t* a, const raw_t* b, cindex_t dim, Position* tighter,
                       size_t& count)
{
    const size_t n = matrixWords(dim);
    for (size_t p = firstTighter(b, a, 0, n); p < n; p = firstTighter(b, a, p + 1, n)) {
        const auto k = static_cast<cindex_t>(p / dim);
        const auto l = static_cast<cindex_t>(p % dim);
        if (!piece.withinBAt(k, l)) return false;
        tighter[count++] = Position{static_cast<uint16_t>(k), static_cast<uint16_t>(l)};
    }
    return true;
}

bool pieceWithinB(const Piece& piece, const Position* tighter, size_t count)
{
    for (size_t n = 0; n < count; ++n)
        if (!piece.withinBAt(tighter[n].row, tighter[n].column)) return false;
    return true;
}

}  // namespace

bool dbm_isConvexUnionExact(const raw_t* a, const raw_t* b, cindex_t dim)
{
    if (dim <= 1 || a == b) return true;
    ScratchArray<Position, 2048> tighter(size_t{dim} * dim);
    size_t count = 0;
    bool collected = false;
    // Hull minus a is the union, over the bounds of a tighter than b's, of the hull cut by the
    // negated bound; each such piece must lie in b.
    const size_t n = matrixWords(dim);
    for (size_t p = firstTighter(a, b, 0, n); p < n; p = firstTighter(a, b, p + 1, n)) {
        // Not (x_i - x_j bounded by a) is x_j - x_i bounded by its negation, formed exactly: a
        // saturated negation of a bound at the bottom of the range was infinity, then added
        // as a finite number.
        const wide_t cut = wide_t{1} - a[p];
        // The hull's bound on x_i - x_j is b's: with the cut they may leave nothing.
        if (b[p] != rawInfinity && rawWideSum(b[p], cut) < rawLessEqualZero) continue;
        const Piece piece(a, b, dim, static_cast<cindex_t>(p / dim), static_cast<cindex_t>(p % dim), cut);
        if (!(collected ? pieceWithinB(piece, tighter.data(), count)
                        : firstPieceWithinB(piece, a, b, dim, tighter.data(), count)))
            return false;
        collected = true;
    }
    return true;
}

// From this dimension on, the clocks' own bounds are compared before the whole matrices.
constexpr cindex_t boundsFirstDimension = 16;

Relation dbm_relationBoundsFirst(const raw_t* a, const raw_t* b, cindex_t dim)
{
    if (a == b || dim <= 1) return Equal;
    // The clocks' own bounds first, where a different pair usually differs: in a large matrix
    // they lie in row 0 and spread over the rows; a small one is scanned whole at once.
    uint32_t seen = 0;
    if (dim >= boundsFirstDimension) {
        seen = detail::tighterSides(a + 1, b + 1, dim - 1, 0);
        for (cindex_t i = 1; i < dim && seen != Equal; ++i)
            seen = detail::tighterSides(a + size_t{i} * dim, b + size_t{i} * dim, 1, seen);
        if (seen == Equal) return Different;
    }
    // Then every entry but the two diagonal corners, "<= 0" in both.
    return static_cast<Relation>(Equal & ~detail::tighterSides(a + 1, b + 1, matrixWords(dim) - 2, seen));
}
