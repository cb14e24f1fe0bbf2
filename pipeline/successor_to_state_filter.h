// The filter that passes on a successor's state alone.
#ifndef QUORVA_PIPELINE_SUCCESSOR_TO_STATE_FILTER_H
#define QUORVA_PIPELINE_SUCCESSOR_TO_STATE_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"

class SymbolicState;

/// Puts each successor's state into the next stage and answers its answer; the transition and
/// the condition stay with the caller's successor.
class SuccessorToSymbolicStateFilter : public pipeline::AbstractFilter<Successor, SymbolicState>
{
public:
    bool put(Successor* successor) override { return next->put(successor->state); }
};

/// A new SuccessorToSymbolicStateFilter, owned by the caller.
inline SuccessorToSymbolicStateFilter* newSuccessorToSymbolicStateFilter()
{
    return new SuccessorToSymbolicStateFilter();
}

#endif
