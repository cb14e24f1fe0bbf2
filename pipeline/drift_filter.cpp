// The stage that widens a successor's zone by one time unit of clock drift.
#include "pipeline/drift_filter.h"

#include "runtime/symbolic_state.h"

bool DriftFilter::put(Successor* x)
{
    try {
        x->state->zone.enlargeWeakBounds();
    } catch (...) {
        x->state->release();
        throw;
    }
    return next->put(x);
}

pipeline::Connectable* makeDriftFilter(FilterConfiguration* /*configuration*/, const char* /*name*/)
{
    return new DriftFilter();
}
