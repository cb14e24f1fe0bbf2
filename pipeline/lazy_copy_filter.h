// The copy filters: give every transition of one expansion a state of its own.
#ifndef QUORVA_PIPELINE_LAZY_COPY_FILTER_H
#define QUORVA_PIPELINE_LAZY_COPY_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"

class FilterConfiguration;
class SymbolicState;

/// Turns the batch of one source state (one successor per enabled transition, all on the
/// source state and a transient tuple, then the end marker with the empty tuple) into one
/// successor per transition with a state of its own: every transition but the last works on a
/// clone, the last on the source state itself. Transitions leave interned, in arrival order,
/// without condition; a batch of only the end marker gives the state back to the pool.
/// Every put answers true.
class LazyCopyFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    LazyCopyFilter() = default;

    bool put(Successor* successor) override;

protected:
    /// With reducing, copies are made by SymbolicState::copy and the last state is canonised.
    explicit LazyCopyFilter(bool reducing) : reducing(reducing) {}

private:
    /// Forwards {state, transition, no condition}; the answer is not used.
    void forward(SymbolicState* state, EdgeTuple transition);

    const bool reducing = false;
    /// The interned transition held back until the next one (or the end marker) arrives.
    EdgeTuple pending = emptyEdgeTuple;
};

/// The copy filter that copies with SymbolicState::copy and canonises the last state.
class ReducingLazyCopyFilter : public LazyCopyFilter
{
public:
    ReducingLazyCopyFilter() : LazyCopyFilter(true) {}
};

/// Factory of "copy-filter": a new LazyCopyFilter.
pipeline::Connectable* makeLazyCopyFilter(FilterConfiguration* configuration, const char* name);
/// Factory of the reducing variant (registered under no name by default).
pipeline::Connectable* makeReducingLazyCopyFilter(FilterConfiguration* configuration, const char* name);

#endif
