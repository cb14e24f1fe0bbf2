// The base of runtime expressions: guards, invariants, updates and query formulas.
#include "runtime/expression.h"

#include <utility>

#include "runtime/trivial_expressions.h"

namespace {
// An empty set shared by every expression without recorded variables, so the getters can return a
// reference.
const std::set<int> noVariables;
}

Expression::Expression(bool trivial, bool convex, std::set<int> reads, std::set<int> changes)
    : trivial(trivial), convex(convex)
{
    // The sets are allocated only when one of them is non-empty; null sets means both are empty.
    if (!reads.empty() || !changes.empty()) sets.reset(new VariableSets{std::move(reads), std::move(changes)});
}

// The sets are copied deeply, so later additions to one expression do not reach the other.
Expression::Expression(const Expression& other)
    : base::Object(other), trivial(other.trivial), convex(other.convex),
      sets(other.sets ? new VariableSets(*other.sets) : nullptr)
{}

Expression::~Expression() = default;

const std::set<int>& Expression::getReadVariables() const { return sets ? sets->reads : noVariables; }

const std::set<int>& Expression::getChangedVariables() const { return sets ? sets->changes : noVariables; }

void Expression::addReadVariables(const std::set<int>& more) const
{
    if (more.empty()) return;
    // Allocates the sets lazily on the first non-empty addition.
    if (!sets) sets.reset(new VariableSets());
    sets->reads.insert(more.begin(), more.end());
}

TrivialExpression::TrivialExpression(std::set<int> reads, std::set<int> changes)
    : Expression(true, true, std::move(reads), std::move(changes))
{}

// The negation wraps this expression; the Counted returned by the wrapper holds it.
Counted<Expression> TrivialExpression::negate() { return new NotExpression(this); }

std::set<int> unionOf(const std::set<int>& a, const std::set<int>& b)
{
    // The result is a copy of a with b's members added; duplicates merge.
    std::set<int> result(a);
    result.insert(b.begin(), b.end());
    return result;
}
