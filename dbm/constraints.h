// Raw bounds, clock constraints and zone relations: the vocabulary of the zone library.
//
// A raw bound packs a bound value c and its strictness into one signed 32-bit word:
// (c << 1) | weak, where weak 1 means "<= c" and 0 means "< c". A smaller raw value is a
// tighter bound. Infinity is the strict bound 0x7ffffffe.
#ifndef QUORVA_DBM_CONSTRAINTS_H
#define QUORVA_DBM_CONSTRAINTS_H

#include <cstddef>
#include <cstdint>

/// One raw bound (see above).
using raw_t = int32_t;
/// A clock index or a matrix dimension.
using cindex_t = uint32_t;

namespace dbm {

/// The bound "< infinity": no constraint at all.
constexpr raw_t rawInfinity = 0x7ffffffe;
/// The largest finite raw bound.
constexpr raw_t rawMaxFinite = 0x7ffffffd;
/// The bound "<= 0".
constexpr raw_t rawLessEqualZero = 1;
/// The bound "< 0".
constexpr raw_t rawLessZero = 0;
/// Marker in per-clock bound arrays (plain values, not raw): the clock has no bound at all.
constexpr int32_t noClockBound = -0x3fffffff;
/// Upper-bound value reported when there is no finite upper bound (the value of infinity).
constexpr int32_t noUpperValue = 0x3fffffff;
/// Upper-bound value reported for an empty zone or federation (0xc0000001).
constexpr int32_t emptyUpperValue = -0x3fffffff;

/// The largest dimension a zone can have (a zone body keeps its dimension in 15 bits): the most
/// clocks a system can have, the reference clock included.
constexpr cindex_t maxDimension = 0x7fff;

/// Number of entries of a matrix of dimension dim.
constexpr size_t matrixWords(cindex_t dim) { return size_t{dim} * dim; }

/// The smallest finite raw bound whose negation is finite too. Finite entries of the matrices the
/// library holds lie in [rawMinFinite, rawMaxFinite]: bound values within +-(2^30 - 2).
constexpr raw_t rawMinFinite = 1 - rawMaxFinite;

/// True when the exact raw value r is a finite raw bound of the library's range.
constexpr bool rawInRange(int64_t r)
{
    return static_cast<uint64_t>(r - rawMinFinite) <= static_cast<uint64_t>(rawMaxFinite) - rawMinFinite;
}

/// Throws BoundOutOfRange ("Clock bound out of range"): a bound given to or derived by the library
/// lies outside the raw range, so no raw bound holds it exactly.
#if defined(__GNUC__)
__attribute__((cold))
#endif
[[noreturn]] void throwBoundOutOfRange();

/// The exact raw value r as a raw bound; throws BoundOutOfRange when it is outside the range.
constexpr raw_t rawChecked(int64_t r)
{
    return rawInRange(r) ? static_cast<raw_t>(r) : (throwBoundOutOfRange(), rawInfinity);
}
/// Raw bound of value c, weak ("<= c") when weak is true, strict ("< c") otherwise; throws
/// BoundOutOfRange beyond the range.
constexpr raw_t boundToRaw(int64_t c, bool weak) { return rawChecked(c * 2 + (weak ? 1 : 0)); }
/// Raw bound "<= c".
constexpr raw_t rawWeak(int64_t c) { return boundToRaw(c, true); }
/// Raw bound "< c".
constexpr raw_t rawStrict(int64_t c) { return boundToRaw(c, false); }
/// Bound value of a raw bound (0x3fffffff for infinity).
constexpr int32_t rawToBound(raw_t r) { return r >> 1; }
/// True when the raw bound is "<= c".
constexpr bool rawIsWeak(raw_t r) { return (r & 1) != 0; }
/// True when the raw bound is "< c".
constexpr bool rawIsStrict(raw_t r) { return (r & 1) == 0; }
/// True when the raw bound is not infinity.
constexpr bool rawIsFinite(raw_t r) { return r <= rawMaxFinite; }
/// Exact sum of two finite raw values in 64 bits (values add, weak only when both are weak), for
/// comparisons and for sums that are range-checked before they are stored.
constexpr int64_t rawWideSum(int64_t a, int64_t b) { return a + b - ((a | b) & 1); }
/// Sum of two finite raw bounds; throws BoundOutOfRange when it leaves the range.
constexpr raw_t rawAdd(raw_t a, raw_t b) { return rawChecked(rawWideSum(a, b)); }
/// Sum of two raw bounds that is infinity when either operand is.
constexpr raw_t rawAddOrInfinity(raw_t a, raw_t b)
{
    return (a == rawInfinity || b == rawInfinity) ? rawInfinity : rawAdd(a, b);
}
/// The bound on x_j - x_i that holds exactly where x_i - x_j bounded by r fails (r finite);
/// throws BoundOutOfRange below the range, whose negations are not finite.
constexpr raw_t rawNegate(raw_t r) { return rawChecked(int64_t{1} - r); }
/// True when a bound a on x_i - x_j and a bound b on x_j - x_i leave no valuation; an infinite
/// bound (or one beyond it) contradicts nothing.
constexpr bool rawContradicts(raw_t a, raw_t b)
{
    return rawIsFinite(a) && rawIsFinite(b) && int64_t{1} - a >= b;
}

/// The constraint x_i - x_j bounded by the raw bound `bound`.
struct ClockConstraint
{
    uint32_t i = 0;             // first clock index
    uint32_t j = 0;             // second clock index
    raw_t bound = rawInfinity;  // raw bound on x_i - x_j
};

/// Field-wise equality of two constraints.
constexpr bool operator==(const ClockConstraint& a, const ClockConstraint& b)
{
    return a.i == b.i && a.j == b.j && a.bound == b.bound;
}
/// Field-wise inequality of two constraints.
constexpr bool operator!=(const ClockConstraint& a, const ClockConstraint& b) { return !(a == b); }
/// Lexicographic order on (i, j, bound), for ordered sets of constraints.
constexpr bool operator<(const ClockConstraint& a, const ClockConstraint& b)
{
    return a.i != b.i ? a.i < b.i : a.j != b.j ? a.j < b.j : a.bound < b.bound;
}

/// Relation of a first zone A to a second zone B; bit 0: A includes B, bit 1: B includes A.
enum Relation : int
{
    Different = 0,  // neither includes the other
    Superset = 1,   // A includes B
    Subset = 2,     // A is included in B
    Equal = 3       // both
};

}  // namespace dbm

#endif
