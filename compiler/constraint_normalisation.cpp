// Constraint normalisation: guards, invariants and state formulas turned into trees of byte-code
// programs and clock-constraint expressions.
#include <cstdint>
#include <set>
#include <utility>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/expression_analyser.h"
#include "compiler/scoped_value.h"
#include "compiler/substitute_symbol.h"
#include "compiler/symbol.h"
#include "runtime/clock_expression.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "runtime/system.h"

using VELK::expression_t;
using VELK::source_range_t;
namespace ExprKind = VELK::ExprKind;

namespace {
/// One side of a normalised clock term: the program yielding the clock number, the variables
/// it may denote and those it reads.
struct ClockSide
{
    Counted<Expression> clock;
    std::set<int> possibleVariables;
};
}  // namespace

// Expressions typed int or bool go whole to compileExpression as one byte-code program; only the
// other kinds are split below. The connectives recurse into a tree of OrExpr, conjunctions, clock
// constraints and constants. deadlock is non-null only for properties.
Counted<Expression> Compiler::makeExpression(const expression_t& expression,
                                             const Counted<Expression>& deadlock)
{
    // The nested call sees compilingQuery set, so it skips this branch and runs the switch once.
    if (modelCompiled && !compilingQuery) {
        // A query's expansions count from the model's sum, without adding to it for the next.
        const ScopedValue<bool> query(compilingQuery, true);
        const ScopedValue<uint64_t> parts(expandedParts, expandedParts);
        return makeExpression(expression, deadlock);
    }
    if (expression.getType().isIntOrBool()) return compileExpression(expression);
    switch (expression.getKind()) {
    case ExprKind::AND: {
        // The right operand's code comes first.
        const Counted<Expression> right = makeExpression(expression[1], deadlock);
        const Counted<Expression> left = makeExpression(expression[0], deadlock);
        return makeConjunction(left, right);
    }
    case ExprKind::OR: {
        Counted<Expression> left = makeExpression(expression[0], deadlock);
        Counted<Expression> right = makeExpression(expression[1], deadlock);
        // A disjunction is built directly as an OrExpr, while a conjunction goes through
        // makeConjunction.
        return new OrExpr(std::move(left), std::move(right));
    }
    case ExprKind::LT:
    case ExprKind::LEQ:
    case ExprKind::EQ:
    case ExprKind::NEQ:
    case ExprKind::GEQ:
    case ExprKind::GT:
        // Each comparison becomes a single clock-difference term (or, for == and !=, two of them)
        // in makeConstraint.
        return makeConstraint(expression);
    case ExprKind::NOT:
        // Negation is applied to the finished tree through negate(); no Not opcode is compiled
        // here.
        return makeExpression(expression[0], deadlock)->negate();
    case ExprKind::FORALL:
    case ExprKind::EXISTS: {
        const bool forall = expression.getKind() == ExprKind::FORALL;
        const VELK::symbol_t bound = expression[0].getSymbol();
        const auto range = bound.getType().getRange();
        const int32_t lower = evaluateConstant(range.first);
        const int32_t upper = evaluateConstant(range.second);
        // An empty range makes forall vacuously true (1) and exists false (0).
        if (upper < lower) return makeConstant(forall ? 1 : 0);
        const expression_t& body = expression[1];
        const QuantifierScope nested = enterQuantifier(valueCount(lower, upper), body, expression.getPosition());
        // For a bound over 0..3 the body is expanded with 0, 1, 2 and 3 in turn and combined
        // left-nested, so forall gives ((b0 ∧ b1) ∧ b2) ∧ b3.
        Counted<Expression> result = makeExpression(substituteSymbol(body, bound, lower), deadlock);
        // The counter is 64-bit so that an upper bound of INT32_MAX still ends the loop instead of
        // overflowing it.
        for (int64_t value = int64_t{lower} + 1; value <= upper; ++value) {
            Counted<Expression> next =
                makeExpression(substituteSymbol(body, bound, static_cast<int32_t>(value)), deadlock);
            result = forall ? makeConjunction(result, next) : Counted<Expression>(new OrExpr(result, next));
        }
        return result;
    }
    case ExprKind::DEADLOCK:
        // The type checker admits deadlock in properties only, which hand it in.
        if (!deadlock) throw Bug("The keyword deadlock is only allowed in properties");
        // The caller's own deadlock expression is returned, so every occurrence shares it.
        return deadlock;
    default:
        throw Bug(boost::format("Operation %1% not supported.") % expression.getKind());
    }
}

// The two sides are split into slots x, y and rest, which read as x - y op rest. A slot that is
// empty on the clock side stands for the reference clock, and an empty rest stands for the bound
// 0.
Counted<Expression> Compiler::makeConstraint(const expression_t& comparison)
{
    const int kind = comparison.getKind();
    const source_range_t& at = comparison.getPosition();
    if (kind == ExprKind::EQ || kind == ExprKind::NEQ) {
        // a == b is a <= b && a >= b; a != b is a < b || a > b.
        const bool equal = kind == ExprKind::EQ;
        const VELK::type_t& type = comparison.getType();
        // Both halves recurse through makeExpression with no deadlock, so each comes back here as
        // a plain <, <=, >= or >.
        const expression_t first = expression_t::createBinary(equal ? ExprKind::LEQ : ExprKind::LT,
                                                              comparison[0], comparison[1], at, type);
        const expression_t second = expression_t::createBinary(equal ? ExprKind::GEQ : ExprKind::GT,
                                                               comparison[0], comparison[1], at, type);
        return makeExpression(
            expression_t::createBinary(equal ? ExprKind::AND : ExprKind::OR, first, second, at, type),
            nullptr);
    }
    if (kind != ExprKind::LT && kind != ExprKind::LEQ && kind != ExprKind::GEQ && kind != ExprKind::GT) {
        throw Bug("Cannot normalise constraint of this kind");
    }

    TermSlots slots;
    splitTerms(slots, comparison[0], true);
    splitTerms(slots, comparison[1], false);
    if (kind == ExprKind::GEQ || kind == ExprKind::GT) {
        // x - y >= rest is y - x <= -rest.
        std::swap(slots.x, slots.y);
        if (!slots.rest.empty()) {
            slots.rest = expression_t::createUnary(ExprKind::NEGATE, slots.rest, source_range_t(),
                                                   slots.rest.getType());
        }
    }

    ClockTerm term;
    // For one clock slot this yields the clock's program and the variables it may denote, and adds
    // what it reads to term.reads.
    const auto side = [this, &term](const expression_t& clock) {
        ClockSide result;
        if (clock.empty()) {
            result.clock = makeConstant(0);  // the reference clock
            return result;
        }
        ExpressionAnalyser::PairSet pairs;
        analyser->collectPossibleIndex(clock, pairs);
        for (const ExpressionAnalyser::Pair& pair : pairs)
            result.possibleVariables.insert(static_cast<int>(pair.second));
        analyser->collectReads(clock, term.reads);
        // collectReads adds nothing for a bare identifier, so the clock variables themselves are
        // added here to count as read.
        term.reads.insert(result.possibleVariables.begin(), result.possibleVariables.end());
        result.clock = compileExpression(clock);
        return result;
    };
    const ClockSide i = side(slots.x);
    const ClockSide j = side(slots.y);
    if (slots.rest.empty()) {
        // With no constant part, x <= y is x - y <= 0.
        term.bound = makeConstant(0);
    } else {
        term.bound = compileExpression(slots.rest);
        // The analyser's range of the bound becomes boundMin..boundMax, which the expansion check
        // below uses.
        const VELK::range_t range = analyser->getRange(slots.rest);
        term.boundMin = range.lower;
        term.boundMax = range.upper;
        // What the bound's program reads: with the analyser's reads alone, x <= n would miss n,
        // which its parent would have added.
        const std::set<int>& boundReads = term.bound->getReadVariables();
        term.reads.insert(boundReads.begin(), boundReads.end());
    }
    term.clockI = i.clock;
    term.clockJ = j.clock;
    term.strict = kind == ExprKind::LT || kind == ExprKind::GT;
    // The reference clock side has no possible variables, so its clock set stays empty.
    term.possibleClocksI = system->collectClocks(i.possibleVariables);
    term.possibleClocksJ = system->collectClocks(j.possibleVariables);
    // The check applies only to true differences between two clocks. With 2 possible clocks for i
    // and 3 for j, pairs is 6, multiplied by valueCount of the bound range. The 64-bit product
    // avoids 32-bit overflow.
    if (!term.possibleClocksI.empty() && !term.possibleClocksJ.empty()) {
        // The extrapolation bounds keep one difference constraint per bound value and clock pair.
        const uint64_t pairs = uint64_t{term.possibleClocksI.size()} * term.possibleClocksJ.size();
        checkExpansion(pairs * valueCount(term.boundMin, term.boundMax), "clock difference",
                       "difference constraints", at);
    }
    // The term keeps the comparison's source range.
    term.start = at.start;
    term.end = at.end;
    return new ClockExpr(term);
}
