// The stage that bounds the fastest-trace clock where no extrapolation stage would.
#ifndef QUORVA_PIPELINE_HIDDEN_CLOCK_FILTER_H
#define QUORVA_PIPELINE_HIDDEN_CLOCK_FILTER_H

#include "pipeline/extrapolation_support.h"
#include "pipeline/filter.h"
#include "pipeline/successor.h"

class FilterConfiguration;

/// Frees the upper bounds of the fastest-trace clock in each successor's zone and forwards the
/// successor, extrapolating no clock of the model; answers the next stage's answer.
class HiddenClockFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    bool put(Successor* successor) override
    {
        pipeline::freeHiddenClockUpperBounds(successor->state->zone, hiddenClock());
        return next->put(successor);
    }
};

/// A new HiddenClockFilter: the extrapolation stage of a fastest-trace search that extrapolates
/// no clock of the model.
inline pipeline::Connectable* makeHiddenClockFilter(FilterConfiguration*, const char*)
{
    return new HiddenClockFilter();
}

#endif
