// The stage that lets time pass on a successor's zone and restricts it to the invariants.
#include "pipeline/delay_filter.h"

#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

bool DelayFilter::put(Successor* x)
{
    PooledState s(x->state);
    if (!s->isUrgentOrCommitted() && !s->hasEnabledUrgentEdge()) s->delay();
    if (!s->system->checkInvariants(s.get())) return false;
    s.handOut();
    return next->put(x);
}

pipeline::Connectable* makeDelayFilter(FilterConfiguration* /*configuration*/, const char* /*name*/)
{
    return new DelayFilter();
}
