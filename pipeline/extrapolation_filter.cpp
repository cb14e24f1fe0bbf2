// The successor stage that extrapolates zones by the model-wide maximal bounds, split on the
// model's difference constraints, and then frees the inactive clocks.
#include "pipeline/extrapolation_filter.h"

#include <algorithm>

#include "pipeline/extrapolation_support.h"
#include "runtime/symbolic_state.h"

void ExtrapolationFilter::init()
{
    ActiveClockReductionFilter::init();
    ExtrapolationInfo bounds(info);
    system->accept(bounds);
    maxBounds.assign(static_cast<size_t>(clockCount), 0);
    for (int i = 1; i < clockCount; ++i) {
        const cindex_t clock = static_cast<cindex_t>(i);
        maxBounds[clock] = std::max(bounds.getLowerBound(clock), bounds.getUpperBound(clock));
    }
    // Clock 0 keeps the bound 0 the zone library requires, whatever the bounds record for it.
    const std::set<dbm::ClockConstraint>& constraints = bounds.getDifferenceConstraints();
    diagonals.assign(constraints.begin(), constraints.end());
    hidden = hiddenClock();
}

bool ExtrapolationFilter::put(Successor* x)
{
    pipeline::changeZoneOrRelease(x, clockCount, [&](dbm::fed_t& zone) {
        zone.splitExtrapolate(diagonals.data(), diagonals.data() + diagonals.size(), maxBounds.data());
        // One maximal bound cannot keep the lower bounds of "#tau" and drop its upper bounds,
        // as the lower/upper extrapolation does: its bound is infinite, and this drops them.
        pipeline::freeHiddenClockUpperBounds(zone, hidden);
    });
    return ActiveClockReductionFilter::put(x);
}

pipeline::Connectable* makeExtrapolationFilter(FilterConfiguration*, const char*)
{
    return new ExtrapolationFilter();
}
