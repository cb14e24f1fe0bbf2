// The copy filters: give every transition of one expansion a state of its own.
#include "pipeline/lazy_copy_filter.h"

#include "runtime/symbolic_state.h"

bool LazyCopyFilter::put(Successor* successor)
{
    // pending is emptied before anything is forwarded, so that an exception from the next
    // stage cannot leave a stale transition to be sent with the state of a later batch.
    const EdgeTuple held = pending;
    pending = emptyEdgeTuple;
    SymbolicState* state = successor->state;
    if (*successor->transition != nullptr) {
        if (*held != nullptr) forward(reducing ? state->copy() : state->clone(), held);
        pending = EdgeTupleTable::intern(successor->transition);
        return true;
    }
    if (*held == nullptr) {
        state->release();
        return true;
    }
    if (reducing) state->canonize();
    forward(state, held);
    return true;
}

void LazyCopyFilter::forward(SymbolicState* state, EdgeTuple transition)
{
    Successor successor;
    successor.state = state;
    successor.transition = transition;
    next->put(&successor);
}

pipeline::Connectable* makeLazyCopyFilter(FilterConfiguration*, const char*) { return new LazyCopyFilter(); }

pipeline::Connectable* makeReducingLazyCopyFilter(FilterConfiguration*, const char*)
{
    return new ReducingLazyCopyFilter();
}
