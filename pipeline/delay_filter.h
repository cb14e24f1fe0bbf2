// The stage that lets time pass on a successor's zone and restricts it to the invariants.
#ifndef QUORVA_PIPELINE_DELAY_FILTER_H
#define QUORVA_PIPELINE_DELAY_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"

class FilterConfiguration;

/// Lets time pass on the zone unless a current location is urgent or committed or an urgent
/// synchronisation is enabled, then restricts the zone to the invariants of the current
/// locations (always, also without delay).
class DelayFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    DelayFilter() = default;

    /// Delays and applies the invariants; false, the state back in its pool, when they leave
    /// nothing; otherwise the next stage's answer. On an exception before forwarding the state
    /// goes back to its pool.
    bool put(Successor* x) override;
};

/// A new DelayFilter, for the component name "delay-filter".
pipeline::Connectable* makeDelayFilter(FilterConfiguration* configuration, const char* name);

#endif
