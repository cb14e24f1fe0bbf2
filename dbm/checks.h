// Precondition checks of the zone and federation entry points: on in debug and sanitizer
// builds, compiled out of release builds.
#ifndef QUORVA_DBM_CHECKS_H
#define QUORVA_DBM_CHECKS_H

#include <cstddef>
#include <cstdint>

#include "dbm/bits.h"
#include "dbm/constraints.h"

#if !defined(NDEBUG) || defined(QUORVA_SANITIZE)
#define QUORVA_DBM_CHECKS 1
#else
#define QUORVA_DBM_CHECKS 0
#endif

namespace dbm {

/// True when this build checks the preconditions of the zone library.
constexpr bool checksEnabled = QUORVA_DBM_CHECKS != 0;

namespace detail {
/// Writes "zone library precondition failed: <condition>" with its place to standard error
/// and aborts: a broken precondition is a fault of the caller.
[[noreturn]] void preconditionFailed(const char* condition, const char* function, const char* file, int line);

/// True when every clock of the constraints, read through table when there is one, lies
/// below dim.
inline bool constraintsWithin(const cindex_t* table, const ClockConstraint* constraints, size_t count,
                              cindex_t dim)
{
    for (size_t k = 0; k < count; ++k) {
        const cindex_t i = table ? table[constraints[k].i] : constraints[k].i;
        const cindex_t j = table ? table[constraints[k].j] : constraints[k].j;
        if (i >= dim || j >= dim) return false;
    }
    return true;
}

/// True when every new clock 1 .. newDim - 1 of a remapping table takes over a clock below
/// oldDim or is new (-1).
inline bool validRemapTable(const int32_t* table, cindex_t newDim, cindex_t oldDim)
{
    for (cindex_t i = 1; i < newDim; ++i)
        if (table[i] < -1 || table[i] >= static_cast<int32_t>(oldDim)) return false;
    return true;
}

/// True when the clock set bits of nWords words holds clock 0 and dim clocks in all.
inline bool clockSetOf(const uint32_t* bits, size_t nWords, cindex_t dim)
{
    return (bits[0] & 1) != 0 && countBits(bits, nWords) == dim;
}
}  // namespace detail

}  // namespace dbm

// Checks a precondition of a zone library entry point where checks are on. Otherwise the
// condition is only compiled, never evaluated, so release builds pay nothing.
#if QUORVA_DBM_CHECKS
#define QUORVA_DBM_REQUIRE(condition)                                                                        \
    ((condition) ? void(0) : ::dbm::detail::preconditionFailed(#condition, __func__, __FILE__, __LINE__))
#else
#define QUORVA_DBM_REQUIRE(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

#endif
