// The measure of a guarded progress declaration of the sweep-line lists.
#include "storage/progress_expression.h"

#include "runtime/system.h"

namespace storage {
// The read variables are those of the guard and the measure together, since evaluate may read
// both.
ProgressExpression::ProgressExpression(Counted<Expression> guard, Counted<Expression> measure)
    : TrivialExpression(unionOf(guard->getReadVariables(), measure->getReadVariables())),
      guard(std::move(guard)), measure(std::move(measure))
{}

void ProgressExpression::accept(ExpressionVisitor& visitor)
{
    guard->accept(visitor);
    measure->accept(visitor);
}

int32_t ProgressExpression::evaluate(PublicState* state)
{
    // The measure is evaluated only when the guard is nonzero.
    return guard->evaluate(state) == 0 ? progressMinusInfinity : measure->evaluate(state);
}

Counted<Expression> makeProgressExpression(const ProgressMeasure& declaration)
{
    // Without a guard the declaration's own measure is shared, with no wrapper.
    if (declaration.guard.get() == nullptr) return declaration.measure;
    return Counted<Expression>(new ProgressExpression(declaration.guard, declaration.measure));
}
}
