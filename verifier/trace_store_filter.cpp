// The trace-store filter and its factory.
#include "verifier/trace_store_filter.h"

#include "pipeline/property_keys.h"
#include "runtime/edge_tuple.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"

void TraceStoreFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::traceStoreKey) store = pipeline::traceStoreKey.unwrap(value);
}

bool TraceStoreFilter::put(Successor* successor)
{
    if (!store) return next->put(successor);
    PooledState state(successor->state);
    // The record outlives the put, and the transition may sit in a buffer of an earlier stage
    // (an empty one is kept as it is: it names no edge).
    const EdgeTuple transition = successor->transition;
    state->traceId = store->append(*transition == nullptr ? transition : EdgeTupleTable::intern(transition),
                                   state->traceId);
    state.handOut();
    bool accepted;
    try {
        accepted = next->put(successor);
    } catch (...) {
        // The state is the next stage's now; only the record that names it is ours to undo.
        store->removeLast();
        throw;
    }
    if (!accepted) store->removeLast();
    return accepted;
}

pipeline::Connectable* makeTraceStoreFilter(FilterConfiguration*, const char*)
{
    return new TraceStoreFilter();
}
