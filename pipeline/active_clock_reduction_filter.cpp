// The successor stage that frees, in every zone, the clocks no current location can compare.
#include "pipeline/active_clock_reduction_filter.h"

#include <algorithm>
#include <set>

#include "pipeline/extrapolation_support.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"

void ActiveClockReductionFilter::setProperty(const char* key, void* value)
{
    pipeline::takeModelProperty(key, value, system, clockCount, info);
}

void ActiveClockReductionFilter::init()
{
    pipeline::requireSystem(system, "The active-clock reduction");
    // One row per location of the system, indexed by the location's index.
    activeClocks.reset(system->getLocationTable().size());
    // The visit reaches visitLocation, which fills the rows; pack comes only after every row is
    // filled.
    system->accept(static_cast<ModelVisitor&>(*this));
    activeClocks.pack();
    // Sized by clockCount: changeZoneOrRelease rejects any zone wider than that, so put never
    // indexes past these flags.
    activeFlags.assign(static_cast<size_t>(clockCount), 0);
}

void ActiveClockReductionFilter::visitLocation(Location* location)
{
    const ExtrapolationInfo bounds = pipeline::boundsAt(info, *location);
    std::set<cindex_t> active;
    // Starts at 1, skipping the reference clock.
    for (int i = 1; i < clockCount; ++i) {
        const cindex_t clock = static_cast<cindex_t>(i);
        if (bounds.getLowerBound(clock) > ExtrapolationInfo::noBound ||
            bounds.getUpperBound(clock) > ExtrapolationInfo::noBound)
            active.insert(clock);
    }
    // Both clocks of a difference constraint count as active: a constraint on x - y makes x and y
    // active.
    for (const dbm::ClockConstraint& constraint : bounds.getDifferenceConstraints()) {
        active.insert(constraint.i);
        active.insert(constraint.j);
    }
    const size_t index = static_cast<size_t>(location->getIndex());
    for (cindex_t clock : active) {
        // Clock 0 is never freed, and no zone of the system has a clock beyond clockCount.
        if (clock >= 1 && clock < static_cast<cindex_t>(clockCount)) activeClocks.add(index, clock);
    }
}

bool ActiveClockReductionFilter::put(Successor* x)
{
    pipeline::changeZoneOrRelease(x, clockCount, [&](dbm::fed_t& zone) {
        const cindex_t dim = zone.getDimension();
        // Only the first dim flags are cleared, which wipes what the previous put left.
        std::fill(activeFlags.begin(), activeFlags.begin() + dim, 0);
        activeFlags[0] = 1;
        const int hidden = hiddenClock();
        if (hidden > 0 && static_cast<cindex_t>(hidden) < dim) activeFlags[static_cast<size_t>(hidden)] = 1;
        // Marks every clock recorded for any current location of the state.
        pipeline::forEachCurrentEntry(activeClocks, *x->state, [&](cindex_t clock) {
            if (clock < dim) activeFlags[clock] = 1;
        });
        // Frees each clock left unmarked. Clock 0 and "#tau" are never among them.
        for (cindex_t clock = 1; clock < dim; ++clock)
            if (activeFlags[clock] == 0) zone.freeClock(clock);
    });
    return next->put(x);
}
