// Construction and reporting of the type checker and the predicates its checks share.

#include "lang/core/type_checker.h"

#include "lang/core/type_memo.h"

#include <set>

namespace VELK {
using namespace TypeKind;

// Holds the type predicates the checks share, the checker's construction, its error and warning
// reporting, and the tests that ask whether an expression is fixed before the model runs or names
// one place. The kind predicates only ask the expression's type. The value and return-type tests
// walk a type tree through decideOnSharedType, whose callback gets a second argument for recursing
// into children. Construction fills the set of compile-time values before anything else, because
// isCompileTimeComputable, and through it isUniqueReference, looks symbols up in that set. Every
// report goes to the system at the node's source range, and an empty node gives an empty range.
bool isCost(const expression_t& e) { return e.getType().isKind(COST); }

bool isVoid(const expression_t& e) { return e.getType().isKind(VOID); }

bool isDiff(const expression_t& e) { return e.getType().isKind(DIFF); }

bool isInteger(const expression_t& e) { return e.getType().isKind(INT); }

bool isClock(const expression_t& e) { return e.getType().isKind(CLOCK); }

bool isInvariantOrRate(const expression_t& e)
{
    const type_t type = e.getType();
    return type.isInvariantType() || type.isKind(RATEINVARIANT);
}

bool isAssignableValueType(const type_t& type)
{
    return decideOnSharedType(type, [](const type_t& t, auto& isAssignableValue) {
        switch (t.getKind()) {
        case CLOCK:
        case INT:
        case BOOL:
        case SCALAR:
        case COST:
            return true;
        case STRUCT:
            // A record is assignable only when every field is, and an empty record passes.
            for (uint32_t i = 0; i < t.size(); ++i) {
                if (!isAssignableValue(t[i])) {
                    return false;
                }
            }
            return true;
        default:  // arrays, wrappers and prefixes by their first child
            return t.size() > 0 && isAssignableValue(t[0]);
        }
    });
}

bool isValidReturnType(const type_t& type)
{
    return decideOnSharedType(type, [](const type_t& t, auto& isValidReturn) {
        switch (t.getKind()) {
        case INT:
        case BOOL:
        case SCALAR:
            return true;
        // Ranges and labels decide by their first child, and one without children fails.
        case RANGE:
        case LABEL:
            return t.size() > 0 && isValidReturn(t[0]);
        case STRUCT:
            for (uint32_t i = 0; i < t.size(); ++i) {
                if (!isValidReturn(t[i])) {
                    return false;
                }
            }
            return true;
        // Any other node kind, such as a clock, a cost or an array, cannot be returned.
        default:
            return false;
        }
    });
}

TypeChecker::TypeChecker(TimedAutomataSystem* system) : system(system), currentFunction(nullptr)
{
    // The system traverses the value collector first, so values holds the compile-time symbols
    // before the update checks below consult it.
    system->accept(values);
    checkExpression(system->getBeforeUpdate());
    checkExpression(system->getAfterUpdate());
}

TypeChecker::~TypeChecker() = default;

namespace {
// The source range of a node, or no range for an empty handle.
source_range_t rangeOf(const expression_t& e) { return e.empty() ? source_range_t() : e.getPosition(); }

// A default-constructed type has no position to ask for.
source_range_t rangeOf(const type_t& t) { return t == type_t() ? source_range_t() : t.getPosition(); }
}

void TypeChecker::handleError(const expression_t& e, const std::string& message)
{
    const source_range_t range = rangeOf(e);
    system->addError(range.start, range.end, message);
}

void TypeChecker::handleError(const type_t& t, const std::string& message)
{
    const source_range_t range = rangeOf(t);
    system->addError(range.start, range.end, message);
}

void TypeChecker::handleWarning(const expression_t& e, const std::string& message)
{
    const source_range_t range = rangeOf(e);
    system->addWarning(range.start, range.end, message);
}

bool TypeChecker::isCompileTimeComputable(const expression_t& e) const
{
    std::set<symbol_t> reads;
    // Every symbol the expression reads must be a function or a known compile-time value; an
    // expression that reads nothing, such as a literal, passes.
    e.collectReadSymbols(reads);
    for (const symbol_t& symbol : reads) {
        // A call is as computable as its arguments.
        if (!symbol.getType().isKind(FUNCTION) && !values.contains(symbol)) {
            return false;
        }
    }
    return true;
}

bool TypeChecker::isUniqueReference(const expression_t& e) const
{
    if (e.empty()) {
        return false;
    }
    const int kind = e.getKind();
    if (kind == ExprKind::ID) {
        return true;
    }
    // Assignments, pre-increments and field access denote the place of their first operand, and a
    // comma denotes its second. An element access counts only when its index is fixed at compile
    // time, so a[2] passes while a[j] with a variable j fails. Post-increments and every other
    // kind never count.
    if ((kind >= ExprKind::ASSIGN && kind <= ExprKind::ASSRSHIFT) || kind == ExprKind::PRE_INCREMENT ||
        kind == ExprKind::PRE_DECREMENT || kind == ExprKind::DOT) {
        return isUniqueReference(e.get(0));
    }
    if (kind == ExprKind::COMMA) {
        return isUniqueReference(e.get(1));
    }
    if (kind == ExprKind::ARRAY) {
        return isUniqueReference(e.get(0)) && isCompileTimeComputable(e.get(1));
    }
    return false;
}

bool TypeChecker::checkAssignmentExpression(expression_t e)
{
    // An empty expression is a missing update and counts as passed.
    if (e.empty()) {
        return true;
    }
    if (!checkExpression(e)) {
        return false;
    }
    // A void result, as from a call to a void function, passes here as well as any assignable
    // value.
    if (!isAssignableValueType(e.getType()) && !isVoid(e)) {
        handleError(e, "Invalid assignment expression");
        return false;
    }
    // Edges without an update carry the constant 1, which is no statement of the user's.
    if (!(e.getKind() == ExprKind::NAT && e.getValue() == 1)) {
        checkNoEffect(e);
    }
    return true;
}
}  // namespace VELK
