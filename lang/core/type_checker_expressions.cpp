// The typing rules of expressions and the check of declared types.

#include "lang/core/type_checker.h"

#include "lang/core/type_memo.h"

namespace VELK {
using namespace ExprKind;

namespace {
// The outcome of one typing rule: a chosen type (possibly none), or an early stop after
// the rule reported its own error, or no rule at all (the node keeps its type).
struct Verdict
{
    // Types every expression from its leaves up and checks declared types. checkExpression types
    // the children first and, only when all of them passed, hands the node to applyRule, which
    // asks ExpressionRules for a Verdict. A chosen type is stored on the node, and a chosen empty
    // type becomes a 'Type error'. A stop means the rule has already reported, and kept leaves the
    // node's type as it was built. The rules sort clock arithmetic into clock, difference,
    // invariant, guard, rate-invariant and constraint types, which the automaton checks then test.
    // checkType walks a type tree and reports bad prefixes, array sizes, ranges and references.
    enum Outcome
    {
        Chosen,
        Stopped,
        Kept
    };
    Outcome outcome;
    type_t type;
};

Verdict chosen(int typeKind) { return {Verdict::Chosen, type_t::makeLeaf(typeKind)}; }
Verdict chosen(const type_t& type) { return {Verdict::Chosen, type}; }
// A chosen empty type; applyRule turns it into a 'Type error' at the node.
Verdict noType() { return {Verdict::Chosen, type_t()}; }
// The rule has reported its own error, so applyRule fails without adding another.
Verdict stopped() { return {Verdict::Stopped, type_t()}; }
// The node keeps the type it was built with and passes.
Verdict kept() { return {Verdict::Kept, type_t()}; }

// Accepts booleans as well as integers, unlike isInteger.
bool isIntLike(const expression_t& e) { return e.getType().isIntOrBool(); }
bool isRate(const expression_t& e) { return e.getType().isKind(TypeKind::RATE); }

// The five operand pairs that compare clocks (or a clock difference) with each other or
// with an integer.
bool isClockComparison(const expression_t& a, const expression_t& b)
{
    return (isClock(a) && isClock(b)) || (isClock(a) && isInteger(b)) || (isInteger(a) && isClock(b)) ||
           (isDiff(a) && isInteger(b)) || (isInteger(a) && isDiff(b));
}

bool isDiffBound(const expression_t& a, const expression_t& b)
{
    // A clock difference bounded by an integer, in either order.
    return (isDiff(a) && isInteger(b)) || (isInteger(a) && isDiff(b));
}

Verdict typePlus(const expression_t& a, const expression_t& b)
{
    // Integer addition is tested first, so 1 + true is an int. An integer plus a clock stays a
    // clock, and a difference plus an integer stays a difference.
    if (isIntLike(a) && isIntLike(b)) {
        return chosen(TypeKind::INT);
    }
    if ((isInteger(a) && isClock(b)) || (isClock(a) && isInteger(b))) {
        return chosen(TypeKind::CLOCK);
    }
    if (isDiffBound(a, b)) {
        return chosen(TypeKind::DIFF);
    }
    return noType();
}

Verdict typeMinus(const expression_t& a, const expression_t& b)
{
    if (isIntLike(a) && isIntLike(b)) {
        return chosen(TypeKind::INT);
    }
    // Unlike plus, only clock minus integer gives a clock; integer minus clock has no type, and
    // clock minus clock, as x - y, gives a difference.
    if (isClock(a) && isInteger(b)) {
        return chosen(TypeKind::CLOCK);
    }
    if (isDiffBound(a, b) || (isClock(a) && isClock(b))) {
        return chosen(TypeKind::DIFF);
    }
    return noType();
}

// LT, LEQ, GEQ, GT: an upper bound of one clock is an invariant, a lower bound a guard.
Verdict typeOrdering(int kind, const expression_t& a, const expression_t& b)
{
    if (isIntLike(a) && isIntLike(b)) {
        return chosen(TypeKind::BOOL);
    }
    // For < and <= the left side is the bounded one, for >= and > the right. So x < 5 and 5 > x
    // both bound x from above and give an invariant, while x > 5 and 5 < x bound it from below and
    // give a guard. Two clocks, or a bounded difference, give an invariant in either direction.
    const bool upperFirst = kind == LT || kind == LEQ;
    const expression_t& bounded = upperFirst ? a : b;
    const expression_t& bound = upperFirst ? b : a;
    if ((isClock(a) && isClock(b)) || (isClock(bounded) && isInteger(bound)) || isDiffBound(a, b)) {
        return chosen(TypeKind::INVARIANT);
    }
    if (isInteger(bounded) && isClock(bound)) {
        return chosen(TypeKind::GUARD);
    }
    return noType();
}

Verdict typeLogic(int kind, const expression_t& a, const expression_t& b)
{
    const type_t ta = a.getType();
    const type_t tb = b.getType();
    // Two conditions combine to a bool under both && and ||.
    if (ta.isIntOrBool() && tb.isIntOrBool()) {
        return chosen(TypeKind::BOOL);
    }
    if (kind == AND) {
        // A conjunction tries invariant, then rate invariant, then guard: x <= 3 && x' == 1 fails
        // the first test but passes the second, giving a rate invariant.
        if (ta.isInvariantType() && tb.isInvariantType()) {
            return chosen(TypeKind::INVARIANT);
        }
        if (isInvariantOrRate(a) && isInvariantOrRate(b)) {
            return chosen(TypeKind::RATEINVARIANT);
        }
        if (ta.isGuardType() && tb.isGuardType()) {
            return chosen(TypeKind::GUARD);
        }
    } else {
        // Disjunction is not symmetric: only a condition on the left keeps the kind of
        // constraint on the right.
        if (ta.isIntOrBool() && tb.isInvariantType()) {
            return chosen(TypeKind::INVARIANT);
        }
        if (ta.isIntOrBool() && tb.isGuardType()) {
            return chosen(TypeKind::GUARD);
        }
    }
    // Any other mix of constraints, such as x < 3 || y > 2, becomes a general constraint.
    if (ta.isConstraintType() && tb.isConstraintType()) {
        return chosen(TypeKind::CONSTRAINT);
    }
    return noType();
}

// These tests rely on the declaration order of ExprKind: every kind between the named ends counts.
bool isQueryOperator(int kind)
{
    return (kind >= EF && kind <= AG) || (kind >= EF2 && kind <= AG_PLUS) ||
           (kind >= CONTROL && kind <= CONTROL_T);
}

bool isBinaryQueryOperator(int kind) { return kind >= LEADSTO && kind <= WEAK_UNTIL; }

bool isCompoundAssignment(int kind) { return kind >= ASSMINUS && kind <= ASSRSHIFT; }

bool isIncrement(int kind) { return kind >= POST_INCREMENT && kind <= PRE_DECREMENT; }

bool isIntegerArithmetic(int kind) { return (kind >= MULT && kind <= RSHIFT) || kind == MIN || kind == MAX; }

// The rules that need the checker's predicates or report errors of their own.
class ExpressionRules
{
public:
    explicit ExpressionRules(TypeChecker& checker) : checker(checker) {}

    Verdict apply(const expression_t& e)
    {
        const int kind = e.getKind();
        const expression_t a = e.get(0);
        const expression_t b = e.get(1);
        if (kind == PLUS) {
            return typePlus(a, b);
        }
        if (kind == MINUS) {
            return typeMinus(a, b);
        }
        if (isIntegerArithmetic(kind)) {
            // Multiplication through the shifts, and min and max, accept only int or bool
            // operands.
            return isIntLike(a) && isIntLike(b) ? chosen(TypeKind::INT) : noType();
        }
        if (kind == LT || kind == LEQ || kind == GEQ || kind == GT) {
            return typeOrdering(kind, a, b);
        }
        if (kind == AND || kind == OR) {
            return typeLogic(kind, a, b);
        }
        if (kind == ASSIGN || kind == ASSPLUS || isCompoundAssignment(kind) || isIncrement(kind)) {
            return typeAssignment(e);
        }
        if (isQueryOperator(kind)) {
            // A unary query operator needs a formula operand and yields a formula.
            return a.getType().isFormulaType() ? chosen(TypeKind::FORMULA) : noType();
        }
        if (isBinaryQueryOperator(kind)) {
            // The until forms carry (path, left, right): the right side must be a
            // formula too, or a query such as A[p U c] over a channel would pass.
            const bool rightIsFormula =
                kind == LEADSTO || e.getSize() < 3 || e.get(2).getType().isFormulaType();
            return a.getType().isFormulaType() && b.getType().isFormulaType() && rightIsFormula
                       ? chosen(TypeKind::FORMULA)
                       : noType();
        }
        // The remaining kinds go to applyOther, which keeps the type of any kind it has no rule
        // for.
        return applyOther(e);
    }

private:
    TypeChecker& checker;

    Verdict applyOther(const expression_t& e)
    {
        const expression_t a = e.get(0);
        const expression_t b = e.get(1);
        switch (e.getKind()) {
        case NEGATE:
            return isIntLike(a) ? chosen(TypeKind::INT) : noType();
        case RATE:
            // The rate operator applies to clocks and costs only.
            return isCost(a) || isClock(a) ? chosen(TypeKind::RATE) : noType();
        case NOT:
            if (isIntLike(a)) {
                return chosen(TypeKind::BOOL);
            }
            // Negating a clock constraint gives a general constraint, never an invariant or a
            // guard.
            return a.getType().isConstraintType() ? chosen(TypeKind::CONSTRAINT) : noType();
        case EQ:
            return typeEquality(a, b);
        case NEQ:
            return typeInequality(a, b);
        case FORALL:
        case EXISTS:
            return typeQuantifier(e);
        case ARRAY:
            return typeElement(e);
        case INLINE_IF:
            return typeInlineIf(e);
        case COMMA:
            return typeComma(e);
        case CALL:
            return checkCall(e);
        default:
            return kept();
        }
    }

    Verdict typeEquality(const expression_t& a, const expression_t& b)
    {
        // x == 5 and x - y == 2 become guards rather than booleans.
        if (isClockComparison(a, b)) {
            return chosen(TypeKind::GUARD);
        }
        if (checker.areEqCompatible(a.getType(), b.getType())) {
            return chosen(TypeKind::BOOL);
        }
        // A rate compared with an integer, as x' == 1, is a rate invariant, the kind
        // isInvariantOrRate accepts.
        if ((isRate(a) && isInteger(b)) || (isInteger(a) && isRate(b))) {
            return chosen(TypeKind::RATEINVARIANT);
        }
        return noType();
    }

    // The clock pairs come first, as for equality: two clocks are equivalent types, so
    // the value comparison would otherwise turn x != y into a plain boolean.
    Verdict typeInequality(const expression_t& a, const expression_t& b)
    {
        if (isClockComparison(a, b)) {
            // x != 5 becomes a general constraint rather than a guard.
            return chosen(TypeKind::CONSTRAINT);
        }
        if (checker.areEqCompatible(a.getType(), b.getType())) {
            return chosen(TypeKind::BOOL);
        }
        return noType();
    }

    Verdict typeQuantifier(const expression_t& e)
    {
        // The bound variable is the first operand. Its declared type must be a finite range,
        // reported at the whole quantifier when the type has no source text of its own.
        const symbol_t bound = e.get(0).getSymbol();
        if (!bound.empty()) {
            checker.checkType(bound.getType(), false);
            checker.checkFiniteDomain(bound.getType(), e);
        }
        const expression_t body = e.get(1);
        const type_t t = body.getType();
        Verdict verdict = noType();
        if (t.isIntOrBool()) {
            verdict = chosen(TypeKind::BOOL);
        } else if (e.getKind() == FORALL && t.isInvariantType()) {
            verdict = chosen(TypeKind::INVARIANT);
        } else if (e.getKind() == FORALL && t.isGuardType()) {
            verdict = chosen(TypeKind::GUARD);
        } else if (t.isConstraintType()) {
            verdict = chosen(TypeKind::CONSTRAINT);
        } else {
            // The verdict stays the empty choice, so applyRule adds a 'Type error' after this
            // message.
            checker.handleError(body, "Boolean expected");
        }
        // Side effects are reported without changing the verdict.
        if (body.hasSideEffect()) {
            checker.handleError(body, "Expression must be side-effect free");
        }
        return verdict;
    }

    Verdict typeAssignment(const expression_t& e)
    {
        const int kind = e.getKind();
        const expression_t target = e.get(0);
        const expression_t value = e.get(1);
        // Plain assignment needs compatible types, += has its own rule, and the other compound
        // forms need int or bool on both sides. Increments fall through to the lvalue test below
        // and then need an integer target.
        if (kind == ASSIGN) {
            if (!checker.areAssignmentCompatible(target.getType(), value.getType())) {
                checker.handleError(e, "Incompatible types");
                return stopped();
            }
        } else if (kind == ASSPLUS) {
            // Reported, but the expression still takes the target's type.
            if (!((isInteger(target) || isCost(target)) && isIntLike(value))) {
                checker.handleError(e, "Increment operator can only be used for integer "
                                       "and cost variables.");
            } else if (!checker.isModifiableLValue(target)) {
                checker.handleError(target, "Left hand side value expected");
            }
            return chosen(target.getType());
        } else if (isCompoundAssignment(kind)) {
            if (!(isIntLike(target) && isIntLike(value))) {
                checker.handleError(e, "Non-integer types must use regular assignment operator");
                return stopped();
            }
        }
        // Reached by =, the other compound forms and the increments; the target must be writable.
        if (!checker.isModifiableLValue(target)) {
            checker.handleError(target, "Left hand side value expected");
            return stopped();
        }
        if (isIncrement(kind)) {
            if (!isInteger(target)) {
                checker.handleError(e, "Integer expected");
                return stopped();
            }
            // x++ and --x yield int whatever the target's declared range.
            return chosen(TypeKind::INT);
        }
        return chosen(target.getType());
    }

    Verdict typeElement(const expression_t& e)
    {
        const expression_t array = e.get(0);
        const expression_t index = e.get(1);
        const type_t arrayType = array.getType();
        if (!arrayType.isKind(TypeKind::ARRAY)) {
            checker.handleError(array, "Array expected");
            return stopped();
        }
        const type_t element = arrayType.subType();
        // An array type with fewer than two fields has no size, so only the fall-through at the
        // end applies to it.
        const type_t size = arrayType.getFieldCount() >= 2 ? arrayType.getArraySize() : type_t();
        const type_t indexType = index.getType();
        // An integer-sized array takes any int or bool index; a scalar-sized one needs an index of
        // the same scalar set, and any other index stops the access.
        if (size.isKind(TypeKind::INT) && isIntLike(index)) {
            return chosen(element);
        }
        if (size.isKind(TypeKind::SCALAR) && indexType.isKind(TypeKind::SCALAR)) {
            if (isSameScalarType(size, indexType)) {
                return chosen(element);
            }
            checker.handleError(index, "Incompatible type");
            return stopped();
        }
        // An index of the wrong kind is reported but does not fail the access.
        checker.handleError(index, "Incompatible type");
        return chosen(element);
    }

    Verdict typeInlineIf(const expression_t& e)
    {
        // The condition is checked before the branches, and the result takes the first branch's
        // type.
        if (!isIntLike(e.get(0))) {
            checker.handleError(e, "First argument of inline if must be an integer");
            return stopped();
        }
        if (!checker.areInlineIfCompatible(e.get(1).getType(), e.get(2).getType())) {
            checker.handleError(e, "Incompatible arguments to inline if");
            return stopped();
        }
        return chosen(e.get(1).getType());
    }

    Verdict typeComma(const expression_t& e)
    {
        // Both parts must be assignable values or void; the left part's value is discarded, so it
        // gets a warning when it changes nothing.
        for (int i = 0; i < 2; ++i) {
            const expression_t part = e.get(i);
            if (!isAssignableValueType(part.getType()) && !isVoid(part)) {
                checker.handleError(part, "Incompatible type for comma expression");
                return stopped();
            }
        }
        checker.checkNoEffect(e.get(0));
        return chosen(e.get(1).getType());
    }

    // A call keeps the type it was built with (the function's return type).
    Verdict checkCall(const expression_t& e)
    {
        const type_t function = e.get(0).getType();
        if (!function.isKind(TypeKind::FUNCTION)) {
            checker.handleError(e, "Type error");
            return stopped();
        }
        const type_t signature = function.stripPrefixes();
        // Child 0 of the signature is not a parameter, so a signature with 3 children takes 2
        // arguments, matching a call node of size 3 (the callee and two arguments).
        const int parameters = static_cast<int>(signature.size()) - 1;
        if (parameters != e.getSize() - 1) {
            checker.handleError(e, "Wrong number of arguments");
            return stopped();
        }
        bool passed = true;
        for (int i = 1; i <= parameters; ++i) {
            // The check comes before && so every argument is checked and reported even after one
            // has failed.
            passed =
                checker.checkParameterCompatible(signature[static_cast<uint32_t>(i)], e.get(i)) && passed;
        }
        return passed ? kept() : stopped();
    }
};
}

bool TypeChecker::checkExpression(expression_t e)
{
    if (e.empty()) {
        return true;
    }
    bool subsPassed = true;
    for (int i = 0; i < e.getSize(); ++i) {
        // The call comes before && so every child is typed and reported even after an earlier one
        // failed.
        subsPassed = checkExpression(e.get(i)) && subsPassed;
    }
    // A node with a failed child gets no rule, so no rule sees an operand left untyped.
    return subsPassed && applyRule(e);
}

// Kept out of checkExpression, which recurses once per level of the tree: the rules'
// locals would make every one of its frames several kilobytes large.
[[gnu::noinline]] bool TypeChecker::applyRule(expression_t& e)
{
    const Verdict verdict = ExpressionRules(*this).apply(e);
    switch (verdict.outcome) {
    case Verdict::Kept:
        return true;
    case Verdict::Stopped:
        return false;
    case Verdict::Chosen:
        break;
    }
    if (verdict.type.isUnknown()) {
        handleError(e, "Type error");
        return false;
    }
    e.setType(verdict.type);
    return true;
}

namespace {
bool isReferableType(const type_t& t)
{
    // The kinds a REF node may carry: conditions, arrays, records, channels, clocks and scalars.
    return t.isIntOrBool() || t.isKind(TypeKind::ARRAY) || t.isKind(TypeKind::STRUCT) ||
           t.isKind(TypeKind::CHANNEL) || t.isKind(TypeKind::CLOCK) || t.isKind(TypeKind::SCALAR);
}
}

void TypeChecker::checkRangeBound(const expression_t& bound)
{
    if (!checkExpression(bound)) {
        return;
    }
    // Both faults can be reported for one bound.
    if (!isInteger(bound)) {
        handleError(bound, "Integer expected");
    }
    if (!isCompileTimeComputable(bound)) {
        handleError(bound, "Must be computable at compile time");
    }
}

void TypeChecker::checkType(const type_t& t, bool restricted)
{
    // Each call starts with an empty memo, so shared structs are tracked only within one declared
    // type.
    TypeMemo<bool> checked;
    checkTypeNode(t, restricted, checked);
}

void TypeChecker::checkTypeNode(const type_t& t, bool restricted, TypeMemo<bool>& checked)
{
    if (t == type_t()) {
        return;
    }
    // A struct shared by many fields (typedef struct { t a; t b; } u, nested) is checked
    // once. What checking a node that is or wraps a struct reports does not depend on
    // restricted, since a struct checks its fields as restricted either way.
    if (checked.remembers(t)) {
        if (checked.find(t) != nullptr) {
            return;
        }
        checked.remember(t, true);
    }
    // The first child is the wrapped type or the element type, or none for a leaf.
    const type_t inner = t.size() > 0 ? t[0] : type_t();
    switch (t.getKind()) {
    case TypeKind::INT:
    case TypeKind::BOOL:
        return;
    case TypeKind::CONST:
    case TypeKind::META:
        // Under const or meta, every nested type is checked as restricted.
        checkTypeNode(inner, true, checked);
        return;
    case TypeKind::ARRAY: {
        // The array's second child is its size and must be a range, whose bounds are checked as
        // unrestricted.
        const type_t size = t.size() > 1 ? t[1] : type_t();
        if (size.isKind(TypeKind::RANGE)) {
            checkTypeNode(size, false, checked);
        } else {
            handleError(t, "Invalid array size");
        }
        checkTypeNode(inner, restricted, checked);
        return;
    }
    case TypeKind::RANGE: {
        // The ranged type must be int or scalar, and the bounds are checked even when it is not.
        if (!t.isKind(TypeKind::INT) && !t.isKind(TypeKind::SCALAR)) {
            handleError(t, "Range over this type not allowed");
        }
        const std::pair<expression_t, expression_t> bounds = t.getRange();
        checkRangeBound(bounds.first);
        checkRangeBound(bounds.second);
        return;
    }
    case TypeKind::LABEL:
        checkTypeNode(inner, restricted, checked);
        return;
    case TypeKind::STRUCT:
        for (uint32_t i = 0; i < t.size(); ++i) {
            checkTypeNode(t.subTypeAt(i), true, checked);
        }
        return;
    case TypeKind::REF:
        if (!isReferableType(t)) {
            handleError(t, "Reference to this type not allowed");
        }
        checkTypeNode(inner, restricted, checked);
        return;
    case TypeKind::URGENT:
        if (!t.isKind(TypeKind::LOCATION) && !t.isKind(TypeKind::CHANNEL)) {
            handleError(t, "Prefix only allowed for locations and channels");
        }
        checkTypeNode(inner, restricted, checked);
        return;
    case TypeKind::COMMITTED:
        if (!t.isKind(TypeKind::LOCATION)) {
            handleError(t, "Prefix only allowed for locations");
        }
        checkTypeNode(inner, restricted, checked);
        return;
    case TypeKind::BROADCAST:
        if (!t.isKind(TypeKind::CHANNEL)) {
            handleError(t, "Prefix only allowed for channels");
        }
        checkTypeNode(inner, restricted, checked);
        return;
    default:
        // Any other kind ends the walk and is an error only under const, meta or inside a record.
        if (restricted) {
            handleError(t, "This type cannot be declared const or meta");
        }
        return;
    }
}

void TypeChecker::checkFiniteDomain(const type_t& t, const expression_t& holder)
{
    const char* problem = nullptr;
    // A clock gets the first message, while an int without a range gets the second.
    if (!t.isKind(TypeKind::SCALAR) && !t.isKind(TypeKind::INT)) {
        problem = "Scalar set or integer expected";
    } else if (!t.isKind(TypeKind::RANGE)) {
        problem = "Range expected";
    }
    if (problem == nullptr) {
        return;
    }
    // A type with a default position has no source text, so the holder carries the report; without
    // a holder, the report goes to the type anyway.
    const bool ownText = t != type_t() && t.getPosition() != source_range_t();
    if (!ownText && !holder.empty()) {
        handleError(holder, problem);
    } else {
        handleError(t, problem);
    }
}
}  // namespace VELK
