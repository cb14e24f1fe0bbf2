// The stage that turns an enabled transition of a source state into the successor state.
#ifndef QUORVA_PIPELINE_SUCCESSOR_FILTER_H
#define QUORVA_PIPELINE_SUCCESSOR_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/edge_tuple.h"

class FilterConfiguration;
class SymbolicState;

/// Computes a successor in place: the clock guards of the transition's edges restrict the zone,
/// the participating processes move to their targets, the updates run, and the store flag is set
/// from the state-space reduction. The state of a successor that a guard empties goes back to
/// its pool and the answer is false.
class SuccessorFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    SuccessorFilter() = default;

    /// "verifier:SPACEOPT" copies the reduction option; other keys are ignored.
    void setProperty(const char* key, void* value) override;
    /// Computes the successor and forwards it; false when a clock guard empties the zone. On an
    /// exception from a guard or an update the state goes back to its pool.
    bool put(Successor* x) override;

    /// The store flag of state s reached by transitions: 1 keeps s in the passed set after its
    /// exploration. reduction 0 keeps every state; 1 drops committed states unless the
    /// transition entered a loop entry; any other value drops every state unless it did.
    static int storeFlag(int reduction, const SymbolicState& s, EdgeTuple transition);

private:
    /// 0 none, 1 conservative, any other value aggressive.
    int reduction = 1;
};

/// A new SuccessorFilter, for the component name "successor-filter".
pipeline::Connectable* makeSuccessorFilter(FilterConfiguration* configuration, const char* name);

#endif
