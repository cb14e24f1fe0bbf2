// Extrapolation bounds: per-clock maximal lower and upper constants and difference constraints.
#ifndef QUORVA_RUNTIME_EXTRAPOLATION_INFO_H
#define QUORVA_RUNTIME_EXTRAPOLATION_INFO_H

#include <cstdint>
#include <map>
#include <set>

#include "dbm/constraints.h"
#include "runtime/expression_visitor.h"
#include "runtime/model_visitor.h"

/// The constants clocks are compared with: for each clock the largest constant bounding it
/// from below and from above, and the difference constraints x_i - x_j < c or <= c (with their
/// negations) that can occur. Filled by letting model elements and expressions accept it as a
/// visitor; only grows. A value type.
class ExtrapolationInfo : public ModelVisitor, public ExpressionVisitor
{
public:
    /// Read for a clock without a bound (0xc0000001); below every bound.
    static constexpr int32_t noBound = dbm::noClockBound;

    /// Only the bounds 0 (lower and upper) of the reference clock.
    ExtrapolationInfo();

    /// Collects from the location's invariant, when it has one.
    void visitLocation(Location* location) override;
    /// Collects from the edge's clock guard, then its update (each when present).
    void visitEdge(Edge* edge) override;
    /// Adds the bounds and difference constraints of every term, in term order. Bounds are
    /// cut to +-maxClockConstant, the range the zone library accepts from the model.
    void visitClockExpr(const ClockExpr& expression) override;

    /// Raises the upper bound of clock to bound; true when it was smaller.
    bool addUpperBound(cindex_t clock, int32_t bound);
    /// Raises the lower bound of clock to bound; true when it was smaller.
    bool addLowerBound(cindex_t clock, int32_t bound);
    /// mergeExcept with no excluded clock.
    bool merge(const ExtrapolationInfo& other);
    /// Raises every bound to other's where that is larger, except for the excluded clocks,
    /// and adds other's difference constraints (never filtered); true when anything changed.
    bool mergeExcept(const ExtrapolationInfo& other, const std::set<int>& excluded);
    /// True when both hold the same bounds and the same difference constraints.
    bool compare(const ExtrapolationInfo& other) const;

    /// The lower bound of clock, noBound when there is none.
    int32_t getLowerBound(cindex_t clock) const;
    /// The upper bound of clock, noBound when there is none.
    int32_t getUpperBound(cindex_t clock) const;
    const std::map<cindex_t, int32_t>& getLowerBounds() const { return lowerBounds; }
    const std::map<cindex_t, int32_t>& getUpperBounds() const { return upperBounds; }
    /// Ordered by i, then j, then the raw bound.
    const std::set<dbm::ClockConstraint>& getDifferenceConstraints() const { return differenceConstraints; }
    /// True when some difference constraint was collected.
    bool hasDifferenceConstraints() const { return !differenceConstraints.empty(); }

private:
    std::map<cindex_t, int32_t> lowerBounds;
    std::map<cindex_t, int32_t> upperBounds;
    std::set<dbm::ClockConstraint> differenceConstraints;
};

#endif
