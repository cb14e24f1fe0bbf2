#ifndef QUORVA_LANG_CORE_RANGE_H
#define QUORVA_LANG_CORE_RANGE_H

#include <cstdint>

namespace VELK {
/// A closed interval of 32-bit signed integers. A range whose lower bound exceeds its upper
/// bound is empty; the canonical empty range (INT32_MAX, INT32_MIN) is the neutral element of
/// join and the absorbing element of intersect.
struct range_t
{
    int32_t lower;  ///< the least member
    int32_t upper;  ///< the greatest member

    /// The canonical empty range (INT32_MAX, INT32_MIN).
    range_t();
    /// The range v..v.
    explicit range_t(int32_t v);
    /// The range l..u, bounds kept as given (l > u gives a non-canonical empty range).
    range_t(int32_t l, int32_t u);

    /// True when both bounds are equal.
    bool operator==(const range_t& r) const;
    /// True when either bound differs.
    bool operator!=(const range_t& r) const;
    /// True when this lower bound is at most r's lower bound (upper bounds are ignored).
    bool lowerAtMost(const range_t& r) const;
    /// True when lower <= v <= upper.
    bool contains(int32_t v) const;
    /// True when upper < lower.
    bool isEmpty() const;
    /// The greater lower bound and the smaller upper bound.
    range_t intersect(const range_t& r) const;
    /// The smaller lower bound and the greater upper bound.
    range_t join(const range_t& r) const;
    /// The number of members in 32-bit unsigned arithmetic: 0 when empty, and 0 for the
    ///  full range (its 2^32 members wrap).
    uint32_t size() const;
};
}

#endif
