// Expressions over integers only: constants, products, comma expressions and negations.
#include "runtime/trivial_expressions.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "runtime/exceptions.h"
#include "runtime/expression_visitor.h"

namespace {
// Operands are checked before anything is built, so a refused expression holds nothing.
const Counted<Expression>& requireTrivial(const Counted<Expression>& operand, const char* message)
{
    // Raises Bug before the member is assigned; on success the same reference comes back, so the
    // caller can check and store in one step.
    if (!operand->isTrivial()) throw Bug(message);
    return operand;
}

// Clamps a 64-bit value into the 32-bit range: 2147483648 becomes 2147483647 and -2147483649
// becomes -2147483648, while values already in range pass unchanged.
int32_t saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
}  // namespace

Constant::Constant(int32_t value) : value(value) {}

void Constant::accept(ExpressionVisitor& visitor) { visitor.visitConstant(*this); }

int32_t Constant::evaluate(PublicState*) { return value; }

Product::Product(Counted<Expression> first, Counted<Expression> second)
    : TrivialExpression(unionOf(first->getReadVariables(), second->getReadVariables()),
                        unionOf(first->getChangedVariables(), second->getChangedVariables()))
{
    static const char* const message = "Product used with non-trivial expressions.";
    // first is checked and stored before second; if first fails, second is never checked.
    this->first = requireTrivial(first, message);
    this->second = requireTrivial(second, message);
}

void Product::accept(ExpressionVisitor& visitor)
{
    // Operands are visited before visitProduct, so a visitor sees the children of a node before
    // the node itself.
    first->accept(visitor);
    second->accept(visitor);
    visitor.visitProduct(*this);
}

int32_t Product::evaluate(PublicState* state)
{
    // Widening before the multiply keeps the exact product, since two 32-bit factors give at most
    // 2^62 in magnitude: 65536 * 65536 = 2^32, which saturate then clamps to 2147483647.
    int64_t a = first->evaluate(state);
    int64_t b = second->evaluate(state);
    // Negating the bound INT32_MIN of a clock term overflows; saturating keeps the value
    // outside every admissible clock bound, so the clock expression reports it.
    return saturate(a * b);
}

CommaExpression::CommaExpression(Counted<Expression> first, Counted<Expression> second)
    : TrivialExpression(unionOf(first->getReadVariables(), second->getReadVariables()),
                        unionOf(first->getChangedVariables(), second->getChangedVariables()))
{
    static const char* const message = "CommaExpression used with non-trivial expressions.";
    this->first = requireTrivial(first, message);
    this->second = requireTrivial(second, message);
}

void CommaExpression::accept(ExpressionVisitor& visitor)
{
    first->accept(visitor);
    second->accept(visitor);
    visitor.visitCommaExpression(*this);
}

int32_t CommaExpression::evaluate(PublicState* state)
{
    // Evaluated only for its effect on the state; its value is dropped.
    first->evaluate(state);
    return second->evaluate(state);
}

NotExpression::NotExpression(Counted<Expression> operand)
    : TrivialExpression(operand->getReadVariables(), operand->getChangedVariables())
{
    this->operand = requireTrivial(operand, "NotExpression used with non-trivial expression.");
}

void NotExpression::accept(ExpressionVisitor& visitor)
{
    operand->accept(visitor);
    visitor.visitNotExpression(*this);
}

// Negating a negation yields the operand itself rather than a new wrapper, so negating !e gives e
// back directly.
Counted<Expression> NotExpression::negate() { return operand; }

// Any non-zero value, negative ones included, gives 0: -5 yields 0 and 0 yields 1.
int32_t NotExpression::evaluate(PublicState* state) { return operand->evaluate(state) == 0 ? 1 : 0; }
