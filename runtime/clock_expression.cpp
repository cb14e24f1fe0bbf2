// Clock-constraint expressions: conjunctions of terms x_i - x_j < b or <= b.
#include "runtime/clock_expression.h"

#include <limits>
#include <typeinfo>

#include "runtime/exceptions.h"
#include "runtime/expression_visitor.h"
#include "runtime/logic_expressions.h"
#include "runtime/public_state.h"
#include "runtime/small_buffer.h"
#include "runtime/trivial_expressions.h"

namespace {
// -v, with -INT32_MIN (not representable) read as INT32_MAX.
int32_t negateSaturated(int32_t v)
{
    // With the bounds swapped in negate, a range [2, 7] becomes [-7, -2]. INT32_MIN maps to
    // INT32_MAX instead of overflowing.
    return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v;
}

// typeid compares the exact class, so objects of classes derived from Constant do not count as
// constant.
bool isExactlyConstant(const Counted<Expression>& e) { return typeid(*e) == typeid(Constant); }

// Terms held inline while constraints of the general mode are computed.
constexpr size_t inlineTerms = 8;
}  // namespace

// For example, x1 - x0 <= 5 (x1 at most 5) becomes x0 - x1 < -5 (x1 above 5): the clocks swap and
// the strictness flips.
ClockTerm ClockTerm::negate() const
{
    ClockTerm result;
    result.clockI = clockJ;
    result.clockJ = clockI;
    // The negated bound stays an expression and is only evaluated with the term.
    result.bound = new Product(new Constant(-1), bound);
    result.strict = !strict;
    result.possibleClocksI = possibleClocksJ;
    result.possibleClocksJ = possibleClocksI;
    result.boundMin = negateSaturated(boundMax);
    result.boundMax = negateSaturated(boundMin);
    result.reads = reads;
    result.start = start;
    result.end = end;
    return result;
}

ClockExpr::ClockExpr(const ClockTerm& term) : Expression(false, true, term.reads), terms{term} {}

ClockExpr::ClockExpr(const ClockExpr& first, const ClockExpr& second)
    : Expression(false, true, unionOf(first.getReadVariables(), second.getReadVariables())), terms(first.terms)
{
    terms.insert(terms.end(), second.terms.begin(), second.terms.end());
}

ClockExpr::~ClockExpr() = default;

void ClockExpr::accept(ExpressionVisitor& visitor) { visitor.visitClockExpr(*this); }

Counted<Expression> ClockExpr::negate()
{
    // front() needs at least one term. By De Morgan, the negation of a conjunction is the
    // disjunction of its negated terms.
    Counted<Expression> result = new ClockExpr(terms.front().negate());
    for (size_t k = 1; k < terms.size(); ++k) result = new OrExpr(result, new ClockExpr(terms[k].negate()));
    return result;
}

void ClockExpr::append(const ClockExpr& other)
{
    terms.insert(terms.end(), other.terms.begin(), other.terms.end());
    addReadVariables(other.getReadVariables());
    // Appended terms may not be constant, so the cache is dropped and the next evaluation decides
    // the mode again.
    cachedConstraints.reset();
    mode = Mode::unresolved;
}

bool ClockExpr::allTermsConstant() const
{
    for (const ClockTerm& term : terms)
        if (!isExactlyConstant(term.clockI) || !isExactlyConstant(term.clockJ) ||
            !isExactlyConstant(term.bound))
            return false;
    return true;
}

void ClockExpr::computeConstraint(size_t k, PublicState* state, dbm::ClockConstraint* out) const
{
    const ClockTerm& term = terms[k];
    int32_t i = term.clockI->evaluate(state);
    int32_t j = term.clockJ->evaluate(state);
    int32_t b = term.bound->evaluate(state);
    // A bound beyond the zone library's range would overflow its raw arithmetic: a guard
    // x <= 1073741823 has the raw bound 2^31 - 1, whose sum with any positive bound wraps.
    if (!isClockConstant(b)) throw CannotEvaluateExpression("Clock bound out of range", term.start, term.end);
    *out = {static_cast<uint32_t>(i), static_cast<uint32_t>(j), term.rawBound(b)};
}

int32_t ClockExpr::evaluate(PublicState* state)
{
    const size_t n = terms.size();
    if (mode == Mode::unresolved) {
        if (allTermsConstant()) {
            // Constants do not read the state, so null is passed. If a bound is out of range the
            // exception leaves cachedConstraints and mode untouched, and the next evaluation tries
            // again.
            std::unique_ptr<dbm::ClockConstraint[]> constraints(new dbm::ClockConstraint[n]);
            for (size_t k = 0; k < n; ++k) computeConstraint(k, nullptr, &constraints[k]);
            cachedConstraints = std::move(constraints);
            mode = Mode::constant;
        } else {
            mode = Mode::general;
        }
    }
    if (mode == Mode::constant)
        return state->constrainN(cachedConstraints.get(), static_cast<int>(n)) ? 1 : 0;

    // Up to eight constraints stay inline, so small conjunctions need no heap allocation on each
    // evaluation.
    SmallBuffer<dbm::ClockConstraint, inlineTerms> constraints;
    constraints.resize(n);
    for (size_t k = 0; k < n; ++k) computeConstraint(k, state, &constraints[k]);
    // All terms go to the state in one call, and the result is reduced to 1 or 0.
    return state->constrainN(constraints.data(), static_cast<int>(n)) ? 1 : 0;
}
