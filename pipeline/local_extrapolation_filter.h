// The successor stages that extrapolate zones by the clock bounds of the current locations:
// maximal bounds per location, and separate lower and upper bounds per location.
#ifndef QUORVA_PIPELINE_LOCAL_EXTRAPOLATION_FILTER_H
#define QUORVA_PIPELINE_LOCAL_EXTRAPOLATION_FILTER_H

#include <cstdint>
#include <vector>

#include "pipeline/filter.h"
#include "pipeline/per_location_table.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/extrapolation_info.h"
#include "runtime/model_visitor.h"
#include "runtime/system.h"

class FilterConfiguration;

/// What the per-location extrapolations share: the bounds of every location merged with the
/// property's, one Entry per bounded clock, computed once at init. A derived stage says what
/// it keeps of a clock's two bounds (entryFor) and how it extrapolates (put).
template <typename Entry>
class LocalBoundsFilter : public pipeline::AbstractFilter<Successor, Successor>, private ModelVisitor
{
public:
    /// Computes the entries of every location. Runs after "verifier:SYSTEM" (required; Bug
    /// without it) and "verifier:EXPRESSION_INFO". Raises RuntimeException "Local
    /// extrapolation is used with diagonal constraints." when the model or the property has
    /// a difference constraint.
    void init() override;
    /// Takes "verifier:SYSTEM" (counted) and copies "verifier:EXPRESSION_INFO"; ignores
    /// other keys.
    void setProperty(const char* key, void* value) override;

protected:
    /// The entry of clock (at least 1) bounded from below by lower and from above by upper
    /// in some location (either may be noBound, not both).
    virtual Entry entryFor(cindex_t clock, int32_t lower, int32_t upper) const = 0;

    Counted<System> system;
    /// The entries of the clocks each location bounds, by global location index.
    pipeline::PerLocationTable<Entry> locationBounds;
    /// The property's clock bounds.
    ExtrapolationInfo info;
    /// Number of clocks of the system, the reference clock included; 1 without clocks.
    int clockCount = 1;

private:
    void visitLocation(Location* location) override;
};

/// A clock and the larger of its two bounds in one location.
struct ClockMaxBound
{
    cindex_t clock;
    int32_t bound;
};

/// A clock and its lower and upper bounds in one location.
struct ClockLUBound
{
    cindex_t clock;
    int32_t lower;
    int32_t upper;
};

/// Local extrapolation: every zone is extrapolated by, per clock, the largest bound that the
/// current locations (and the property) give it; a clock no current location bounds is freed
/// apart from being non-negative.
class LocalExtrapolationFilter : public LocalBoundsFilter<ClockMaxBound>
{
public:
    /// The base's init, then the scratch bounds of put.
    void init() override;
    /// Extrapolates x's zone and forwards x; answers the next stage's answer.
    bool put(Successor* x) override;

private:
    ClockMaxBound entryFor(cindex_t clock, int32_t lower, int32_t upper) const override;

    std::vector<int32_t> bounds;
};

/// Lower/upper-bound local extrapolation: as the local one, with separate constants for the
/// lower and the upper bounds of each clock. With "verifier:EXTRAPOLATE_LU" false both are
/// the larger of the two for every clock but "#tau", which keeps its separate bounds.
class LULocalExtrapolationFilter : public LocalBoundsFilter<ClockLUBound>
{
public:
    /// The base's init, then the scratch bounds of put.
    void init() override;
    /// Takes "verifier:EXTRAPOLATE_LU" (pointer to bool), then the base's keys.
    void setProperty(const char* key, void* value) override;
    /// Extrapolates x's zone and forwards x; answers the next stage's answer.
    bool put(Successor* x) override;

private:
    ClockLUBound entryFor(cindex_t clock, int32_t lower, int32_t upper) const override;

    /// False when lower and upper bounds are merged (except for "#tau").
    bool separateBounds = true;
    std::vector<int32_t> lowerBounds;
    std::vector<int32_t> upperBounds;
};

/// The factory of "local-extrapolation-filter".
pipeline::Connectable* makeLocalExtrapolationFilter(FilterConfiguration* configuration, const char* name);
/// The factory of "lu-local-extrapolation-filter".
pipeline::Connectable* makeLULocalExtrapolationFilter(FilterConfiguration* configuration, const char* name);

#endif
