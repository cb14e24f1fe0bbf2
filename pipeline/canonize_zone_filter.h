// The canonize filter: canonises each successor's zone and forwards it.
#ifndef QUORVA_PIPELINE_CANONIZE_ZONE_FILTER_H
#define QUORVA_PIPELINE_CANONIZE_ZONE_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/symbolic_state.h"

class FilterConfiguration;

/// Passes each successor's state to SymbolicState::canonize (which changes nothing) and
/// forwards the successor; answers the next stage's answer.
class CanonizeZoneFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    bool put(Successor* successor) override
    {
        successor->state->canonize();
        return next->put(successor);
    }
};

/// Factory of "canonize-filter": a new CanonizeZoneFilter.
inline pipeline::Connectable* makeCanonizeZoneFilter(FilterConfiguration*, const char*)
{
    return new CanonizeZoneFilter();
}

#endif
