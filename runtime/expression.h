// The base of runtime expressions: guards, invariants, updates and query formulas.
#ifndef QUORVA_RUNTIME_EXPRESSION_H
#define QUORVA_RUNTIME_EXPRESSION_H

#include <cstdint>
#include <memory>
#include <set>

#include "base/object.h"
#include "runtime/counted.h"

class ExpressionVisitor;
class PublicState;

/// An executable, reference-counted expression evaluated on a PublicState. Its flags and
/// variable sets are fixed at construction.
class Expression : public base::Object
{
public:
    /// Lets the visitor see the operands (left before right), then this expression.
    virtual void accept(ExpressionVisitor& visitor) = 0;
    /// A new expression that keeps exactly what this one rejects (or yields the opposite truth
    /// value).
    virtual Counted<Expression> negate() = 0;
    /// The value on state; clock constraints restrict a symbolic state's zone in place and
    /// yield 0 when nothing is left. Fails only with CannotEvaluateExpression.
    virtual int32_t evaluate(PublicState* state) = 0;

    /// True when the expression touches no clock and yields an integer.
    bool isTrivial() const { return trivial; }
    /// True when applying it to a zone never forms a union of zones.
    bool isConvex() const { return convex; }
    /// Indices of the runtime variables it reads.
    virtual const std::set<int>& getReadVariables() const;
    /// Indices of the runtime variables it writes.
    const std::set<int>& getChangedVariables() const;

protected:
    /// Sets both flags and both variable sets; the reference count starts at 0.
    Expression(bool trivial, bool convex, std::set<int> reads = {}, std::set<int> changes = {});
    Expression(const Expression& other);
    ~Expression() override;

    /// Adds indices to the read set (while the expression is being built).
    void addReadVariables(const std::set<int>& more) const;

    bool trivial;
    bool convex;

private:
    struct VariableSets
    {
        std::set<int> reads;
        std::set<int> changes;
    };
    /// Null while both sets are empty: a variable (an element of a large array, say) then costs
    /// a pointer instead of two sets.
    mutable std::unique_ptr<VariableSets> sets;
};

/// The base of expressions that touch no clock; negation wraps them in a NotExpression.
class TrivialExpression : public Expression
{
public:
    /// A new NotExpression over this expression.
    Counted<Expression> negate() override;

protected:
    /// A trivial, convex expression with the given variable sets.
    explicit TrivialExpression(std::set<int> reads = {}, std::set<int> changes = {});
};

/// The union of two sets of variable indices.
std::set<int> unionOf(const std::set<int>& a, const std::set<int>& b);

#endif
