// The stage that widens a successor's zone by one time unit of clock drift.
#include "pipeline/drift_filter.h"

#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"

bool DriftFilter::put(Successor* x)
{
    PooledState state(x->state);
    state->zone.enlargeWeakBounds();
    state.handOut();
    return next->put(x);
}

pipeline::Connectable* makeDriftFilter(FilterConfiguration* /*configuration*/, const char* /*name*/)
{
    return new DriftFilter();
}
