// The stage that widens a successor's zone by one time unit of clock drift.
#ifndef QUORVA_PIPELINE_DRIFT_FILTER_H
#define QUORVA_PIPELINE_DRIFT_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"

class FilterConfiguration;

/// Widens the zone with its enlarged copy (lower bounds strict, <= c becomes < c + 1) and
/// forwards every successor; it never rejects one by itself.
class DriftFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    DriftFilter() = default;

    /// Widens and forwards; the next stage's answer. On an exception while widening the state
    /// goes back to its pool.
    bool put(Successor* x) override;
};

/// A new DriftFilter, for the component name "drift-widener".
pipeline::Connectable* makeDriftFilter(FilterConfiguration* configuration, const char* name);

#endif
