// Operations on bare difference bound matrices (DBMs).
//
// A DBM of dimension dim is dim x dim raw bounds in row-major order; entry (i, j), at index
// i*dim + j, bounds x_i - x_j, and clock 0 is the reference clock whose value is always 0.
// The functions allocate nothing for ordinary dimensions and know nothing of sharing.
// Unless stated otherwise a function that changes a matrix expects it closed and non-empty and
// leaves it closed when it returns true. A function that finds a matrix empty returns false;
// the matrix is then only good for dbm_isEmpty (which answers true) and must be discarded.
// Indices must be below dim; bit strings hold clock k in bit k % 32 of word k / 32.
#ifndef QUORVA_DBM_DBM_H
#define QUORVA_DBM_DBM_H

#include "dbm/constraints.h"
#include "dbm/mingraph.h"

#include <cstddef>
#include <cstdint>

// ---- Initial zone, closure and emptiness -------------------------------------------------

/// Makes dbm the initial zone: every clock >= 0 and otherwise free. dim >= 1.
void dbm_setInit(raw_t* dbm, cindex_t dim);

/// True when dbm is exactly the initial zone.
bool dbm_isInit(const raw_t* dbm, cindex_t dim);

/// Closes dbm (all-pairs shortest paths); false when it is empty, with the empty mark in (0, 0).
bool dbm_close(raw_t* dbm, cindex_t dim);

/// Relaxes every entry through the single pivot clock k; false (with the empty mark) when a
/// negative diagonal entry appears.
bool dbm_closePivot(raw_t* dbm, cindex_t dim, cindex_t k);

/// Relaxes through every clock set in the bit string pivots, in increasing order; false at the
/// first negative diagonal entry (left where it arose). Equals a full closure when dbm was closed
/// before some entries were tightened and both clocks of every tightened entry are set.
bool dbm_closePivots(raw_t* dbm, cindex_t dim, const uint32_t* pivots);

/// Re-closes dbm after entry (i, j) alone was lowered on a closed matrix, with (i, j) + (j, i)
/// still at least "<= 0". Makes no emptiness test.
void dbm_closeConstraint(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j);

/// Relaxes through every clock k whose lower[k] or upper[k] is not dbm::noClockBound; no
/// emptiness test. Used after the LU extrapolations.
void dbm_closeBoundedPivots(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper);

/// True when dbm is closed (every entry at most every two-step path).
bool dbm_isClosed(const raw_t* dbm, cindex_t dim);

/// True when some diagonal entry is below "<= 0".
bool dbm_isEmpty(const raw_t* dbm, cindex_t dim);

/// True when no diagonal entry is above "<= 0".
bool dbm_isDiagonalTight(const raw_t* dbm, cindex_t dim);

/// True when dbm is closed, non-empty and every clock is >= 0.
bool dbm_isValid(const raw_t* dbm, cindex_t dim);

// ---- Constraints --------------------------------------------------------------------------

/// Conjoins x_i - x_j bounded by the raw bound; false when dbm becomes empty.
bool dbm_constrain(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j, raw_t bound);

/// Conjoins n constraints; false when dbm becomes empty.
bool dbm_constrainN(raw_t* dbm, cindex_t dim, const dbm::ClockConstraint* constraints, size_t n);

/// Conjoins n constraints whose clocks are first translated through indexTable (system clock
/// number to row of dbm); false when dbm becomes empty.
bool dbm_constrainNIndexed(raw_t* dbm, cindex_t dim, const cindex_t* indexTable,
                           const dbm::ClockConstraint* constraints, size_t n);

/// Conjoins x_k == value; false when dbm becomes empty.
bool dbm_constrainClock(raw_t* dbm, cindex_t dim, cindex_t k, int32_t value);

/// Lowers entry (i, j) to the raw bound without closing and marks clocks i and j in touched;
/// false (marking nothing) when the bound contradicts entry (j, i). Close later with
/// dbm_closePivots over touched.
bool dbm_tightenAndMark(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j, raw_t bound, uint32_t* touched);

// ---- Delay, reset, free, update, swap and weakening ---------------------------------------

/// Delay: removes every upper bound on the clocks.
void dbm_up(raw_t* dbm, cindex_t dim);

/// Inverse delay of the clocks first .. dim-1 (pass 1 for every clock).
void dbm_down(raw_t* dbm, cindex_t dim, cindex_t first);

/// Delay in which the clocks set in stopped keep their values (clock 0 is never stopped).
void dbm_upStop(raw_t* dbm, cindex_t dim, const uint32_t* stopped);

/// Inverse delay in which the clocks set in stopped keep their values.
void dbm_downStop(raw_t* dbm, cindex_t dim, const uint32_t* stopped);

/// Frees clock k: x_k >= 0 is its only constraint. k >= 1.
void dbm_freeClock(raw_t* dbm, cindex_t dim, cindex_t k);

/// Removes every upper bound of x_k (row k). k >= 1.
void dbm_freeUpper(raw_t* dbm, cindex_t dim, cindex_t k);

/// Removes every lower bound of x_k (column k), leaving x_k >= 0. k >= 1.
void dbm_freeLower(raw_t* dbm, cindex_t dim, cindex_t k);

/// Removes every upper bound of every clock.
void dbm_freeAllUpper(raw_t* dbm, cindex_t dim);

/// Removes every lower bound of every clock, leaving the clocks >= 0.
void dbm_freeAllLower(raw_t* dbm, cindex_t dim);

/// True when entry (0, 0) is "<= 0" and dbm_freeAllUpper would change nothing.
bool dbm_isAllUpperFree(const raw_t* dbm, cindex_t dim);

/// 0 when dbm_freeAllLower would change nothing, else i | (j << 16) of the first entry (i, j) it
/// would change, rows first.
uint32_t dbm_checkAllLowerFree(const raw_t* dbm, cindex_t dim);

/// Assignment x_k := value. k >= 1.
void dbm_updateValue(raw_t* dbm, cindex_t dim, cindex_t k, int32_t value);

/// Assignment x_i := x_j.
void dbm_copyClock(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j);

/// Assignment x_k := x_k + value.
void dbm_shiftClock(raw_t* dbm, cindex_t dim, cindex_t k, int32_t value);

/// Assignment x_i := x_j + value.
void dbm_assignSum(raw_t* dbm, cindex_t dim, cindex_t i, cindex_t j, int32_t value);

/// Exchanges clocks x and y (rows and columns).
void dbm_swapClocks(raw_t* dbm, cindex_t dim, cindex_t x, cindex_t y);

/// Makes every strict finite bound non-strict; entry (0, 0) is left as it is.
void dbm_weakenAll(raw_t* dbm, cindex_t dim);

/// Makes the strict finite bounds of row k non-strict, except where another entry keeps them
/// strict through a path.
void dbm_weakenRow(raw_t* dbm, cindex_t dim, cindex_t k);

/// The same as dbm_weakenRow for column k.
void dbm_weakenColumn(raw_t* dbm, cindex_t dim, cindex_t k);

// ---- Relations, inclusion, intersection and points ----------------------------------------

/// Relation of zone a to zone b (closed, non-empty, same dimension).
dbm::Relation dbm_relation(const raw_t* a, const raw_t* b, cindex_t dim);

/// True when zone a is included in zone b (closed, non-empty).
bool dbm_isSubsetEq(const raw_t* a, const raw_t* b, cindex_t dim);

/// "Different", "Superset", "Subset" or "Equal" for a relation code, "Error" for any other.
const char* dbm_relationName(int relation);

/// True when the closed, non-empty zones a and b have a common valuation.
bool dbm_intersects(const raw_t* a, const raw_t* b, cindex_t dim);

/// True when no pair of opposite entries of the closed, non-empty zones a and b contradicts.
/// False proves them disjoint; true proves them meeting only up to dimension 3. The cheap
/// pre-filter of operations that find an empty result on their own.
bool dbm_pairwiseIntersects(const raw_t* a, const raw_t* b, cindex_t dim);

/// dbm becomes dbm intersected with other (both closed, non-empty); false when that is empty.
bool dbm_intersection(raw_t* dbm, const raw_t* other, cindex_t dim);

/// dst becomes the intersection of the non-strict versions of a and b; false when empty.
bool dbm_weakenedIntersection(raw_t* dst, const raw_t* a, const raw_t* b, cindex_t dim);

/// dst becomes the element-wise maximum of dst and src: the smallest zone holding both.
void dbm_convexUnion(raw_t* dst, const raw_t* src, cindex_t dim);

/// True when the zero valuation lies in the closed zone.
bool dbm_hasZero(const raw_t* dbm, cindex_t dim);

/// True when no clock has an upper bound.
bool dbm_isUnbounded(const raw_t* dbm, cindex_t dim);

/// True when the integer valuation point (dim values, point[0] the reference) satisfies every
/// entry of dbm.
bool dbm_containsIntPoint(const int32_t* point, const raw_t* dbm, cindex_t dim);

/// True when the real valuation point satisfies every entry of dbm within 1e-14.
bool dbm_containsRealPoint(const double* point, const raw_t* dbm, cindex_t dim);

// ---- Clock remapping and helpers of the encoded form --------------------------------------

/// For clock sets oldBits and newBits (nWords words each, clock 0 in both): table[p] = row of
/// clock p in the new matrix for every p in newBits, columns[row] = old row or -1 for a clock
/// new to the set. Returns the new dimension. columns holds 32 * nWords entries.
cindex_t dbm_clockRemapTable(const uint32_t* oldBits, const uint32_t* newBits, size_t nWords, cindex_t* table,
                             int32_t* columns);

/// Copies src (oldDim) into dst (newDim) by the columns of dbm_clockRemapTable; clocks new to the
/// set enter free (>= 0).
void dbm_copyRemapped(raw_t* dst, const raw_t* src, cindex_t newDim, cindex_t oldDim, const int32_t* columns);

/// Moves the zone src over oldBits to dst over newBits and fills table as
/// dbm_clockRemapTable does; returns the new dimension.
cindex_t dbm_remapClocks(const raw_t* src, raw_t* dst, cindex_t oldDim, const uint32_t* oldBits,
                         const uint32_t* newBits, size_t nWords, cindex_t* table);

/// OR of the magnitudes of the finite entries (v, or -v-1 when negative); the entries fit 16
/// bits when it is below 32766.
uint32_t dbm_magnitudeMask(const raw_t* dbm, cindex_t dim);

/// Writes the first count set bits (in increasing position i*dim + j) of a dim x dim bit matrix
/// as out[k] = i | (j << 16).
void dbm_bitMatrixToCouples(const uint32_t* bits, uint32_t count, uint32_t* out, cindex_t dim);

// ---- Extrapolations -----------------------------------------------------------------------
// Bound arrays hold one plain value per clock (entry 0 for the reference clock, normally 0) or
// dbm::noClockBound. The matrix must be closed and non-empty and stays so.

/// Maximal-constant extrapolation with the bound max[i] of each clock. Requires max[0] == 0:
/// it runs as the lower/upper-bound one with max on both sides, where the reference clock's
/// entry takes part like any other.
void dbm_extrapolateMaxBounds(raw_t* dbm, cindex_t dim, const int32_t* max);

/// Maximal-constant extrapolation that keeps bounded differences between clocks. Requires
/// max[0] == 0, as dbm_extrapolateMaxBounds.
void dbm_extrapolateDiagonalMaxBounds(raw_t* dbm, cindex_t dim, const int32_t* max);

/// Lower/upper-bound extrapolation: lower[i] limits the upper bounds kept on x_i, upper[j] the
/// lower bounds kept on x_j.
void dbm_extrapolateLUBounds(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper);

/// Lower/upper-bound extrapolation that keeps bounded differences between clocks.
void dbm_extrapolateDiagonalLUBounds(raw_t* dbm, cindex_t dim, const int32_t* lower, const int32_t* upper);

#endif
