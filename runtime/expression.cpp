// The base of runtime expressions: guards, invariants, updates and query formulas.
#include "runtime/expression.h"

#include <utility>

#include "runtime/trivial_expressions.h"

Expression::Expression(bool trivial, bool convex, std::set<int> reads, std::set<int> changes)
    : trivial(trivial), convex(convex), readVariables(std::move(reads)), changedVariables(std::move(changes))
{}

TrivialExpression::TrivialExpression(std::set<int> reads, std::set<int> changes)
    : Expression(true, true, std::move(reads), std::move(changes))
{}

Counted<Expression> TrivialExpression::negate() { return new NotExpression(this); }

std::set<int> unionOf(const std::set<int>& a, const std::set<int>& b)
{
    std::set<int> result(a);
    result.insert(b.begin(), b.end());
    return result;
}
