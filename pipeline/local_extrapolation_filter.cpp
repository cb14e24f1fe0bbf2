// The successor stages that extrapolate zones by the clock bounds of the current locations:
// maximal bounds per location, and separate lower and upper bounds per location.
#include "pipeline/local_extrapolation_filter.h"

#include <algorithm>

#include "base/exceptions.h"
#include "pipeline/extrapolation_support.h"
#include "pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"

template <typename Entry>
void LocalBoundsFilter<Entry>::setProperty(const char* key, void* value)
{
    pipeline::takeModelProperty(key, value, system, clockCount, info);
}

template <typename Entry>
void LocalBoundsFilter<Entry>::init()
{
    pipeline::requireSystem(system, "Local extrapolation");
    locationBounds.reset(system->getLocationTable().size());
    system->accept(static_cast<ModelVisitor&>(*this));
    locationBounds.pack();
}

template <typename Entry>
void LocalBoundsFilter<Entry>::visitLocation(Location* location)
{
    const ExtrapolationInfo bounds = pipeline::boundsAt(info, *location);
    if (bounds.hasDifferenceConstraints())
        throw RuntimeException("Local extrapolation is used with diagonal constraints.");
    // Clock 0 gets no entry: put keeps its bound at 0, which the maximal-bound extrapolation
    // requires and which a larger bound could not change for the lower/upper one.
    const size_t index = static_cast<size_t>(location->getIndex());
    for (int i = 1; i < clockCount; ++i) {
        const cindex_t clock = static_cast<cindex_t>(i);
        const int32_t lower = bounds.getLowerBound(clock);
        const int32_t upper = bounds.getUpperBound(clock);
        if (lower > ExtrapolationInfo::noBound || upper > ExtrapolationInfo::noBound)
            locationBounds.add(index, entryFor(clock, lower, upper));
    }
}

template class LocalBoundsFilter<ClockMaxBound>;
template class LocalBoundsFilter<ClockLUBound>;

// ---- Maximal bounds per location ------------------------------------------------------------

ClockMaxBound LocalExtrapolationFilter::entryFor(cindex_t clock, int32_t lower, int32_t upper) const
{
    return {clock, std::max(lower, upper)};
}

void LocalExtrapolationFilter::init()
{
    LocalBoundsFilter<ClockMaxBound>::init();
    bounds.assign(static_cast<size_t>(clockCount), ExtrapolationInfo::noBound);
}

bool LocalExtrapolationFilter::put(Successor* x)
{
    pipeline::changeZoneOrRelease(x, clockCount, [&](dbm::fed_t& zone) {
        std::fill(bounds.begin(), bounds.end(), ExtrapolationInfo::noBound);
        bounds[0] = 0;
        pipeline::forEachCurrentEntry(locationBounds, *x->state, [&](const ClockMaxBound& entry) {
            bounds[entry.clock] = std::max(bounds[entry.clock], entry.bound);
        });
        zone.extrapolateMaxBounds(bounds.data());
    });
    return next->put(x);
}

// ---- Lower and upper bounds per location ----------------------------------------------------

ClockLUBound LULocalExtrapolationFilter::entryFor(cindex_t clock, int32_t lower, int32_t upper) const
{
    if (separateBounds || static_cast<int>(clock) == hiddenClock()) return {clock, lower, upper};
    const int32_t larger = std::max(lower, upper);
    return {clock, larger, larger};
}

void LULocalExtrapolationFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::extrapolateLUKey) {
        const bool* flag = pipeline::extrapolateLUKey.unwrap(value);
        if (flag != nullptr) separateBounds = *flag;
        return;
    }
    LocalBoundsFilter<ClockLUBound>::setProperty(key, value);
}

void LULocalExtrapolationFilter::init()
{
    LocalBoundsFilter<ClockLUBound>::init();
    lowerBounds.assign(static_cast<size_t>(clockCount), ExtrapolationInfo::noBound);
    upperBounds.assign(static_cast<size_t>(clockCount), ExtrapolationInfo::noBound);
}

bool LULocalExtrapolationFilter::put(Successor* x)
{
    pipeline::changeZoneOrRelease(x, clockCount, [&](dbm::fed_t& zone) {
        std::fill(lowerBounds.begin(), lowerBounds.end(), ExtrapolationInfo::noBound);
        std::fill(upperBounds.begin(), upperBounds.end(), ExtrapolationInfo::noBound);
        lowerBounds[0] = 0;
        upperBounds[0] = 0;
        pipeline::forEachCurrentEntry(locationBounds, *x->state, [&](const ClockLUBound& entry) {
            lowerBounds[entry.clock] = std::max(lowerBounds[entry.clock], entry.lower);
            upperBounds[entry.clock] = std::max(upperBounds[entry.clock], entry.upper);
        });
        // The constants of lower-bound constraints (x > c) limit the upper bounds a zone keeps,
        // those of upper-bound constraints (x < c) the lower bounds. Swapped, the guard x >= 3
        // alone would free the zone 1 <= x <= 2 of its upper bound and enable that guard.
        zone.extrapolateLUBounds(lowerBounds.data(), upperBounds.data());
    });
    return next->put(x);
}

pipeline::Connectable* makeLocalExtrapolationFilter(FilterConfiguration*, const char*)
{
    return new LocalExtrapolationFilter();
}

pipeline::Connectable* makeLULocalExtrapolationFilter(FilterConfiguration*, const char*)
{
    return new LULocalExtrapolationFilter();
}
