// Initial zone, closures and the emptiness, closedness and validity tests.
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"
#include "dbm/scratch.h"
#include "dbm/wide_closure.h"

#include <algorithm>
#include <type_traits>
#include <utility>

using namespace dbm;
using namespace dbm::detail;

void dbm_setInit(raw_t* dbm, cindex_t dim)
{
    std::fill(dbm, dbm + dim, rawLessEqualZero);
    std::fill(dbm + dim, dbm + dim * dim, rawInfinity);
    for (cindex_t i = 1; i < dim; ++i) dbm[i * dim + i] = rawLessEqualZero;
}

bool dbm_isInit(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t j = 0; j < dim; ++j)
        if (dbm[j] != rawLessEqualZero) return false;
    for (cindex_t i = 1; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j)
            if (dbm[i * dim + j] != (i == j ? rawLessEqualZero : rawInfinity)) return false;
    return true;
}

namespace {

// Calls visit(k) for every clock k set in bits, in increasing order, until it returns false;
// false then.
template <typename Visit>
bool forEachBit(const uint32_t* bits, cindex_t dim, Visit visit)
{
    for (cindex_t word = 0; word * 32 < dim; ++word) {
        for (uint32_t w = bits[word]; w != 0; w &= w - 1)
            if (!visit(word * 32 + static_cast<cindex_t>(__builtin_ctz(w)))) return false;
    }
    return true;
}

// Calls visit(k) for every clock k whose lower or upper bound is not noClockBound.
template <typename Visit>
void forEachBoundedClock(const int32_t* lower, const int32_t* upper, cindex_t dim, Visit visit)
{
    for (cindex_t k = 0; k < dim; ++k)
        if (lower[k] != noClockBound || upper[k] != noClockBound) visit(k);
}

// The dimensions up to this one get closure loops of their own, compiled for that dimension, so
// that the row loops unroll: most models have few clocks, and there a row's loop overhead is a
// large share of its work.
constexpr cindex_t largestFixedDim = 32;

template <cindex_t Dim, typename Body, typename... Args>
auto callWithFixedDim(Body body, Args... args)
{
    return body(std::integral_constant<cindex_t, Dim>(), args...);
}

// Out of line, so that the dispatch to the fixed dimensions saves no registers.
template <typename Body, typename... Args>
__attribute__((noinline)) auto callWithAnyDim(Body body, cindex_t dim, Args... args)
{
    return body(dim, args...);
}

template <typename Body, typename... Args, size_t... Dims>
auto callWithDimIn(std::index_sequence<Dims...>, cindex_t dim, Body body, Args... args)
{
    using Call = decltype(&callWithFixedDim<0, Body, Args...>);
    static constexpr Call fixed[] = {&callWithFixedDim<static_cast<cindex_t>(Dims), Body, Args...>...};
    return fixed[dim](body, args...);
}

// body(dim, args...) with dim as a std::integral_constant when it is at most largestFixedDim,
// as a cindex_t otherwise. The body captures nothing, so that the arguments travel in registers.
template <typename Body, typename... Args>
auto callWithDim(cindex_t dim, Body body, Args... args)
{
    static_assert(std::is_empty_v<Body>, "the body takes what it needs as arguments");
    if (dim > largestFixedDim) return callWithAnyDim(body, dim, args...);
    return callWithDimIn(std::make_index_sequence<largestFixedDim + 1>(), dim, body, args...);
}

// The exact closure through the pivots that forEachPivot(visit) visits: closeWide on their list.
template <typename ForEachPivot>
__attribute__((noinline)) bool closeWideThrough(raw_t* dbm, cindex_t dim, ForEachPivot forEachPivot)
{
    ClockScratch<cindex_t> pivots(dim);
    cindex_t count = 0;
    forEachPivot([&](cindex_t k) {
        pivots[count++] = k;
        return true;
    });
    return closeWide(dbm, dim, pivots.data(), count);
}

// True when closing through the pivots that forEachPivot(visit) visits forms no sum outside the
// raw range. The bound on the magnitudes comes from the pivots' rows and columns, or, when there
// are many pivots, from the whole matrix: one contiguous scan then costs less than the strided
// column scans, and its bound is only looser.
template <typename ForEachPivot>
bool sumsInRangeThrough(const raw_t* dbm, cindex_t dim, ForEachPivot forEachPivot)
{
    cindex_t count = 0;
    forEachPivot([&](cindex_t) {
        ++count;
        return true;
    });
    if (4 * count >= dim) return pivotSumsInRange(finiteMagnitude(dbm, matrixWords(dim)), count, dim);
    uint32_t magnitude = 0;
    forEachPivot([&](cindex_t k) {
        magnitude = std::max(magnitude, finiteCrossMagnitude(dbm, dim, k));
        return true;
    });
    return pivotSumsInRange(magnitude, count, dim);
}

// Closes through the pivots that forEachPivot(visit) visits, in order; false at the first
// negative diagonal entry (left where it arose). The 32-bit loop when no sum can leave the raw
// range, the exact 64-bit one otherwise.
template <typename ForEachPivot>
bool closeThrough(raw_t* dbm, cindex_t dim, ForEachPivot forEachPivot)
{
    if (!sumsInRangeThrough(dbm, dim, forEachPivot)) return closeWideThrough(dbm, dim, forEachPivot);
    const auto relaxThroughPivots = [](auto fixedDim, raw_t* matrix, ForEachPivot pivots) {
        return pivots([matrix, fixedDim](cindex_t k) { return relaxThroughPivot(matrix, fixedDim, k); });
    };
    return callWithDim(dim, relaxThroughPivots, dbm, forEachPivot);
}

// Lowers row[l] to t + rowJ[l] where tighter, in 64-bit sums: the path of dbm_closeConstraint
// for a row whose sums may leave the raw range. Stores each within the range; throws
// BoundOutOfRange for one outside it, whether above the largest finite bound (an infinite entry
// becoming finite) or below the smallest: the result of a closed matrix with a consistent new
// bound is never empty.
__attribute__((noinline, cold)) void relaxRowWide(raw_t* row, int64_t t, const raw_t* rowJ, cindex_t dim)
{
    for (cindex_t l = 0; l < dim; ++l) {
        if (!rawIsFinite(rowJ[l])) continue;
        const int64_t sum = rawWideSum(t, rowJ[l]);
        if (!rawIsFinite(row[l]) || sum < row[l]) row[l] = rawChecked(sum);
    }
}

// dbm_closeConstraint with the dimension's type as in relaxRowVia.
template <typename Dim>
void closeConstraintIn(raw_t* dbm, Dim dim, cindex_t i, cindex_t j)
{
    const raw_t d = dbm[i * dim + j];
    // The new bound itself is an entry of the result; the closures through pivots test theirs.
    if (d < rawMinFinite) throwBoundOutOfRange();
    if (dim <= 2) return;
    const raw_t* rowJ = dbm + j * dim;
    // Every sum adds a path bound t to an entry of row j; for t within [lowest, highest] none
    // leaves the raw range (a raw sum is the sum of the values, or one less).
    const int64_t reach = finiteMagnitude(rowJ, dim);
    const int64_t lowest = int64_t{rawMinFinite} + reach + 1;
    const int64_t highest = int64_t{rawMaxFinite} - reach;
    const auto inRange = [=](int64_t t) { return t >= lowest && t <= highest; };
    // Every new shortest path goes through i -> j: first the paths from i ...
    if (inRange(d)) {
        relaxRowVia(dbm + i * dim, d, rowJ, dim);
    } else {
        relaxRowWide(dbm + i * dim, d, rowJ, cindex_t{dim});
    }
    // ... then those from every other row r that reach i.
    for (cindex_t r = 0; r < dim; ++r) {
        raw_t* rowR = dbm + r * dim;
        if (!rawIsFinite(rowR[i])) continue;
        const int64_t t = rawWideSum(rowR[i], d);
        if (inRange(t)) {
            // t is finite here, so an infinite rowR[j] never stops it.
            if (t < rowR[j]) relaxRowVia(rowR, static_cast<raw_t>(t), rowJ, dim);
        } else if (!rawIsFinite(rowR[j]) || t < rowR[j]) {
            relaxRowWide(rowR, t, rowJ, cindex_t{dim});
        }
    }
}

}  // namespace

bool dbm_close(raw_t* dbm, cindex_t dim)
{
    const auto allClocks = [dim](auto visit) {
        for (cindex_t k = 0; k < dim; ++k)
            if (!visit(k)) return false;
        return true;
    };
    if (!pivotSumsInRange(finiteMagnitude(dbm, matrixWords(dim)), dim, dim)) {
        return closeWideThrough(dbm, dim, allClocks) || markEmpty(dbm);
    }
    const auto relaxThroughAllPivots = [](auto fixedDim, raw_t* matrix) {
        for (cindex_t k = 0; k < fixedDim; ++k)
            if (!relaxThroughPivot(matrix, fixedDim, k)) return false;
        return true;
    };
    return callWithDim(dim, relaxThroughAllPivots, dbm) || markEmpty(dbm);
}

void dbm_closeConstraint(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j)
{
    const auto close = [](auto fixedDim, raw_t* matrix, cindex_t from, cindex_t to) {
        closeConstraintIn(matrix, fixedDim, from, to);
    };
    callWithDim(dim, close, dbm, i, j);
}

bool dbm_closePivot(raw_t* dbm, cindex_t dim, cindex_t k)
{
    return closeThrough(dbm, dim, [k](auto visit) { return visit(k); }) || markEmpty(dbm);
}

bool dbm_closePivots(raw_t* dbm, cindex_t dim, const uint32_t* pivots)
{
    if (dim <= 1) return true;
    return closeThrough(dbm, dim, [pivots, dim](auto visit) { return forEachBit(pivots, dim, visit); });
}

void dbm::detail::closeBoundedPivotsWithin(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper,
                                           uint32_t magnitude)
{
    const auto boundedClocks = [=](auto visit) {
        forEachBoundedClock(lower, upper, dim, [&visit](cindex_t k) { visit(k); });
        return true;
    };
    // Every clock a pivot proves it for all but the largest bounds; only then are they counted.
    if (!pivotSumsInRange(magnitude, dim, dim)) {
        cindex_t count = 0;
        boundedClocks([&count](cindex_t) { return ++count, true; });
        if (!pivotSumsInRange(magnitude, count, dim)) {
            closeWideThrough(dbm, dim, boundedClocks);
            return;
        }
    }
    const auto relaxThroughBoundedClocks = [](auto fixedDim, raw_t* matrix, const int32_t* lows,
                                              const int32_t* ups) {
        forEachBoundedClock(lows, ups, fixedDim, [=](cindex_t k) {
            for (cindex_t i = 0; i < fixedDim; ++i)
                if (i != k) relaxRow(matrix, fixedDim, i, k);
        });
    };
    callWithDim(dim, relaxThroughBoundedClocks, dbm, lower, upper);
}

void dbm_closeBoundedPivots(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper)
{
    closeBoundedPivotsWithin(dbm, dim, lower, upper, finiteMagnitude(dbm, matrixWords(dim)));
}

bool dbm_isClosed(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t k = 0; k < dim; ++k)
        for (cindex_t i = 0; i < dim; ++i) {
            const raw_t dik = dbm[i * dim + k];
            if (!rawIsFinite(dik)) continue;
            for (cindex_t j = 0; j < dim; ++j) {
                const raw_t dkj = dbm[k * dim + j];
                if (!rawIsFinite(dkj)) continue;
                const raw_t dij = dbm[i * dim + j];
                if (!rawIsFinite(dij) || rawWideSum(dik, dkj) < dij) return false;
            }
        }
    return true;
}

bool dbm_isEmpty(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (dbm[i * dim + i] <= 0) return true;
    return false;
}

bool dbm_isDiagonalTight(const raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 0; i < dim; ++i)
        if (dbm[i * dim + i] > rawLessEqualZero) return false;
    return true;
}

bool dbm_isValid(const raw_t* dbm, cindex_t dim)
{
    if (!dbm_isClosed(dbm, dim)) return false;
    for (cindex_t i = 0; i < dim; ++i)
        if (dbm[i * dim + i] <= 0) return false;
    for (cindex_t j = 0; j < dim; ++j)
        if (dbm[j] > rawLessEqualZero) return false;
    return true;
}
