// Zone handle operations: each wraps a raw matrix operation with copy-on-write, keeping a
// shared body shared when the operation would not change it.
#include <algorithm>

#include "dbm/bits.h"
#include "dbm/fed.h"
#include "dbm/scratch.h"
#include "dbm/zone_handle.h"

namespace dbm {

namespace {
using detail::ClockBits;
using detail::setBit;

// x shifted by delta, infinity staying infinity; exact, for comparisons.
int64_t shifted(raw_t x, int64_t delta) { return rawIsFinite(x) ? x + delta : x; }

// True when holds(m) for every clock m of dimension n other than skip (n for none).
template <typename Pred>
bool everyClockBut(cindex_t skip, cindex_t n, Pred holds)
{
    // Passing n as skip excludes no clock, since m never reaches n; callers use this to test a
    // whole row or column, diagonal entry included.
    for (cindex_t m = 0; m < n; ++m)
        if (m != skip && !holds(m)) return false;
    return true;
}

// True when holds(k) for every row-major position k from 1 to n * n - 2 (the entries
// between the first and the last diagonal entry).
template <typename Pred>
bool everyInnerPosition(cindex_t n, Pred holds)
{
    // For n = 3, last is 8 and positions 1 to 7 are tested, leaving out only entries (0,0) and
    // (2,2); for n = 1 the loop is empty and the result is true.
    size_t last = size_t(n) * n - 1;
    for (size_t k = 1; k < last; ++k)
        if (!holds(k)) return false;
    return true;
}

// True when a strict finite entry at (row, col) would keep its strictness when weakened: some
// path through a clock j other than skip is strictly tighter than its weak form.
bool keepsStrictness(const raw_t* d, cindex_t n, cindex_t row, cindex_t col, cindex_t skip)
{
    // Setting the low bit gives the weak form of the entry, the low bit marking a weak bound.
    raw_t weak = d[row * n + col] | 1;
    for (cindex_t j = 0; j < n; ++j) {
        // The leg lying in the weakened line (row when row is skip, column otherwise) is the one
        // taken weak; a path through skip itself would only use its diagonal entry, and a leg with
        // an infinite side bounds nothing.
        if (j == skip) continue;
        raw_t first = d[row * n + j];
        raw_t second = d[j * n + col];
        if (!rawIsFinite(first) || !rawIsFinite(second)) continue;
        // The strict part of the path keeps its strictness: only one side is taken weak.
        if (row == skip ? rawWideSum(second, first | 1) < weak : rawWideSum(first, second | 1) < weak)
            return true;
    }
    return false;
}

bool isStrictFinite(raw_t x) { return rawIsStrict(x) && rawIsFinite(x); }

// As the unchanged test of modify, this makes a shared body always be copied before the operation.
bool never(const raw_t*, cindex_t) { return false; }
}  // namespace

template <typename Unchanged, typename Apply>
void dbm_t::modify(Unchanged unchanged, Apply apply)
{
    QUORVA_DBM_REQUIRE(!isEmpty());
    // With the checks off, an empty handle is left as it is instead of reaching body().
    if (isEmpty()) return;
    cindex_t n = getDimension();
    // The unchanged test runs only on a shared body, where it can spare the copy; an unshared body
    // goes straight to apply.
    if (isShared() && unchanged(getMatrix(), n)) return;
    apply(makeUnique(), n);
}

void dbm_t::swapClocks(cindex_t i, cindex_t j)
{
    QUORVA_DBM_REQUIRE(!isEmpty() && hasClocks(i, j));
    if (isEmpty()) return;
    cindex_t n = getDimension();
    const raw_t* d = getMatrix();
    // Both differences bounded by <= 0 mean x_i equals x_j in every valuation, so the swap changes
    // nothing and the body, shared or not, is kept.
    if (d[i * n + j] == rawLessEqualZero && d[j * n + i] == rawLessEqualZero) return;
    dbm_swapClocks(makeUnique(), n, i, j);
}

void dbm_t::weakenAll()
{
    // Unchanged when no inner entry is a strict finite bound.
    modify([](const raw_t* d,
              cindex_t n) { return everyInnerPosition(n, [d](size_t k) { return !isStrictFinite(d[k]); }); },
           [](raw_t* d, cindex_t n) { dbm_weakenAll(d, n); });
}

void dbm_t::weakenRow(cindex_t k)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    modify(
        [k](const raw_t* d, cindex_t n) {
            // Unchanged when every strict finite entry of row k is kept strict by some path, so
            // weakening would leave it as is.
            return everyClockBut(n, n, [=](cindex_t i) {
                return !isStrictFinite(d[k * n + i]) || keepsStrictness(d, n, k, i, k);
            });
        },
        [k](raw_t* d, cindex_t n) { dbm_weakenRow(d, n, k); });
}

void dbm_t::weakenColumn(cindex_t k)
{
    QUORVA_DBM_REQUIRE(k < getDimension());
    modify(
        [k](const raw_t* d, cindex_t n) {
            // Unchanged when every strict finite entry of column k is kept strict by some path.
            return everyClockBut(n, n, [=](cindex_t i) {
                return !isStrictFinite(d[i * n + k]) || keepsStrictness(d, n, i, k, k);
            });
        },
        [k](raw_t* d, cindex_t n) { dbm_weakenColumn(d, n, k); });
}

void dbm_t::assignSum(cindex_t i, cindex_t j, int32_t v)
{
    QUORVA_DBM_REQUIRE(hasClocks(i, j) && i != j);
    modify(
        [=](const raw_t* d, cindex_t n) {
            // After x_i := x_j + v, row i must be row j shifted by 2v and column i column j
            // shifted by -2v, raw bounds holding twice their constant; e.g. v = 3 turns x_j - x_m
            // <= 5 into x_i - x_m <= 8, a raw shift of 6. The 64-bit shift keeps the comparison
            // exact near the limits of raw_t.
            return everyClockBut(i, n, [=](cindex_t m) {
                return d[i * n + m] == shifted(d[j * n + m], 2 * int64_t{v}) &&
                       d[m * n + i] == shifted(d[m * n + j], -2 * int64_t{v});
            });
        },
        [=](raw_t* d, cindex_t n) { dbm_assignSum(d, n, i, j, v); });
}

void dbm_t::copyClock(cindex_t i, cindex_t j)
{
    QUORVA_DBM_REQUIRE(hasClocks(i, j));
    modify(
        [=](const raw_t* d, cindex_t n) {
            // Unchanged when clock i already matches clock j in its row and column.
            return everyClockBut(i, n, [=](cindex_t m) {
                return d[i * n + m] == d[j * n + m] && d[m * n + i] == d[m * n + j];
            });
        },
        [=](raw_t* d, cindex_t n) { dbm_copyClock(d, n, i, j); });
}

void dbm_t::update(cindex_t i, cindex_t j, int32_t v)
{
    QUORVA_DBM_REQUIRE(isEmpty() || hasClocks(i, j));
    if (isEmpty()) return;
    // With v = 0 this is a plain copy; i == j with v == 0 is the identity and leaves the zone
    // alone.
    if (i != j) {
        if (v == 0)
            copyClock(i, j);
        else
            assignSum(i, j, v);
    } else if (v != 0) {
        // No unchanged test is made here, so a shared body is always copied.
        dbm_shiftClock(makeUnique(), getDimension(), i, v);
    }
}

void dbm_t::updateValue(cindex_t k, int32_t v)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    modify(
        [=](const raw_t* d, cindex_t n) {
            // After x_k := v, row k equals row 0 shifted by 2v and column k column 0 shifted by
            // -2v; a matrix already of that form keeps its shared body.
            return everyClockBut(n, n, [=](cindex_t j) {
                return d[k * n + j] == shifted(d[j], 2 * int64_t{v}) && d[j * n + k] == shifted(d[j * n], -2 * int64_t{v});
            });
        },
        [=](raw_t* d, cindex_t n) { dbm_updateValue(d, n, k, v); });
}

void dbm_t::freeAllLower()
{
    modify([](const raw_t* d, cindex_t n) { return dbm_checkAllLowerFree(d, n) == 0; },
           [](raw_t* d, cindex_t n) { dbm_freeAllLower(d, n); });
}

void dbm_t::freeAllUpper()
{
    modify([](const raw_t* d, cindex_t n) { return dbm_isAllUpperFree(d, n); },
           [](raw_t* d, cindex_t n) { dbm_freeAllUpper(d, n); });
}

void dbm_t::freeUpper(cindex_t k)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    modify(
        [k](const raw_t* d, cindex_t n) {
            // Unchanged when row k holds no finite bound outside its diagonal.
            return everyClockBut(k, n, [=](cindex_t i) { return d[k * n + i] == rawInfinity; });
        },
        [k](raw_t* d, cindex_t n) { dbm_freeUpper(d, n, k); });
}

void dbm_t::freeLower(cindex_t k)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    modify(
        [k](const raw_t* d, cindex_t n) {
            // Unchanged when every x_i - x_k is bounded exactly as x_i - x_0.
            return everyClockBut(k, n, [=](cindex_t i) { return d[i * n + k] == d[i * n]; });
        },
        [k](raw_t* d, cindex_t n) { dbm_freeLower(d, n, k); });
}

void dbm_t::freeClock(cindex_t k)
{
    QUORVA_DBM_REQUIRE(hasProperClock(k));
    modify(
        [k](const raw_t* d, cindex_t n) {
            // Unchanged when both the row test of freeUpper and the column test of freeLower hold.
            return everyClockBut(
                k, n, [=](cindex_t i) { return d[k * n + i] == rawInfinity && d[i * n + k] == d[i * n]; });
        },
        [k](raw_t* d, cindex_t n) { dbm_freeClock(d, n, k); });
}

void dbm_t::down()
{
    QUORVA_DBM_REQUIRE(!isEmpty());
    if (isEmpty()) return;
    cindex_t n = getDimension();
    // An unshared body is lowered in place from clock 1 with no scan.
    if (!isShared()) {
        dbm_down(makeUnique(), n, 1);
        return;
    }
    const raw_t* d = getMatrix();
    // Clocks whose entry d[c] is already at least <= 0 keep it; for another clock the new entry is
    // the tightest of <= 0 and each d[j][c], and the first clock where this differs from d[c]
    // forces the copy. When none differs, the shared body is kept.
    for (cindex_t c = 1; c < n; ++c) {
        if (d[c] >= rawLessEqualZero) continue;
        raw_t lowest = rawLessEqualZero;
        for (cindex_t j = 1; j < n; ++j)
            if (d[j * n + c] < lowest) lowest = d[j * n + c];
        if (lowest != d[c]) {
            raw_t* copy = makeUnique();
            copy[c] = lowest;
            // Clocks before c were found unchanged, so entry c is set on the copy and dbm_down is
            // passed c + 1 rather than 1.
            dbm_down(copy, n, c + 1);
            return;
        }
    }
}

void dbm_t::up()
{
    modify(
        [](const raw_t* d, cindex_t n) {
            // Unchanged when no clock has a finite upper bound in column 0.
            return everyClockBut(0, n, [=](cindex_t i) { return d[i * n] == rawInfinity; });
        },
        [](raw_t* d, cindex_t n) { dbm_up(d, n); });
}

void dbm_t::upStop(const uint32_t* stopped)
{
    modify(never, [stopped](raw_t* d, cindex_t n) { dbm_upStop(d, n, stopped); });
}

void dbm_t::downStop(const uint32_t* stopped)
{
    modify(never, [stopped](raw_t* d, cindex_t n) { dbm_downStop(d, n, stopped); });
}

void dbm_t::enlargeWeakBounds()
{
    modify(never, [](raw_t* d, cindex_t n) {
        // Clearing the low bit makes each lower bound of row 0 strict before the loop below, so
        // these entries are not raised again there.
        for (cindex_t j = 1; j < n; ++j) d[j] &= ~1;
        // A weak bound <= c is stored as the odd 2c + 1, so adding 1 gives 2c + 2, the strict < c
        // + 1.
        for (cindex_t i = 0; i < n; ++i)
            for (cindex_t j = 0; j < n; ++j)
                if (i != j && rawIsWeak(d[i * n + j])) ++d[i * n + j];
    });
}

void dbm_t::convexUnionCore(const raw_t* m, cindex_t n)
{
    QUORVA_DBM_REQUIRE(n == getDimension());
    // Unchanged when m lies entrywise inside this zone.
    modify([m, n](const raw_t* d,
                  cindex_t) { return everyInnerPosition(n, [=](size_t k) { return m[k] <= d[k]; }); },
           [m, n](raw_t* d, cindex_t) { dbm_convexUnion(d, m, n); });
}

void dbm_t::convexUnionRaw(const raw_t* m)
{
    // An empty zone takes a copy of m rather than a union.
    if (isEmpty())
        copyFrom(m, getDimension());
    else
        convexUnionCore(m, getDimension());
}

void dbm_t::convexUnion(const dbm_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (other.isEmpty()) return;
    // An empty handle shares other's body through copy assignment; an empty other leaves the zone
    // unchanged.
    if (isEmpty())
        *this = other;
    else
        convexUnionCore(other.getMatrix(), getDimension());
}

void dbm_t::convexUnionFed(const fed_t& fed)
{
    QUORVA_DBM_REQUIRE(isEmpty() || fed.isEmpty() || fed.getDimension() == getDimension());
    // The first zone of fed meets an empty handle and is shared; each later one widens the union.
    for (const dbm_t& zone : fed) convexUnion(zone);
}

bool dbm_t::constrain(cindex_t i, cindex_t j, raw_t b)
{
    QUORVA_DBM_REQUIRE(!isEmpty() && hasClocks(i, j));
    if (isEmpty()) return false;
    cindex_t n = getDimension();
    const raw_t* d = getMatrix();
    // A bound no tighter than the current entry changes nothing and keeps a shared body.
    if (b >= d[i * n + j]) return true;
    // The new bound against the reverse entry leaves no valuation, so the zone becomes empty
    // without copying.
    if (rawContradicts(b, d[j * n + i])) {
        setEmptyKeepDim();
        return false;
    }
    raw_t* m = makeUnique();
    m[i * n + j] = b;
    // Only one entry changed, so an incremental closure on i and j restores closedness.
    dbm_closeConstraint(m, n, i, j);
    return true;
}

bool dbm_t::constrainClock(cindex_t k, int32_t v)
{
    QUORVA_DBM_REQUIRE(!isEmpty() && k < getDimension());
    if (isEmpty()) return false;
    cindex_t n = getDimension();
    const raw_t* d = getMatrix();
    // x_k == v is x_k - x_0 <= v at (k,0) and x_0 - x_k <= -v at (0,k); -v is taken in 64 bits so
    // it cannot overflow.
    raw_t upper = rawWeak(v);
    raw_t lower = rawWeak(-int64_t{v});
    bool tightenUpper = upper < d[k * n];
    bool tightenLower = lower < d[k];
    if (!tightenUpper && !tightenLower) return true;
    // An existing entry at least as tight as the new bound is kept.
    if (!tightenUpper) upper = d[k * n];
    if (!tightenLower) lower = d[k];
    if (rawContradicts(upper, lower)) {
        setEmptyKeepDim();
        return false;
    }
    raw_t* m = makeUnique();
    m[k * n] = upper;
    m[k] = lower;
    // Both changed entries join clocks 0 and k, so the closure pivots on those two; a failed
    // closure means the zone is empty.
    if (!dbm_closePivot(m, n, 0) || !dbm_closePivot(m, n, k)) {
        setEmptyKeepDim();
        return false;
    }
    return true;
}

namespace {
// Applies the constraints to the private matrix m known to tighten at least two entries.
bool applySeveral(raw_t* m, cindex_t n, const cindex_t* table, const ClockConstraint* c, size_t count)
{
    ClockBits bits(n);
    for (size_t k = 0; k < count; ++k) {
        cindex_t i = table ? table[c[k].i] : c[k].i;
        cindex_t j = table ? table[c[k].j] : c[k].j;
        // Comparing with m as already tightened keeps the tightest of several constraints on one
        // entry.
        if (c[k].bound < m[i * n + j]) {
            m[i * n + j] = c[k].bound;
            setBit(bits.data(), i);
            setBit(bits.data(), j);
        }
    }
    // Only the marked clocks serve as pivots.
    return dbm_closePivots(m, n, bits.data());
}
}  // namespace

bool dbm_t::constrainN(const ClockConstraint* constraints, size_t count)
{
    return constrainNIndexed(nullptr, constraints, count);
}

bool dbm_t::constrainNIndexed(const cindex_t* table, const ClockConstraint* constraints, size_t count)
{
    QUORVA_DBM_REQUIRE(!isEmpty() && detail::constraintsWithin(table, constraints, count, getDimension()));
    if (isEmpty()) return false;
    // No constraints leave the zone unchanged and non-empty.
    if (count == 0) return true;
    cindex_t n = getDimension();
    // An unshared body goes straight to the raw functions with no scan.
    if (!isShared()) {
        raw_t* m = makeUnique();
        bool nonEmpty = table ? dbm_constrainNIndexed(m, n, table, constraints, count)
                              : dbm_constrainN(m, n, constraints, count);
        if (!nonEmpty) setEmptyKeepDim();
        return nonEmpty;
    }
    // On a shared body each constraint is checked against the unchanged matrix only, counting
    // those that tighten and keeping the last; a contradiction here empties the zone without a
    // copy, and others are left to the closure.
    const raw_t* d = getMatrix();
    size_t tighter = 0;
    size_t position = 0;
    for (size_t k = 0; k < count; ++k) {
        cindex_t i = table ? table[constraints[k].i] : constraints[k].i;
        cindex_t j = table ? table[constraints[k].j] : constraints[k].j;
        raw_t b = constraints[k].bound;
        if (b >= d[i * n + j]) continue;
        if (rawContradicts(b, d[j * n + i])) {
            setEmptyKeepDim();
            return false;
        }
        ++tighter;
        position = k;
    }
    if (tighter == 0) return true;
    raw_t* m = makeUnique();
    // A single tightening constraint takes the cheaper incremental closure.
    if (tighter == 1) {
        cindex_t i = table ? table[constraints[position].i] : constraints[position].i;
        cindex_t j = table ? table[constraints[position].j] : constraints[position].j;
        m[i * n + j] = constraints[position].bound;
        dbm_closeConstraint(m, n, i, j);
        return true;
    }
    if (!applySeveral(m, n, table, constraints, count)) {
        setEmptyKeepDim();
        return false;
    }
    return true;
}

bool dbm_t::zeroAllExcept(cindex_t c)
{
    QUORVA_DBM_REQUIRE(isEmpty() || c < getDimension());
    if (isEmpty()) return false;
    cindex_t n = getDimension();
    // The body is made private before any change is known, so a shared body is always copied.
    raw_t* m = makeUnique();
    ClockBits bits(n);
    size_t changed = 0;
    cindex_t lastI = 0, lastJ = 0;
    bool empty = false;
    for (cindex_t j = 0; j < n && !empty; ++j) {
        if (j == c) continue;
        for (cindex_t k = 0; k < n && !empty; ++k) {
            // Entries already at most <= 0 need no change; diagonal entries and those of c are
            // kept.
            if (k == c || k == j || m[j * n + k] <= rawLessEqualZero) continue;
            m[j * n + k] = rawLessEqualZero;
            setBit(bits.data(), j);
            setBit(bits.data(), k);
            ++changed;
            lastI = j;
            lastJ = k;
            // Entry (k, j) tighter than <= 0 conflicts with the <= 0 just written at (j, k), so
            // the zone is empty and both loops stop.
            empty = m[k * n + j] < rawLessEqualZero;
        }
    }
    // Several changed entries are closed through the marked pivots, one through the incremental
    // closure; with none the matrix stays closed as it was.
    if (!empty && changed > 1)
        empty = !dbm_closePivots(m, n, bits.data());
    else if (!empty && changed == 1)
        dbm_closeConstraint(m, n, lastI, lastJ);
    if (empty) {
        setEmptyKeepDim();
        return false;
    }
    return true;
}

bool dbm_t::intersectCore(const raw_t* m, cindex_t n)
{
    QUORVA_DBM_REQUIRE(!isEmpty() && n == getDimension());
    if (isEmpty()) return false;
    // The relation test only serves a shared body, where it may spare the copy.
    if (isShared()) {
        Relation r = dbm_relation(getMatrix(), m, n);
        // This zone holds m, so the intersection is m itself and the caller takes m's zone.
        if (r == Superset) return true;
        // For any relation other than Superset or Different this zone lies inside m and stays as
        // it is.
        if (r != Different) return false;
        // The pairwise test suffices: dbm_intersection below finds the other empty results.
        if (!dbm_pairwiseIntersects(getMatrix(), m, n)) {
            setEmptyKeepDim();
            return false;
        }
    }
    // Once intersected in place the result is false whatever the outcome; only the shared Superset
    // case returns true.
    if (!dbm_intersection(makeUnique(), m, n)) setEmptyKeepDim();
    return false;
}

void dbm_t::intersectRaw(const raw_t* m)
{
    // True from intersectCore means the result is m, so the handle takes a fresh copy of it.
    if (!isEmpty() && intersectCore(m, getDimension())) adoptCopy(m, getDimension());
}

void dbm_t::intersect(const dbm_t& other)
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (isEmpty()) return;
    if (other.isEmpty()) {
        setEmptyKeepDim();
        return;
    }
    // On true the result equals other, so its body is shared instead of a private copy being kept.
    if (intersectCore(other.getMatrix(), getDimension())) *this = other;
}

}  // namespace dbm
