// Clock-constraint expressions: conjunctions of terms x_i - x_j < b or <= b.
#ifndef QUORVA_RUNTIME_CLOCK_EXPRESSION_H
#define QUORVA_RUNTIME_CLOCK_EXPRESSION_H

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "dbm/constraints.h"
#include "runtime/expression.h"

/// The largest magnitude of a clock bound or clock value taken from the model. Raw bounds of
/// such values, and the sums the zone closure forms of two of them, stay far from the 32-bit
/// limits of the zone library.
constexpr int32_t maxClockConstant = (1 << 28) - 1;

/// True when value may be handed to the zone library as a clock bound or clock value.
constexpr bool isClockConstant(int64_t value)
{
    return value >= -maxClockConstant && value <= maxClockConstant;
}

/// One atomic constraint x_i - x_j < b (strict) or x_i - x_j <= b of a ClockExpr. A value
/// record; copies share the three expressions.
struct ClockTerm
{
    Counted<Expression> clockI;     ///< trivial; yields the clock number i (0 is the reference clock)
    Counted<Expression> clockJ;     ///< trivial; yields the clock number j
    Counted<Expression> bound;      ///< trivial; yields the bound b
    bool strict = false;            ///< true for <, false for <=
    std::set<int> possibleClocksI;  ///< clocks clockI can denote; empty for the reference clock
    std::set<int> possibleClocksJ;  ///< clocks clockJ can denote; empty for the reference clock
    int32_t boundMin = 0;           ///< least value bound can take
    int32_t boundMax = 0;           ///< greatest value bound can take
    std::set<int> reads;            ///< variables the three expressions read
    int start = 0;                  ///< source range of the constraint, for errors ((0, -1): none)
    int end = -1;

    /// x_j - x_i with the opposite strictness against -b: the clocks and clock sets swap, the
    /// bound becomes Product(Constant(-1), bound), the bound range is negated.
    ClockTerm negate() const;
    /// The raw bound of value b with this term's strictness.
    raw_t rawBound(int32_t b) const { return dbm::boundToRaw(b, !strict); }
};

/// The conjunction of one or more clock terms, applied to a state with one constrainN call.
/// When every term's clocks and bound are Constants (exactly that class), the constraints are
/// computed on the first evaluation and reused; otherwise they are computed on every one.
class ClockExpr : public Expression
{
public:
    /// One term; not trivial, convex, reads the term's variables.
    explicit ClockExpr(const ClockTerm& term);
    /// The conjunction of first and second: copies of first's terms, then of second's; reads
    /// what both read. Neither changes.
    ClockExpr(const ClockExpr& first, const ClockExpr& second);
    ~ClockExpr() override;

    /// Calls visitClockExpr (the terms are not visited).
    void accept(ExpressionVisitor& visitor) override;
    /// The disjunction of the negated terms: a left-leaning chain of OrExprs of one-term
    /// ClockExprs in term order.
    Counted<Expression> negate() override;
    /// Conjoins the terms with the state (PublicState::constrainN); non-zero when valuations
    /// remain. A bound outside maxClockConstant raises CannotEvaluateExpression at the term's
    /// source range.
    int32_t evaluate(PublicState* state) override;

    /// Appends copies of other's terms and its read variables; the cached constraints are
    /// dropped and the evaluation mode is decided again.
    void append(const ClockExpr& other);
    /// The terms, at least one.
    const std::vector<ClockTerm>& getTerms() const { return terms; }
    /// True once the terms were found constant and their constraints cached.
    bool isCached() const { return mode == Mode::constant; }

private:
    enum class Mode
    {
        unresolved,
        constant,
        general
    };

    /// Fills constraint k from the term's expressions evaluated on state (null for constants).
    void computeConstraint(size_t k, PublicState* state, dbm::ClockConstraint* out) const;
    bool allTermsConstant() const;

    std::vector<ClockTerm> terms;
    std::unique_ptr<dbm::ClockConstraint[]> cachedConstraints;
    Mode mode = Mode::unresolved;
};

#endif
