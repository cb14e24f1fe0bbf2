// Helpers shared by the zone-abstracting successor stages: clock count, set-up checks, the bound of
// the fastest-trace clock and the release of a successor's state when changing its zone fails.
#ifndef QUORVA_PIPELINE_EXTRAPOLATION_SUPPORT_H
#define QUORVA_PIPELINE_EXTRAPOLATION_SUPPORT_H

#include <algorithm>

#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/exceptions.h"
#include "runtime/extrapolation_info.h"
#include "runtime/location.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace pipeline {
/// The zone dimension of system (the reference clock included), at least 1.
inline int clockCountOf(const System& system) { return std::max(1, static_cast<int>(system.dimension())); }

/// Acts on the keys every such stage takes: "verifier:SYSTEM" (a counted reference, and its
/// clock count) and "verifier:EXPRESSION_INFO" (copied into info unless it is info itself).
/// True when key was one of them.
inline bool takeModelProperty(const char* key, void* value, Counted<System>& system, int& clockCount,
                              ExtrapolationInfo& info)
{
    if (key == systemKey) {
        system = systemKey.unwrap(value);
        if (system) clockCount = clockCountOf(*system);
        return true;
    }
    if (key == expressionInfoKey) {
        ExtrapolationInfo* bounds = expressionInfoKey.unwrap(value);
        if (bounds != nullptr && bounds != &info) info = *bounds;
        return true;
    }
    return false;
}

/// The bounds that matter in location: the property's merged with the location's own.
inline ExtrapolationInfo boundsAt(const ExtrapolationInfo& property, const Location& location)
{
    ExtrapolationInfo bounds;
    bounds.merge(property);
    bounds.merge(location.getExtrapolation());
    return bounds;
}

/// Frees the upper bounds of the fastest-trace clock "#tau" (hidden, hiddenClock() read when the
/// stage starts) in zone, when the zone has that clock. No guard reads it and nothing resets it:
/// the fastest trace's cost reads its lower bounds alone, and with its upper bounds every zone
/// of a periodic run is new, so a search never ends. Its lower bounds stay exact.
inline void freeHiddenClockUpperBounds(dbm::fed_t& zone, int hidden)
{
    if (hidden > 0 && static_cast<cindex_t>(hidden) < zone.getDimension())
        zone.freeUpper(static_cast<cindex_t>(hidden));
}

/// Raises Bug naming the stage when no system was sent before init.
inline void requireSystem(const Counted<System>& system, const char* stage)
{
    if (!system) throw Bug(std::string(stage) + " initialised without \"verifier:SYSTEM\".");
}

/// Applies change to the zone of x's state, whose dimension must not exceed capacity (the
/// clocks the stage's arrays hold). When it throws (or the dimension is too large), the state
/// goes back to its pool before the exception leaves, since it is not handed on.
template <typename Change>
void changeZoneOrRelease(Successor* x, int capacity, Change&& change)
{
    PooledState state(x->state);
    dbm::fed_t& zone = state->zone;
    if (static_cast<int>(zone.getDimension()) > capacity)
        throw Bug("A zone has more clocks than the system the stage was initialised for.");
    change(zone);
    state.handOut();
}
}

#endif
