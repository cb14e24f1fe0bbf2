// Relations, inclusion, intersections, convex union and point membership.
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"
#include "dbm/scratch.h"
#include "dbm/tighter_sides.h"

#include <algorithm>

using namespace dbm;
using namespace dbm::detail;

Relation dbm_relation(const raw_t* a, const raw_t* b, cindex_t dim)
{
    // The same array, or a matrix whose only entry is the corner (0, 0), is Equal without a scan;
    // otherwise each side tighterSides reports tighter somewhere is cleared from Equal, leaving
    // Subset, Superset, Equal or Different.
    if (a == b || dim <= 1) return Equal;
    // Every entry but the two diagonal corners, "<= 0" in both.
    return static_cast<Relation>(Equal & ~detail::tighterSides(a + 1, b + 1, matrixWords(dim) - 2, 0));
}

bool dbm_isSubsetEq(const raw_t* a, const raw_t* b, cindex_t dim)
{
    // Element-wise "a no looser than b" over all entries but the first and last; for dim 3, last
    // is 8 and k runs 1 to 7.
    if (a == b || dim <= 1) return true;
    const cindex_t last = dim * dim - 1;
    for (cindex_t k = 1; k < last; ++k)
        if (a[k] > b[k]) return false;
    return true;
}

const char* dbm_relationName(int relation)
{
    // Any value other than the four relations gives "Error".
    switch (relation) {
    case Different:
        return "Different";
    case Superset:
        return "Superset";
    case Subset:
        return "Subset";
    case Equal:
        return "Equal";
    default:
        return "Error";
    }
}

bool dbm_pairwiseIntersects(const raw_t* a, const raw_t* b, cindex_t dim)
{
    // Only pairs are tested: a finite bound on x_i - x_j in one zone against the opposite bound
    // x_j - x_i in the other. Passing here does not rule out a longer contradicting cycle.
    for (cindex_t i = 1; i < dim; ++i)
        for (cindex_t j = 0; j < i; ++j) {
            const raw_t aij = a[i * dim + j];
            const raw_t bij = b[i * dim + j];
            if (aij != rawInfinity && rawContradicts(aij, b[j * dim + i])) return false;
            if (bij != rawInfinity && rawContradicts(bij, a[j * dim + i])) return false;
        }
    return true;
}

bool dbm_intersects(const raw_t* a, const raw_t* b, cindex_t dim)
{
    if (!dbm_pairwiseIntersects(a, b, dim)) return false;
    // Over two clocks a negative cycle of the element-wise minimum always shows as one
    // contradicting pair. From three clocks on a cycle can alternate between the two zones
    // over four clocks (x1 >= 5, x2 <= x3 against x1 <= x2, x3 <= 4), so close a copy.
    if (dim <= 3) return true;
    // The intersection runs on a copy so that a stays unchanged; its result tells whether the
    // closed intersection is non-empty.
    MatrixScratch copy(matrixWords(dim));
    std::copy(a, a + matrixWords(dim), copy.data());
    return dbm_intersection(copy.data(), b, dim);
}

bool dbm_intersection(raw_t* dbm, const raw_t* other, cindex_t dim)
{
    if (dim <= 1) return true;
    // Each tightened entry is checked at once against its opposite entry, which catches a
    // two-entry negative cycle early; the noted positions let tightening.finish restore closure,
    // and its result is returned.
    Tightening tightening(dim);
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const raw_t bound = other[i * dim + j];
            // An equal or looser bound changes nothing and is not noted, so with other including
            // dbm nothing is tightened.
            if (bound >= dbm[i * dim + j]) continue;
            dbm[i * dim + j] = bound;
            if (rawContradicts(bound, dbm[j * dim + i])) return markEmpty(dbm);
            tightening.note(i, j);
        }
    return tightening.finish(dbm);
}

bool dbm_weakenedIntersection(raw_t* dst, const raw_t* a, const raw_t* b, cindex_t dim)
{
    // Unlike dbm_intersection, dimension 1 still runs the loop and rewrites dst[0] from a.
    if (dim == 0) return true;
    Tightening tightening(dim);
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const cindex_t ij = i * dim + j;
            // Setting the low bit makes a bound weak: raw 6 ("< 3") becomes 7 ("<= 3").
            dst[ij] = a[ij] == rawInfinity ? rawInfinity : (a[ij] | 1);
            // Infinity turns into 0x7fffffff here, which never wins and never contradicts.
            const raw_t bound = b[ij] | 1;
            if (bound >= dst[ij]) continue;
            dst[ij] = bound;
            if (rawContradicts(bound, a[j * dim + i] | 1)) return markEmpty(dst);
            tightening.note(i, j);
        }
    return tightening.finish(dst);
}

void dbm_convexUnion(raw_t* dst, const raw_t* src, cindex_t dim)
{
    // Element-wise maximum over all entries but the two corners, which stay as in dst.
    if (dim <= 1) return;
    const cindex_t last = dim * dim - 1;
    for (cindex_t k = 1; k < last; ++k)
        if (src[k] > dst[k]) dst[k] = src[k];
}

bool dbm_hasZero(const raw_t* dbm, cindex_t dim)
{
    // Row 0 holds the bounds on 0 - x_j; a raw value of 0 or less ("< 0" or tighter) excludes x_j
    // = 0, while raw 1 ("<= 0") keeps it.
    for (cindex_t j = 1; j < dim; ++j)
        if (dbm[j] <= 0) return false;
    return true;
}

bool dbm_isUnbounded(const raw_t* dbm, cindex_t dim)
{
    // Column 0 holds the upper bounds x_i - 0; the zone is unbounded only when none of them is
    // finite.
    for (cindex_t i = 1; i < dim; ++i)
        if (rawIsFinite(dbm[i * dim])) return false;
    return true;
}

bool dbm_containsIntPoint(const int32_t* point, const raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            // In 64 bits: the raw bound "<= point[i] - point[j]" need not fit 32.
            const int64_t difference = int64_t{point[i]} - point[j];
            // Each difference, as the weak raw bound 2 * d | 1, must not exceed the entry: for
            // point[i] = 3, point[j] = 1 it is 5, rejected by "< 2" (raw 4) and accepted by "<= 2"
            // (raw 5).
            if ((difference * 2 | 1) > dbm[i * dim + j]) return false;
        }
    return true;
}

bool dbm_containsRealPoint(const double* point, const raw_t* dbm, cindex_t dim)
{
    constexpr double tolerance = 1e-14;
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const raw_t r = dbm[i * dim + j];
            if (!rawIsFinite(r)) continue;
            const double bound = rawToBound(r);
            const double limit = bound + point[j];
            // A strict bound rejects a point within the tolerance of its limit: "< 2" with
            // point[j] = 0 and point[i] = 2 - 1e-15 gives limit - point[i] = 1e-15, so the point
            // is outside.
            if (rawIsWeak(r) ? point[i] - limit >= tolerance : limit - point[i] <= tolerance) return false;
        }
    return true;
}
