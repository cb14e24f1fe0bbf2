// Symbol analyses, structural equality and substitution on expressions.

#include "lang/core/expression.h"

#include <algorithm>

namespace VELK {
using namespace ExprKind;

namespace {
// Treats ASSIGN through ASSRSHIFT as one contiguous range of kind numbers, covering plain and
// compound assignment.
bool isAssignment(int kind) { return kind >= ASSIGN && kind <= ASSRSHIFT; }

// Covers post- and pre-increment and decrement, taken as the contiguous range POST_INCREMENT
// through PRE_DECREMENT.
bool isIncrement(int kind) { return kind >= POST_INCREMENT && kind <= PRE_DECREMENT; }

bool meets(const std::set<symbol_t>& a, const std::set<symbol_t>& b)
{
    // Scans the smaller set and looks each member up in the larger one, so the cost follows the
    // smaller size. If either set is empty, the result is false.
    const std::set<symbol_t>& small = a.size() <= b.size() ? a : b;
    const std::set<symbol_t>& large = a.size() <= b.size() ? b : a;
    return std::any_of(small.begin(), small.end(),
                       [&large](const symbol_t& s) { return large.count(s) > 0; });
}

// The record of the function called by a CALL node, or null when the callee is no
// declared function.
const function_effects_t* calledFunction(const expression_t& call)
{
    symbol_t callee = call.get(0).getSymbol();
    if (callee.empty() || !callee.getType().isKind(TypeKind::FUNCTION)) {
        return nullptr;
    }
    // The symbol's data is read as a function_effects_t record only after its type is confirmed to
    // be a function.
    return static_cast<const function_effects_t*>(callee.getData());
}

// Kinds whose nodes subst copies (besides non-empty LIST and CALL).
bool isCopiedBySubst(int kind)
{
    return (kind >= PLUS && kind <= RATE) || (kind >= LT && kind <= GT) || (kind >= NOT && kind <= EXISTS) ||
           isAssignment(kind) || (kind >= EF && kind <= AG_PLUS) || (kind >= CONTROL && kind <= CONTROL_T) ||
           (kind >= ARRAY && kind <= NEGATE) || (kind >= DOT && kind <= COMMA) || kind == SYNC;
}
}

// Follows the operand that names the storage: the target of an assignment, the array of an index,
// the record of DOT, the channel of SYNC and the callee of CALL. INLINE_IF and COMMA follow their
// second operand. For example, a[i] = 3 yields a, and any other kind yields an empty symbol.
symbol_t expression_t::getSymbol() const
{
    if (empty()) {
        return symbol_t();
    }
    const int kind = getKind();
    if (kind == ID) {
        return nodeSymbol();
    }
    if (isAssignment(kind) || kind == ARRAY || kind == PRE_INCREMENT || kind == PRE_DECREMENT ||
        kind == DOT || kind == SYNC || kind == CALL) {
        return get(0).getSymbol();
    }
    if (kind == INLINE_IF || kind == COMMA) {
        return get(1).getSymbol();
    }
    return symbol_t();
}

// Unlike getSymbol, an INLINE_IF contributes both of its branches, while CALL and the postfix
// increments contribute nothing.
void expression_t::collectLvalueSymbols(std::set<symbol_t>& symbols) const
{
    if (empty()) {
        return;
    }
    const int kind = getKind();
    if (kind == ID) {
        symbols.insert(nodeSymbol());
    } else if (isAssignment(kind) || kind == ARRAY || kind == PRE_INCREMENT || kind == PRE_DECREMENT ||
               kind == DOT || kind == SYNC) {
        get(0).collectLvalueSymbols(symbols);
    } else if (kind == INLINE_IF) {
        get(1).collectLvalueSymbols(symbols);
        get(2).collectLvalueSymbols(symbols);
    } else if (kind == COMMA) {
        get(1).collectLvalueSymbols(symbols);
    }
}

bool expression_t::designatesAny(const std::set<symbol_t>& symbols) const
{
    std::set<symbol_t> designated;
    collectLvalueSymbols(designated);
    return meets(designated, symbols);
}

// Children are visited before the node itself, so a nested write is also found: a[i++] = 0 adds
// both i and a.
void expression_t::collectWrittenSymbols(std::set<symbol_t>& symbols) const
{
    if (empty()) {
        return;
    }
    const int size = getSize();
    for (int i = 0; i < size; ++i) {
        get(i).collectWrittenSymbols(symbols);
    }
    const int kind = getKind();
    if (isAssignment(kind) || isIncrement(kind)) {
        get(0).collectLvalueSymbols(symbols);
    } else if (kind == CALL) {
        const function_effects_t* function = calledFunction(*this);
        if (function == nullptr) {
            // Returning here is harmless because every argument was already visited above.
            return;
        }
        symbols.insert(function->changes.begin(), function->changes.end());
        // Argument i is child i, since child 0 is the callee. It is paired with signature entry i
        // for every i from 1 below both counts. For f(x, y) with three signature entries, x and y
        // are added only when their parameter is a non-constant reference.
        const type_t signature = function->uid.empty() ? type_t() : function->uid.getType();
        const int parameters = static_cast<int>(signature.size());
        for (int i = 1; i < std::min(size, parameters); ++i) {
            const type_t parameter = signature[i];
            if (parameter.isKind(TypeKind::REF) && !parameter.isConstant()) {
                get(i).collectLvalueSymbols(symbols);
            }
        }
    }
}

// A call to a callee that is not a declared function writes nothing here. A declared function with
// no changes and no non-constant reference arguments writes nothing either.
bool expression_t::hasSideEffect() const
{
    std::set<symbol_t> written;
    collectWrittenSymbols(written);
    return !written.empty();
}

bool expression_t::changesAny(const std::set<symbol_t>& symbols) const
{
    std::set<symbol_t> written;
    collectWrittenSymbols(written);
    return meets(written, symbols);
}

// Every ID counts as read, including assignment targets: x = 1 reports x. A declared callee adds
// the symbols it depends on.
void expression_t::collectReadSymbols(std::set<symbol_t>& symbols) const
{
    if (empty()) {
        return;
    }
    const int size = getSize();
    for (int i = 0; i < size; ++i) {
        get(i).collectReadSymbols(symbols);
    }
    const int kind = getKind();
    if (kind == ID) {
        symbols.insert(nodeSymbol());
    } else if (kind == CALL) {
        if (const function_effects_t* function = calledFunction(*this)) {
            symbols.insert(function->depends.begin(), function->depends.end());
        }
    }
}

bool expression_t::dependsOn(const std::set<symbol_t>& symbols) const
{
    std::set<symbol_t> read;
    collectReadSymbols(read);
    return meets(read, symbols);
}

// Sharing one record proves equality at once. Otherwise kind, value and node symbol are compared,
// then the children pairwise. Source ranges and types take no part.
bool expression_t::equal(const expression_t& other) const
{
    if (data == other.data) {
        return true;
    }
    if (empty() || other.empty()) {
        return false;
    }
    if (getKind() != other.getKind() || getValue() != other.getValue() ||
        nodeSymbol() != other.nodeSymbol()) {
        return false;
    }
    const int size = getSize();
    for (int i = 0; i < size; ++i) {
        if (!get(i).equal(other.get(i))) {
            return false;
        }
    }
    return true;
}

expression_t expression_t::subst(const symbol_t& symbol, const expression_t& expression) const
{
    if (empty()) {
        return expression_t();
    }
    const int kind = getKind();
    // The replacement handle is returned as it is, so every substituted occurrence shares the
    // record of expression.
    if (kind == ID && nodeSymbol() == symbol) {
        return expression;
    }
    const bool copied = isCopiedBySubst(kind) || ((kind == LIST || kind == CALL) && getSize() > 0);
    // Other kinds, such as NAT, DEADLOCK or an empty LIST, are returned as they are, and their
    // children are not visited.
    if (!copied) {
        return *this;
    }
    expression_t copy = clone();
    for (int i = 0; i < copy.slotCount(); ++i) {
        copy[i] = get(i).subst(symbol, expression);
    }
    // Depth is recomputed because a substituted child may be deeper than the ID it replaced.
    copy.refreshDepth();
    return copy;
}
}
