// The measure of a guarded progress declaration of the sweep-line lists.
#ifndef QUORVA_STORAGE_PROGRESS_EXPRESSION_H
#define QUORVA_STORAGE_PROGRESS_EXPRESSION_H

#include <climits>
#include <cstdint>

#include "runtime/counted.h"
#include "runtime/expression.h"

struct ProgressMeasure;

namespace storage {
/// The progress value minus infinity (the zone library's minus infinity).
constexpr int32_t progressMinusInfinity = INT32_MIN + 1;

/// A progress measure that counts only where its guard holds: minus infinity elsewhere.
class ProgressExpression : public TrivialExpression
{
public:
    /// Keeps a reference on both expressions (neither null).
    ProgressExpression(Counted<Expression> guard, Counted<Expression> measure);

    /// Visits the guard, then the measure.
    void accept(ExpressionVisitor& visitor) override;
    /// progressMinusInfinity when the guard is 0 on state, else the measure's value.
    int32_t evaluate(PublicState* state) override;

private:
    Counted<Expression> guard;
    Counted<Expression> measure;
};

/// The expression of a progress declaration: its measure when it has no guard, else a
/// ProgressExpression.
Counted<Expression> makeProgressExpression(const ProgressMeasure& declaration);
}

#endif
