// Type equivalence, the compatibility tests built on it, left values and argument passing.

#include "lang/core/type_checker.h"

#include "lang/core/type_memo.h"

#include <utility>

namespace VELK {
using namespace TypeKind;

namespace {
// How freely a channel may be used: 0 urgent, 1 broadcast, 2 plain. An argument fits a
// channel parameter when its capability is at least the parameter's.
int channelCapability(const type_t& channel)
{
    if (channel.isKind(URGENT)) {
        return 0;
    }
    return channel.isKind(BROADCAST) ? 1 : 2;
}

bool hasRange(const type_t& type) { return type.isKind(RANGE); }

// Whether two ranged types have structurally equal bounds.
bool haveEqualBounds(const type_t& a, const type_t& b)
{
    const std::pair<expression_t, expression_t> ra = a.getRange();
    const std::pair<expression_t, expression_t> rb = b.getRange();
    return ra.first.equal(rb.first) && ra.second.equal(rb.second);
}

// The index type of an array type, or the empty type when it has none.
type_t indexType(const type_t& array) { return array.getFieldCount() >= 2 ? array.getArraySize() : type_t(); }

bool isAssignmentKind(int kind) { return kind >= ExprKind::ASSIGN && kind <= ExprKind::ASSRSHIFT; }

bool isTypeWrapper(int kind) { return kind == REF || kind == CONST || kind == META; }

// A type seen as the node below its outer prefixes and the set of the prefix kinds
// met on the way (one bit each). Every question that equivalence asks of a type
// depends on these two only: isKind finds a prefix kind wherever it stands, the other
// queries look through prefixes, and subTypeAt wraps the same prefixes around a child.
using PrefixedType = std::pair<type_t, unsigned>;

unsigned prefixBit(int kind)
{
    switch (kind) {
    case CONST:
        return 1;
    case URGENT:
        return 2;
    case COMMITTED:
        return 4;
    case BROADCAST:
        return 8;
    default:
        return 16;  // META
    }
}

PrefixedType withoutPrefixes(const type_t& type)
{
    PrefixedType seen{type, 0};
    while (seen.first.isPrefix() && seen.first.size() > 0) {
        seen.second |= prefixBit(seen.first.getKind());
        seen.first = seen.first[0];
    }
    return seen;
}

// Structural equivalence. The answer for each pair of struct types is remembered:
// fields of typedef structs nested n levels deep share their types, and comparing them
// path by path would take 2^n steps. The pairs are keyed by withoutPrefixes, because
// subTypeAt makes a new prefix node around a field of a prefixed struct every time.
class Equivalence
{
public:
    bool operator()(const type_t& a, const type_t& b)
    {
        if (a.isKind(INT) && b.isKind(INT)) {
            return !(hasRange(a) && hasRange(b)) || haveEqualBounds(a, b);
        }
        if ((a.isKind(BOOL) && b.isKind(BOOL)) || (a.isKind(CLOCK) && b.isKind(CLOCK))) {
            return true;
        }
        if (a.isKind(CHANNEL) && b.isKind(CHANNEL)) {
            return channelCapability(a) == channelCapability(b);
        }
        if (a.isKind(STRUCT) && b.isKind(STRUCT)) {
            return structsOnce(a, b);
        }
        if (a.isKind(ARRAY) && b.isKind(ARRAY)) {
            const type_t ia = indexType(a);
            const type_t ib = indexType(b);
            if (ia.isKind(INT) && ib.isKind(INT)) {
                // An index type without bounds cannot be shown to have the same size.
                return hasRange(ia) && hasRange(ib) && haveEqualBounds(ia, ib) &&
                       (*this)(a.subType(), b.subType());
            }
            if (ia.isKind(SCALAR) && ib.isKind(SCALAR)) {
                return isSameScalarType(ia, ib) && (*this)(a.subType(), b.subType());
            }
            return false;
        }
        if (a.isKind(SCALAR) && b.isKind(SCALAR)) {
            return isSameScalarType(a, b);
        }
        return false;
    }

private:
    TypeMemo<bool, std::pair<PrefixedType, PrefixedType>> structAnswers;

    bool structsOnce(const type_t& a, const type_t& b)
    {
        if (!structAnswers.remembers(a)) {
            return structs(a, b);
        }
        const auto key = std::make_pair(withoutPrefixes(a), withoutPrefixes(b));
        if (const bool* known = structAnswers.find(key)) {
            return *known;
        }
        const bool answer = structs(a, b);
        structAnswers.remember(key, answer);
        return answer;
    }

    bool structs(const type_t& a, const type_t& b)
    {
        const uint32_t fields = a.getFieldCount();
        if (fields != b.getFieldCount()) {
            return false;
        }
        for (uint32_t i = 0; i < fields; ++i) {
            if (a.getLabel(i) != b.getLabel(i) || !(*this)(a.subTypeAt(i), b.subTypeAt(i))) {
                return false;
            }
        }
        return true;
    }
};
}

bool isSameScalarType(const type_t& a, const type_t& b)
{
    const int kind = a.getKind();
    if (isTypeWrapper(kind) && a.size() > 0) {
        return isSameScalarType(a[0], b);
    }
    if (isTypeWrapper(b.getKind()) && b.size() > 0) {
        return isSameScalarType(a, b[0]);
    }
    switch (kind) {
    case LABEL:
        return b.getKind() == LABEL && a.size() > 0 && b.size() > 0 &&
               a.getSubEntry(0).label == b.getSubEntry(0).label && isSameScalarType(a[0], b[0]);
    case SCALAR:
        return b.getKind() == SCALAR;
    case RANGE:
        return b.getKind() == RANGE && a.size() > 0 && b.size() > 0 && isSameScalarType(a[0], b[0]) &&
               haveEqualBounds(a, b);
    default:
        return false;
    }
}

bool TypeChecker::areEquivalent(const type_t& a, const type_t& b) const { return Equivalence()(a, b); }

bool TypeChecker::areEqCompatible(const type_t& a, const type_t& b) const
{
    return (a.isIntOrBool() && b.isIntOrBool()) || areEquivalent(a, b);
}

bool TypeChecker::areInlineIfCompatible(const type_t& a, const type_t& b) const
{
    return areEqCompatible(a, b);
}

bool TypeChecker::areAssignmentCompatible(const type_t& destination, const type_t& value) const
{
    if (value.isIntOrBool() && (destination.isKind(CLOCK) || destination.isIntOrBool())) {
        return true;
    }
    return areEquivalent(destination, value);
}

bool TypeChecker::isLValue(const expression_t& e) const
{
    if (e.empty()) {
        return false;
    }
    const int kind = e.getKind();
    if (isAssignmentKind(kind) || kind == ExprKind::ID || kind == ExprKind::PRE_INCREMENT ||
        kind == ExprKind::PRE_DECREMENT) {
        return true;
    }
    switch (kind) {
    case ExprKind::ARRAY:
    case ExprKind::DOT:
        return isLValue(e.get(0));
    case ExprKind::INLINE_IF:
        return isLValue(e.get(1)) && isLValue(e.get(2)) &&
               areEquivalent(e.get(1).getType(), e.get(2).getType());
    case ExprKind::COMMA:
        return isLValue(e.get(1));
    default:
        return false;
    }
}

bool TypeChecker::isModifiableLValue(const expression_t& e) const
{
    if (e.empty()) {
        return false;
    }
    const int kind = e.getKind();
    if (isAssignmentKind(kind) || kind == ExprKind::PRE_INCREMENT || kind == ExprKind::PRE_DECREMENT) {
        return true;
    }
    switch (kind) {
    case ExprKind::ID: {
        const type_t type = e.getType();
        return !type.isUnknown() && type.isAssignableType();
    }
    case ExprKind::DOT:
        if (e.get(0).getType().isKind(PROCESS)) {
            return false;
        }
        return isModifiableLValue(e.get(0));
    case ExprKind::ARRAY:
        return isModifiableLValue(e.get(0));
    case ExprKind::INLINE_IF:
        return isModifiableLValue(e.get(1)) && isModifiableLValue(e.get(2)) &&
               areEquivalent(e.get(1).getType(), e.get(2).getType());
    case ExprKind::COMMA:
        return isModifiableLValue(e.get(1));
    default:
        return false;
    }
}

bool TypeChecker::isParameterCompatible(const type_t& parameter, const expression_t& argument) const
{
    const bool byReference = parameter.isKind(REF);
    const bool constant = !parameter.isUnknown() && parameter.isConstant();
    const bool writable = isModifiableLValue(argument);
    const type_t type = argument.getType();
    if (byReference && !constant && !writable) {
        return false;
    }
    if (parameter.isKind(CHANNEL) && type.isKind(CHANNEL)) {
        return channelCapability(type) >= channelCapability(parameter);
    }
    if (byReference && writable) {
        return areEquivalent(type, parameter);
    }
    return areAssignmentCompatible(parameter, type);
}

bool TypeChecker::checkParameterCompatible(const type_t& parameter, const expression_t& argument)
{
    if (isParameterCompatible(parameter, argument)) {
        return true;
    }
    handleError(argument, "Inompatible argument");
    return false;
}

bool TypeChecker::checkBoolean(const expression_t& e)
{
    if (e.getType().isIntOrBool()) {
        return true;
    }
    handleError(e, "Boolean expected");
    return false;
}

void TypeChecker::checkNoEffect(const expression_t& e)
{
    if (!e.hasSideEffect()) {
        handleWarning(e, "Expression does not have any effect");
    } else if (e.getKind() == ExprKind::COMMA && !e.get(1).hasSideEffect()) {
        handleWarning(e.get(1), "Expression does not have any effect");
    }
}
}  // namespace VELK
