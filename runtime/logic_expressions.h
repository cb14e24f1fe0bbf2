// Conjunctions and disjunctions of runtime expressions, and makeConjunction.
#ifndef QUORVA_RUNTIME_LOGIC_EXPRESSIONS_H
#define QUORVA_RUNTIME_LOGIC_EXPRESSIONS_H

#include "runtime/expression.h"

/// The common shape of AndExpr and OrExpr. Evaluation, negation and visiting walk chains of
/// these nodes with an explicit stack, so a disjunction of many thousand terms (a wide exists)
/// needs no more call stack than a short one.
class LogicExpression : public Expression
{
public:
    void accept(ExpressionVisitor& visitor) override;
    Counted<Expression> negate() override;
    int32_t evaluate(PublicState* state) override;

    /// The operands.
    const Counted<Expression>& getLeft() const { return left; }
    const Counted<Expression>& getRight() const { return right; }
    /// True for OrExpr, false for AndExpr.
    bool isDisjunction() const { return disjunction; }

protected:
    /// The node with its flags; reads what both operands read, changes nothing.
    LogicExpression(bool disjunction, bool trivial, bool convex, Counted<Expression> left,
                    Counted<Expression> right);

private:
    Counted<Expression> left;
    Counted<Expression> right;
    bool disjunction;
};

/// left and right: 0 when left yields 0 (right is then not evaluated), else whether right
/// yields non-zero. Trivial and convex when both operands are.
class AndExpr : public LogicExpression
{
public:
    /// Any two expressions (not null).
    AndExpr(Counted<Expression> left, Counted<Expression> right);
};

/// left or right. A trivial operand is tried first and decides alone when it holds; when both
/// touch clocks, a symbolic state's zone becomes the union of the zone restricted by each
/// operand. Trivial when both operands are; convex only when left is trivial and right convex.
class OrExpr : public LogicExpression
{
public:
    /// Any two expressions (not null).
    OrExpr(Counted<Expression> left, Counted<Expression> right);
};

/// The conjunction of a and b (not null): one new ClockExpr with a's terms followed by b's
/// when both are exactly ClockExprs (neither changes), otherwise a new AndExpr(a, b).
Counted<Expression> makeConjunction(const Counted<Expression>& a, const Counted<Expression>& b);

#endif
