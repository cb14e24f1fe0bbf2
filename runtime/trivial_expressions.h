// Expressions over integers only: constants, products, comma expressions and negations.
#ifndef QUORVA_RUNTIME_TRIVIAL_EXPRESSIONS_H
#define QUORVA_RUNTIME_TRIVIAL_EXPRESSIONS_H

#include <cstdint>

#include "runtime/expression.h"

/// A fixed integer; evaluation ignores the state (which may be null).
class Constant : public TrivialExpression
{
public:
    /// The constant value.
    explicit Constant(int32_t value);

    /// Calls visitConstant.
    void accept(ExpressionVisitor& visitor) override;
    /// The value.
    int32_t evaluate(PublicState* state) override;
    /// The value.
    int32_t getValue() const { return value; }

private:
    int32_t value;
};

/// first * second, first evaluated first. Both operands must be trivial (else Bug).
class Product : public TrivialExpression
{
public:
    /// Both operands trivial; reads and changes what they do.
    Product(Counted<Expression> first, Counted<Expression> second);

    /// Visits first, second, then visitProduct.
    void accept(ExpressionVisitor& visitor) override;
    /// The product; one that does not fit 32 bits saturates to INT32_MIN or INT32_MAX.
    int32_t evaluate(PublicState* state) override;
    /// The operands.
    const Counted<Expression>& getFirst() const { return first; }
    const Counted<Expression>& getSecond() const { return second; }

private:
    Counted<Expression> first;
    Counted<Expression> second;
};

/// Evaluates first, discards it, yields second. Both operands must be trivial (else Bug).
class CommaExpression : public TrivialExpression
{
public:
    /// Both operands trivial; reads and changes what they do.
    CommaExpression(Counted<Expression> first, Counted<Expression> second);

    /// Visits first, second, then visitCommaExpression.
    void accept(ExpressionVisitor& visitor) override;
    /// The value of second, after evaluating first.
    int32_t evaluate(PublicState* state) override;
    /// The operands.
    const Counted<Expression>& getFirst() const { return first; }
    const Counted<Expression>& getSecond() const { return second; }

private:
    Counted<Expression> first;
    Counted<Expression> second;
};

/// 1 when the operand yields 0, else 0. The operand must be trivial (else Bug).
class NotExpression : public TrivialExpression
{
public:
    /// A trivial operand; reads and changes what it does.
    explicit NotExpression(Counted<Expression> operand);

    /// Visits the operand, then visitNotExpression.
    void accept(ExpressionVisitor& visitor) override;
    /// The operand itself.
    Counted<Expression> negate() override;
    /// The logical negation of the operand's value.
    int32_t evaluate(PublicState* state) override;
    /// The operand.
    const Counted<Expression>& getOperand() const { return operand; }

private:
    Counted<Expression> operand;
};

#endif
