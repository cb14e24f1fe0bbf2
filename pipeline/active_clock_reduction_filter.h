// The successor stage that frees, in every zone, the clocks no current location can compare.
#ifndef QUORVA_PIPELINE_ACTIVE_CLOCK_REDUCTION_FILTER_H
#define QUORVA_PIPELINE_ACTIVE_CLOCK_REDUCTION_FILTER_H

#include <cstdint>
#include <vector>

#include "pipeline/filter.h"
#include "pipeline/per_location_table.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/extrapolation_info.h"
#include "runtime/model_visitor.h"
#include "runtime/system.h"

/// Frees the inactive clocks of every successor's zone. A clock is active in a location when
/// the location's own bounds or the property's record a bound for it, or it takes part in one
/// of their difference constraints; in a state, when it is active in some current location.
/// The hidden clock "#tau" is never freed. Zones that differ only in irrelevant clocks become
/// equal, which shrinks the state space.
class ActiveClockReductionFilter : public pipeline::AbstractFilter<Successor, Successor>, private ModelVisitor
{
public:
    /// Computes the active clocks of every location. Runs after "verifier:SYSTEM" (required;
    /// Bug without it) and "verifier:EXPRESSION_INFO".
    void init() override;
    /// Takes "verifier:SYSTEM" (counted) and copies "verifier:EXPRESSION_INFO"; ignores
    /// other keys.
    void setProperty(const char* key, void* value) override;
    /// Frees the inactive clocks of x's zone and forwards x; answers the next stage's answer.
    bool put(Successor* x) override;

protected:
    /// The property's clock bounds.
    ExtrapolationInfo info;
    Counted<System> system;
    /// Number of clocks of the system, the reference clock included.
    int clockCount = 1;

private:
    /// Records the clocks active in location.
    void visitLocation(Location* location) override;

    pipeline::PerLocationTable<cindex_t> activeClocks;
    /// Scratch of put: one flag per clock.
    std::vector<uint8_t> activeFlags;
};

#endif
