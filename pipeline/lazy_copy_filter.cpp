// The copy filters: give every transition of one expansion a state of its own.
#include "pipeline/lazy_copy_filter.h"

#include "runtime/symbolic_state.h"

bool LazyCopyFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state;
    const EdgeTuple transition = successor->transition;
    const bool held = takePending();
    if (*transition != nullptr) {
        if (held) forward(reducing ? state->copy() : state->clone());
        pending.assign(transition, transition + nullTerminatedLength(transition));
        return true;
    }
    if (!held) {
        state->release();
        return true;
    }
    if (reducing) state->canonize();
    forward(state);
    return true;
}

bool LazyCopyFilter::takePending()
{
    // The hold is emptied before anything is forwarded, so that an exception from the next stage
    // cannot leave a stale transition to be sent with the state of a later batch.
    forwarding.swap(pending);
    pending.clear();
    return !forwarding.empty();
}

void LazyCopyFilter::forward(SymbolicState* state)
{
    Successor successor;
    successor.state = state;
    successor.transition = forwarding.data();
    next->put(&successor);
}

pipeline::Connectable* makeLazyCopyFilter(FilterConfiguration*, const char*) { return new LazyCopyFilter(); }

pipeline::Connectable* makeReducingLazyCopyFilter(FilterConfiguration*, const char*)
{
    return new ReducingLazyCopyFilter();
}
