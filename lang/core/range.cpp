/*
 * Implements closed 32-bit integer intervals, where lower > upper means empty; intersect and join
 * combine the bounds with max and min, and size counts members in unsigned arithmetic.
 */
#include "lang/core/range.h"

#include <algorithm>
#include <climits>

namespace VELK {
range_t::range_t() : lower(INT32_MAX), upper(INT32_MIN) {}

range_t::range_t(int32_t v) : lower(v), upper(v) {}

range_t::range_t(int32_t l, int32_t u) : lower(l), upper(u) {}

bool range_t::operator==(const range_t& r) const { return lower == r.lower && upper == r.upper; }

bool range_t::operator!=(const range_t& r) const { return !(*this == r); }

bool range_t::lowerAtMost(const range_t& r) const { return lower <= r.lower; }

bool range_t::contains(int32_t v) const { return lower <= v && v <= upper; }

bool range_t::isEmpty() const { return upper < lower; }

range_t range_t::intersect(const range_t& r) const
{
    // Disjoint ranges give an empty, non-canonical result: (1,5) with (7,9) yields (7,5).
    return range_t(std::max(lower, r.lower), std::min(upper, r.upper));
}

range_t range_t::join(const range_t& r) const
{
    return range_t(std::min(lower, r.lower), std::max(upper, r.upper));
}

uint32_t range_t::size() const
{
    // Example: (-2,3) gives 3 - 4294967294 + 1, which wraps to 6.
    if (lower > upper) {
        return 0;
    }
    // Unsigned arithmetic: the full range has 2^32 members, which wraps to 0.
    return static_cast<uint32_t>(upper) - static_cast<uint32_t>(lower) + 1u;
}
}
