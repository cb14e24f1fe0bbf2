// The successor stage that extrapolates zones by the model-wide maximal bounds, split on the
// model's difference constraints, and then frees the inactive clocks.
#ifndef QUORVA_PIPELINE_EXTRAPOLATION_FILTER_H
#define QUORVA_PIPELINE_EXTRAPOLATION_FILTER_H

#include <cstdint>
#include <vector>

#include "dbm/constraints.h"
#include "pipeline/active_clock_reduction_filter.h"

class FilterConfiguration;

/// Global extrapolation: one maximal constant per clock over the whole model and the property,
/// and the model's and property's difference constraints, which the extrapolation never
/// crosses (the zones are split on them first). Frees the inactive clocks afterwards.
class ExtrapolationFilter : public ActiveClockReductionFilter
{
public:
    /// The base's init, then the bounds of the whole model merged with the property's.
    void init() override;
    /// Extrapolates x's zone, frees its inactive clocks and forwards x.
    bool put(Successor* x) override;

private:
    /// The difference constraints of the model and the property.
    std::vector<dbm::ClockConstraint> diagonals;
    /// Per clock, the larger of its two bounds over the model and the property; 0 for clock 0.
    std::vector<int32_t> maxBounds;
    /// The fastest-trace clock of this run, -1 for none.
    int hidden = -1;
};

/// The factory of "extrapolation-filter" and "difference-extrapolation-filter".
pipeline::Connectable* makeExtrapolationFilter(FilterConfiguration* configuration, const char* name);

#endif
