// The copy filters: give every transition of one expansion a state of its own.
#ifndef QUORVA_PIPELINE_LAZY_COPY_FILTER_H
#define QUORVA_PIPELINE_LAZY_COPY_FILTER_H

#include <vector>

#include "pipeline/filter.h"
#include "pipeline/successor.h"

class FilterConfiguration;
class SymbolicState;

/// Turns the batch of one source state (one successor per enabled transition, all on the
/// source state and a transient tuple, then the end marker with the empty tuple) into one
/// successor per transition with a state of its own: every transition but the last works on a
/// clone, the last on the source state itself. Transitions leave in arrival order, without
/// condition, each in a buffer of this filter that is valid only during that put: a stage that
/// keeps one interns it. (Interning every transition here kept each broadcast tuple of a batch
/// for the rest of the model checker's life: 32,767 receivers made 256 KB a transition.) A
/// batch of only the end marker gives the state back to the pool. Every put answers true.
class LazyCopyFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    LazyCopyFilter() = default;

    /// Drops a transition held back by a batch that an exception ended, so that it cannot go
    /// out with a state of the next run.
    void init() override { pending.clear(); }
    bool put(Successor* successor) override;

protected:
    /// With reducing, copies are made by SymbolicState::copy and the last state is canonised.
    explicit LazyCopyFilter(bool reducing) : reducing(reducing) {}

private:
    /// Moves the held transition to forwarding and empties the hold; false when none was held.
    bool takePending();
    /// Forwards {state, forwarding, no condition}; the answer is not used.
    void forward(SymbolicState* state);

    const bool reducing = false;
    /// A copy of the transition held back until the next one (or the end marker) arrives,
    /// terminator included; empty when none is held.
    std::vector<const Edge*> pending;
    /// The transition being forwarded; its capacity is reused, so a put allocates only when a
    /// longer transition than ever before arrives.
    std::vector<const Edge*> forwarding;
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
