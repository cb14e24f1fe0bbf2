// The stage that turns an enabled transition of a source state into the successor state.
#include "pipeline/successor_filter.h"

#include "pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/pooled_state.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

void SuccessorFilter::setProperty(const char* key, void* value)
{
    // For this key, value must point to an int. The option is copied at once, so later changes to
    // that int are not seen.
    if (key == pipeline::spaceOptKey) reduction = *pipeline::spaceOptKey.unwrap(value);
}

int SuccessorFilter::storeFlag(int reduction, const SymbolicState& s, EdgeTuple transition)
{
    switch (reduction) {
    case 0:
        return 1;
    case 1:
        // Reduction 1 gives flag 0 only when s is committed and the transition's edges avoid
        // marked locations. For example, an uncommitted state reached the same way still gets 1.
        return s.isCommitted() && s.edgesAvoidMarkedLocations(transition) ? 0 : 1;
    default:
        return s.edgesAvoidMarkedLocations(transition) ? 0 : 1;
    }
}

bool SuccessorFilter::put(Successor* x)
{
    SymbolicState* s = x->state;
    PooledState owned(s);
    const EdgeTuple t = x->transition;
    // Every clock guard is tested before any process moves. A failing guard leaves the locations
    // as they were, and owned returns s to the pool.
    for (EdgeTuple e = t; *e != nullptr; ++e) {
        if (!(*e)->evaluateClockGuard(s)) return false;
    }
    for (EdgeTuple e = t; *e != nullptr; ++e)
        s->locations[(*e)->getProcess()->getNumber()] = (*e)->getTarget();
    // applyUpdates sees s with the participating processes already at their target locations.
    s->system->applyUpdates(s, t);
    s->storeFlag = storeFlag(reduction, *s, t);
    // Ownership passes to the next stage before its put. If that stage throws, s is not released
    // here.
    owned.handOut();
    return next->put(x);
}

pipeline::Connectable* makeSuccessorFilter(FilterConfiguration* /*configuration*/, const char* /*name*/)
{
    return new SuccessorFilter();
}
