// Exact convex union and bounds-first relation of two closed zones.
#include "dbm/zone_pair.h"

#include "dbm/scratch.h"
#include "dbm/tighter_sides.h"

#include <algorithm>
#include <cstdint>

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

// Tests the first non-empty piece at every position where b is tighter than a, collecting
// those positions for the pieces that follow; stops at the first position outside b.
bool firstPieceWithinB(const Piece& piece, const raw_t* a, const raw_t* b, cindex_t dim, Position* tighter,
                       size_t& count)
{
    for (cindex_t k = 0; k < dim; ++k) {
        const raw_t* rowA = a + size_t{k} * dim;
        const raw_t* rowB = b + size_t{k} * dim;
        for (cindex_t l = 0; l < dim; ++l) {
            if (!(rowB[l] < rowA[l])) continue;
            if (!piece.withinBAt(k, l)) return false;
            tighter[count++] = Position{static_cast<uint16_t>(k), static_cast<uint16_t>(l)};
        }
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
    for (cindex_t i = 0; i < dim; ++i) {
        const raw_t* rowA = a + size_t{i} * dim;
        const raw_t* rowB = b + size_t{i} * dim;
        for (cindex_t j = 0; j < dim; ++j) {
            if (!(rowA[j] < rowB[j])) continue;
            // Not (x_i - x_j bounded by a) is x_j - x_i bounded by its negation, formed exactly: a
            // saturated negation of a bound at the bottom of the range was infinity, then added
            // as a finite number.
            const wide_t cut = wide_t{1} - rowA[j];
            // The hull's bound on x_i - x_j is b's: with the cut they may leave nothing.
            if (rowB[j] != rawInfinity && rawWideSum(rowB[j], cut) < rawLessEqualZero) continue;
            const Piece piece(a, b, dim, i, j, cut);
            if (!(collected ? pieceWithinB(piece, tighter.data(), count)
                            : firstPieceWithinB(piece, a, b, dim, tighter.data(), count)))
                return false;
            collected = true;
        }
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
