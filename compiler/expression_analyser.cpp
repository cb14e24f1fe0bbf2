// The range analysis of model expressions, their possible lvalues and their read and write sets.
#include "compiler/expression_analyser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include <boost/format.hpp>

#include "compiler/arithmetic.h"
#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "lang/core/statement_visitor.h"
#include "runtime/exceptions.h"
#include "runtime/variable.h"

using VELK::expression_t;
using VELK::range_t;
using VELK::type_t;
namespace ExprKind = VELK::ExprKind;
namespace TypeKind = VELK::TypeKind;

namespace {

constexpr int64_t minInt = std::numeric_limits<int32_t>::min();
constexpr int64_t maxInt = std::numeric_limits<int32_t>::max();
constexpr int64_t wordValues = int64_t{1} << 32;

constexpr const char* collectPossibleIndexSignature =
    "void ExpressionAnalyser::collectPossibleIndex(const VELK::expression_t&, ExpressionAnalyser::PairSet&) "
    "const";

range_t fullRange() { return range_t(static_cast<int32_t>(minInt), static_cast<int32_t>(maxInt)); }

bool fits(int64_t value) { return minInt <= value && value <= maxInt; }

range_t exactRange(int64_t lower, int64_t upper)
{
    return range_t(static_cast<int32_t>(lower), static_cast<int32_t>(upper));
}

/// The values lower..upper (exact, in 64 bits) take in the machine, which wraps sums, products
/// and negations to 32 bits: the wrapped bounds when the wrapped values stay one interval, the
/// full range otherwise. An exactly empty interval stays empty.
range_t wrappedRange(int64_t lower, int64_t upper)
{
    if (lower > upper) return fits(lower) && fits(upper) ? exactRange(lower, upper) : range_t();
    // [0, 2^31 - 1] + [INT_MIN, INT_MAX] would wrap to [INT_MIN, -2] and lose INT_MAX.
    if (upper - lower >= wordValues - 1) return fullRange();
    const int32_t wrappedLower = arithmetic::wrapped(static_cast<uint32_t>(lower));
    const int32_t wrappedUpper = arithmetic::wrapped(static_cast<uint32_t>(upper));
    // [INT_MAX - 1, INT_MAX] + [0, 2] wraps to [INT_MAX - 1, INT_MIN + 1]: the values go round.
    if (wrappedLower > wrappedUpper) return fullRange();
    return range_t(wrappedLower, wrappedUpper);
}

range_t truth(bool certainly, bool possibly) { return range_t(certainly ? 1 : 0, possibly ? 1 : 0); }
bool certainlyTrue(const range_t& range) { return !range.contains(0); }
bool possiblyTrue(const range_t& range) { return range.lower != 0 || range.upper != 0; }
range_t truthOf(const range_t& range) { return truth(certainlyTrue(range), possiblyTrue(range)); }

/// The smallest and the largest of values, which fit in 32 bits, or the full range when one
/// does not.
template <size_t count>
range_t spanOf(const int64_t (&values)[count], size_t used = count)
{
    const auto [smallest, largest] = std::minmax_element(values, values + used);
    if (!fits(*smallest) || !fits(*largest)) return fullRange();
    return exactRange(*smallest, *largest);
}

range_t productRange(const range_t& a, const range_t& b)
{
    const int64_t products[] = {int64_t{a.lower} * b.lower, int64_t{a.lower} * b.upper,
                                int64_t{a.upper} * b.lower, int64_t{a.upper} * b.upper};
    const auto [smallest, largest] = std::minmax_element(std::begin(products), std::end(products));
    return wrappedRange(*smallest, *largest);
}

range_t quotientRange(const range_t& a, const range_t& b)
{
    // Every run divides by zero and fails; any range will do.
    if (b.lower == 0 && b.upper == 0) return fullRange();
    // The quotient is monotone in each operand on either side of 0, so its extremes lie at the
    // ends of the dividend and of the negative and positive parts of the divisor range.
    // x / y with y in [-2, 3] reaches x / 1 = x, which neither -2 nor 3 gives.
    int64_t divisors[4];
    size_t divisorCount = 0;
    if (b.lower <= -1) {
        divisors[divisorCount++] = b.lower;
        divisors[divisorCount++] = std::min(b.upper, -1);
    }
    if (b.upper >= 1) {
        divisors[divisorCount++] = std::max(b.lower, 1);
        divisors[divisorCount++] = b.upper;
    }
    int64_t quotients[8];
    size_t quotientCount = 0;
    for (size_t i = 0; i < divisorCount; ++i) {
        quotients[quotientCount++] = a.lower / divisors[i];
        quotients[quotientCount++] = a.upper / divisors[i];
    }
    // INT_MIN / -1 has no 32-bit result (the machine refuses it): the full range.
    return spanOf(quotients, quotientCount);
}

range_t remainderRange(const range_t& a, const range_t& b)
{
    // 7 % 0 fails in every run; any range will do, and the analysis must not divide by 0.
    if (b.lower == 0 && b.upper == 0) return fullRange();
    if (a.lower == a.upper && b.lower == b.upper) {
        return range_t(static_cast<int32_t>(int64_t{a.lower} % b.lower));  // INT_MIN % -1 is 0 in 64 bits
    }
    // Magnitudes in 64 bits: abs(INT_MIN) does not fit in 32.
    const int64_t m = std::max(std::abs(int64_t{b.lower}), std::abs(int64_t{b.upper}));
    return exactRange(std::min<int64_t>(0, std::max<int64_t>(a.lower, -m)),
                      std::max<int64_t>(0, std::min<int64_t>(a.upper, m)));
}

range_t bitwiseRange(const range_t& a, const range_t& b)
{
    // -1 | 1 is -1, outside the [-M, 0] = [0, 0] a mask from the magnitudes gives: negative
    // operands get the full range.
    if (a.lower < 0 || b.lower < 0) return fullRange();
    const int64_t m = std::max(a.upper, b.upper);
    // All ones up to the bit length of m: 4 & 4 is 4, so [0, 4] & [0, 4] needs the mask 7, not
    // the 3 that 2^ceil(log2 4) - 1 gives.
    int64_t mask = 0;
    while (mask < m) mask = mask * 2 + 1;
    return exactRange(0, mask);
}

bool isShiftCountRange(const range_t& counts) { return counts.lower >= 0 && counts.upper <= 31; }

range_t shiftLeftRange(const range_t& a, const range_t& b)
{
    // The machine uses the low five bits of the count: 1 << 32 is 1, so only counts in [0, 31]
    // keep the shift monotone.
    if (!isShiftCountRange(b)) return fullRange();
    // [-4, 1] << [0, 1] reaches -8 at a corner the ends [al << bl, au << bu] miss.
    const int64_t low = int64_t{1} << b.lower;
    const int64_t high = int64_t{1} << b.upper;
    const int64_t shifted[] = {a.lower * low, a.lower * high, a.upper * low, a.upper * high};
    return spanOf(shifted);
}

range_t shiftRightRange(const range_t& a, const range_t& b)
{
    if (!isShiftCountRange(b)) return fullRange();
    // [-8, 8] >> [0, 2] reaches -8 at a corner the ends [al >> bu, au >> bl] miss.
    const int64_t shifted[] = {
        arithmetic::shiftRight(a.lower, b.lower), arithmetic::shiftRight(a.lower, b.upper),
        arithmetic::shiftRight(a.upper, b.lower), arithmetic::shiftRight(a.upper, b.upper)};
    return spanOf(shifted);
}

// x == y with both in [INT_MIN, INT_MAX]: the number of values wraps to 0 in 32 bits, which
// would read as "at most one value" and make the comparison certainly true.
bool holdsAtMostOneValue(const range_t& range) { return range.upper <= range.lower; }

/// The operator of a compound assignment kind.
int operatorOf(int assignment)
{
    switch (assignment) {
    case ExprKind::ASSPLUS:
        return ExprKind::PLUS;
    case ExprKind::ASSMINUS:
        return ExprKind::MINUS;
    case ExprKind::ASSDIV:
        return ExprKind::DIV;
    case ExprKind::ASSMOD:
        return ExprKind::MOD;
    case ExprKind::ASSMULT:
        return ExprKind::MULT;
    case ExprKind::ASSAND:
        return ExprKind::BITWISE_AND;
    case ExprKind::ASSOR:
        return ExprKind::BITWISE_OR;
    case ExprKind::ASSXOR:
        return ExprKind::XOR;
    case ExprKind::ASSLSHIFT:
        return ExprKind::LSHIFT;
    default:
        return ExprKind::RSHIFT;
    }
}

bool isAssignment(int kind) { return ExprKind::ASSIGN <= kind && kind <= ExprKind::ASSRSHIFT; }

/// The object a node stands for, looking through references to their referenced layout.
Symbol* referencedObject(Symbol* symbol)
{
    while (symbol != nullptr && symbol->isReference()) symbol = symbol->getFirstChild();
    return symbol;
}

[[noreturn]] void unsupported(int kind) { throw Bug(boost::format("Expression not supported (%1%)") % kind); }

/// Adds the slots of the pair to indices.
void addSlots(const ExpressionAnalyser::Pair& pair, ExpressionAnalyser::IndexSet& indices)
{
    for (uint32_t k = 0; k < pair.first->getSize(); ++k) indices.insert(static_cast<int>(pair.second + k));
}

/// Adds the slots of every pair to indices.
void addSlots(const ExpressionAnalyser::PairSet& pairs, ExpressionAnalyser::IndexSet& indices)
{
    for (const ExpressionAnalyser::Pair& pair : pairs) addSlots(pair, indices);
}

uint32_t depthOf(const Symbol* symbol)
{
    uint32_t depth = 0;
    for (; symbol->getParent() != nullptr; symbol = symbol->getParent()) ++depth;
    return depth;
}

/// Adds the may-read set of every expression of a function body it walks.
class FunctionAnalyserRead : public VELK::ExpressionVisitor
{
public:
    FunctionAnalyserRead(const ExpressionAnalyser* analyser, ExpressionAnalyser::IndexSet* reads)
        : analyser(analyser), reads(reads)
    {}

    /// The value of a condition, initialiser or returned expression is read as well: in
    /// int h() { return g; } nothing but the returned identifier reads g.
    void visitExpression(expression_t expression) override
    {
        analyser->collectReads(expression, *reads);
        ExpressionAnalyser::PairSet pairs;
        analyser->collectPossibleIndex(expression, pairs);
        addSlots(pairs, *reads);
    }

    /// The value of an expression statement is dropped: x = 1; does not read x.
    int visitExprStatement(VELK::ExprStatement* statement) override
    {
        analyser->collectReads(statement->expr, *reads);
        return 0;
    }

private:
    const ExpressionAnalyser* analyser;
    ExpressionAnalyser::IndexSet* reads;
};

}  // namespace

bool ExpressionAnalyser::PairOrder::operator()(const Pair& a, const Pair& b) const
{
    if (a.first == b.first) return a.second < b.second;
    if (a.first == nullptr || b.first == nullptr) return a.first == nullptr;
    // Pre-order position in the tree: lift both to the children of their closest common
    // ancestor, then the earlier sibling comes first.
    const Symbol* x = a.first;
    const Symbol* y = b.first;
    uint32_t depthX = depthOf(x);
    uint32_t depthY = depthOf(y);
    for (; depthX > depthY; --depthX) x = x->getParent();
    for (; depthY > depthX; --depthY) y = y->getParent();
    if (x == y) return a.first == x;  // one is the other's ancestor, which comes first
    while (x->getParent() != y->getParent()) {
        x = x->getParent();
        y = y->getParent();
    }
    if (x->getParent() == nullptr) return std::less<const Symbol*>()(x, y);  // two separate trees
    for (const Symbol* sibling = x->getParent()->getFirstChild(); sibling != y;
         sibling = sibling->getNextSibling()) {
        if (sibling == x) return true;
    }
    return false;
}

// ---- Ranges.

range_t ExpressionAnalyser::getRange(const expression_t& expression) const
{
    const int kind = expression.getKind();
    switch (kind) {
    case ExprKind::PLUS:
    case ExprKind::MINUS:
    case ExprKind::MULT:
    case ExprKind::DIV:
    case ExprKind::MOD:
    case ExprKind::BITWISE_AND:
    case ExprKind::BITWISE_OR:
    case ExprKind::XOR:
    case ExprKind::LSHIFT:
    case ExprKind::RSHIFT:
    case ExprKind::AND:
    case ExprKind::OR:
    case ExprKind::MIN:
    case ExprKind::MAX:
    case ExprKind::LT:
    case ExprKind::LEQ:
    case ExprKind::EQ:
    case ExprKind::NEQ:
    case ExprKind::GEQ:
    case ExprKind::GT:
        return rangeOfBinary(expression[0], kind, expression[1]);
    case ExprKind::NOT: {
        const range_t operand = getRange(expression[0]);
        return truth(operand.lower == 0 && operand.upper == 0, operand.contains(0));
    }
    case ExprKind::ASSIGN:
        return getRange(expression[1]).intersect(getDeclaredRange(expression[0]));
    case ExprKind::ASSPLUS:
    case ExprKind::ASSMINUS:
    case ExprKind::ASSDIV:
    case ExprKind::ASSMOD:
    case ExprKind::ASSMULT:
    case ExprKind::ASSAND:
    case ExprKind::ASSOR:
    case ExprKind::ASSXOR:
    case ExprKind::ASSLSHIFT:
    case ExprKind::ASSRSHIFT:
        return rangeOfBinary(expression[0], operatorOf(kind), expression[1])
            .intersect(getDeclaredRange(expression[0]));
    case ExprKind::ID:
    case ExprKind::ARRAY:
    case ExprKind::DOT:
        return getDeclaredRange(expression);
    case ExprKind::NAT:
        return range_t(expression.getValue());
    case ExprKind::POST_INCREMENT:
    case ExprKind::POST_DECREMENT:
        return getRange(expression[0]);
    case ExprKind::PRE_INCREMENT: {
        const range_t declared = getDeclaredRange(expression[0]);
        return wrappedRange(int64_t{declared.lower} + 1, declared.upper);
    }
    case ExprKind::PRE_DECREMENT: {
        const range_t declared = getDeclaredRange(expression[0]);
        return wrappedRange(declared.lower, int64_t{declared.upper} - 1);
    }
    case ExprKind::NEGATE: {
        const range_t operand = getRange(expression[0]);
        return wrappedRange(-int64_t{operand.upper}, -int64_t{operand.lower});
    }
    case ExprKind::INLINE_IF: {
        const range_t condition = truthOf(getRange(expression[0]));
        if (condition == range_t(1)) return getRange(expression[1]);
        if (condition == range_t(0)) return getRange(expression[2]);
        return getRange(expression[1]).join(getRange(expression[2]));
    }
    case ExprKind::COMMA:
        return getRange(expression[1]);
    case ExprKind::CALL:
        return getRange(expression.getType());
    default:
        throw UndefinedRangeException("getRange: " + expression.toString());
    }
}

range_t ExpressionAnalyser::getRange(const type_t& type) const
{
    switch (type.getKind()) {
    case TypeKind::RANGE: {
        const std::pair<expression_t, expression_t> bounds = type.getRange();
        const int32_t lower = compiler->evaluateConstant(bounds.first);
        return range_t(lower, compiler->evaluateConstant(bounds.second));
    }
    case TypeKind::BOOL:
    case TypeKind::LOCATION:
        return range_t(0, 1);
    case TypeKind::CONST:
    case TypeKind::ARRAY:
    case TypeKind::LABEL:
    case TypeKind::REF:
    case TypeKind::URGENT:
    case TypeKind::COMMITTED:
    case TypeKind::META:
        if (type.size() > 0) return getRange(type[0]);
        break;
    default:
        break;
    }
    throw UndefinedRangeException("getRange(type_t): " + type.toString());
}

range_t ExpressionAnalyser::getDeclaredRange(const expression_t& expression) const
{
    const Symbol* symbol = resolveSymbol(expression);
    if (symbol == nullptr) return getRange(expression.getType());
    const type_t& type = symbol->getType();
    if (!symbol->isParameter()) {
        if (type.isUnknown() || !type.isConstant()) return getRange(type);
        // The span of the constants the expression can denote: exact for a constant, the
        // reachable elements for an element of a constant array.
        PairSet pairs;
        collectPossibleIndex(expression, pairs);
        range_t span;
        for (const Pair& pair : pairs) {
            span = span.join(range_t(compiler->constantAt(pair.second)));
        }
        return span;
    }
    const expression_t& argument = symbol->getExpression();
    if (argument.empty()) return getRange(type);
    if (symbol->isReference()) {
        if (const Symbol* referenced = resolveSymbol(argument)) return getRange(referenced->getType());
    }
    return getRange(argument);
}

range_t ExpressionAnalyser::rangeOfBinary(const expression_t& left, int op, const expression_t& right) const
{
    const range_t a = getRange(left);
    const range_t b = getRange(right);
    switch (op) {
    case ExprKind::PLUS:
    case ExprKind::MINUS:
    case ExprKind::MULT:
    case ExprKind::DIV:
    case ExprKind::MOD:
    case ExprKind::BITWISE_AND:
    case ExprKind::BITWISE_OR:
    case ExprKind::XOR:
    case ExprKind::LSHIFT:
    case ExprKind::RSHIFT:
    case ExprKind::MIN:
    case ExprKind::MAX:
        // An operand without values (an unreachable element of a constant array) leaves the
        // operation without values; the bound arithmetic below needs values.
        if (a.isEmpty() || b.isEmpty()) return range_t();
        break;
    default:
        break;
    }
    switch (op) {
    case ExprKind::PLUS:
        return wrappedRange(int64_t{a.lower} + b.lower, int64_t{a.upper} + b.upper);
    case ExprKind::MINUS:
        return wrappedRange(int64_t{a.lower} - b.upper, int64_t{a.upper} - b.lower);
    case ExprKind::MULT:
        return productRange(a, b);
    case ExprKind::DIV:
        return quotientRange(a, b);
    case ExprKind::MOD:
        return remainderRange(a, b);
    case ExprKind::BITWISE_AND:
    case ExprKind::BITWISE_OR:
    case ExprKind::XOR:
        return bitwiseRange(a, b);
    case ExprKind::LSHIFT:
        return shiftLeftRange(a, b);
    case ExprKind::RSHIFT:
        return shiftRightRange(a, b);
    case ExprKind::AND:
        return truth(certainlyTrue(a) && certainlyTrue(b), possiblyTrue(a) && possiblyTrue(b));
    case ExprKind::OR:
        return truth(certainlyTrue(a) || certainlyTrue(b), possiblyTrue(a) || possiblyTrue(b));
    case ExprKind::MIN:
        return range_t(std::min(a.lower, b.lower), std::min(a.upper, b.upper));
    case ExprKind::MAX:
        return range_t(std::max(a.lower, b.lower), std::max(a.upper, b.upper));
    case ExprKind::LT:
        return truth(a.upper < b.lower, a.lower < b.upper);
    case ExprKind::LEQ:
        return truth(a.upper <= b.lower, a.lower <= b.upper);
    case ExprKind::EQ:
        return truth(holdsAtMostOneValue(a.join(b)), !a.intersect(b).isEmpty());
    case ExprKind::NEQ:
        return truth(a.intersect(b).isEmpty(), !holdsAtMostOneValue(a.join(b)));
    case ExprKind::GEQ:
        return truth(a.lower >= b.upper, a.upper >= b.lower);
    case ExprKind::GT:
        return truth(a.lower > b.upper, a.upper > b.lower);
    default:
        throw UndefinedRangeException("rangeOfBinary: " + left.toString() + " " + right.toString());
    }
}

// ---- Lvalues.

Symbol* ExpressionAnalyser::resolveSymbol(const expression_t& expression) const
{
    switch (expression.getKind()) {
    case ExprKind::ARRAY: {
        Symbol* array = referencedObject(resolveSymbol(expression[0]));
        return array != nullptr ? array->getFirstChild() : nullptr;
    }
    case ExprKind::DOT: {
        Symbol* record = referencedObject(resolveSymbol(expression[0]));
        return record != nullptr ? record->findChildById(expression.getValue()) : nullptr;
    }
    default:
        return scope != nullptr ? scope->resolve(expression.getSymbol()) : nullptr;
    }
}

void ExpressionAnalyser::collectPossibleIndex(const expression_t& expression, PairSet& pairs) const
{
    if (expression.empty()) return;
    // An object itself, or for a reference parameter the objects its argument denotes.
    const auto addObject = [&](Symbol* symbol, uint32_t index) {
        if (!symbol->isReference()) {
            pairs.emplace(symbol, index);
        } else if (symbol->isParameter()) {
            collectPossibleIndex(symbol->getExpression(), pairs);
        } else {
            throw Bug(boost::format("Not Implemented: %1%") % collectPossibleIndexSignature);
        }
    };
    const int kind = expression.getKind();
    switch (kind) {
    case ExprKind::ID:
        if (Symbol* symbol = scope != nullptr ? scope->resolve(expression.getSymbol()) : nullptr) {
            addObject(symbol, symbol->absoluteOffset());
        }
        return;
    case ExprKind::ARRAY: {
        PairSet arrays;
        collectPossibleIndex(expression[0], arrays);
        if (arrays.empty()) return;
        const range_t index = getRange(expression[1]);
        for (const auto& [array, offset] : arrays) {
            Symbol* element = array->getFirstChild();
            if (element == nullptr) continue;
            const int64_t lower = array->getLowerBound();
            const int64_t first = std::max<int64_t>(lower, index.lower) - lower;
            const int64_t last = std::min<int64_t>(array->getUpperBound(), index.upper) - lower;
            for (int64_t k = first; k <= last; ++k) {
                pairs.emplace(element, offset + static_cast<uint32_t>(k) * element->getSize());
            }
        }
        return;
    }
    case ExprKind::DOT: {
        PairSet records;
        collectPossibleIndex(expression[0], records);
        for (const auto& [record, offset] : records) {
            if (Symbol* field = record->findChildById(expression.getValue())) {
                addObject(field, offset + field->getOffset());
            }
        }
        return;
    }
    case ExprKind::PRE_INCREMENT:
    case ExprKind::PRE_DECREMENT:
        collectPossibleIndex(expression[0], pairs);
        return;
    case ExprKind::INLINE_IF:
        collectPossibleIndex(expression[1], pairs);
        collectPossibleIndex(expression[2], pairs);
        return;
    case ExprKind::COMMA:
        collectPossibleIndex(expression[1], pairs);
        return;
    case ExprKind::NAT:
    case ExprKind::POST_INCREMENT:
    case ExprKind::POST_DECREMENT:
    case ExprKind::NEGATE:
    case ExprKind::LIST:
    case ExprKind::SYNC:
    case ExprKind::DEADLOCK:
    case ExprKind::CALL:
        return;
    default:
        if (isAssignment(kind)) {
            collectPossibleIndex(expression[0], pairs);
            return;
        }
        // Values that denote no object: operators, comparisons, quantifiers, path formulas.
        if ((kind >= ExprKind::PLUS && kind <= ExprKind::RATE) ||
            (kind >= ExprKind::LT && kind <= ExprKind::GT) ||
            (kind >= ExprKind::NOT && kind <= ExprKind::EXISTS) ||
            (kind >= ExprKind::EF && kind <= ExprKind::LEADSTO)) {
            return;
        }
        unsupported(kind);
    }
}

ExpressionAnalyser::Pair ExpressionAnalyser::uniqueTarget(const expression_t& expression) const
{
    PairSet pairs;
    collectPossibleIndex(expression, pairs);
    return pairs.size() == 1 ? *pairs.begin() : Pair(nullptr, 0);
}

// ---- Read and write sets.

void ExpressionAnalyser::collectReads(const expression_t& expression, IndexSet& reads) const
{
    if (expression.empty()) return;
    // The value of an operand: what computing it reads, then the variables it denotes.
    const auto readValue = [&](const expression_t& operand) {
        collectReads(operand, reads);
        PairSet pairs;
        collectPossibleIndex(operand, pairs);
        addSlots(pairs, reads);
    };
    const int kind = expression.getKind();
    switch (kind) {
    case ExprKind::PLUS:
    case ExprKind::MINUS:
    case ExprKind::MULT:
    case ExprKind::DIV:
    case ExprKind::MOD:
    case ExprKind::BITWISE_AND:
    case ExprKind::BITWISE_OR:
    case ExprKind::XOR:
    case ExprKind::LSHIFT:
    case ExprKind::RSHIFT:
    case ExprKind::AND:
    case ExprKind::OR:
    case ExprKind::MIN:
    case ExprKind::MAX:
    case ExprKind::LT:
    case ExprKind::LEQ:
    case ExprKind::EQ:
    case ExprKind::NEQ:
    case ExprKind::GEQ:
    case ExprKind::GT:
        readValue(expression[0]);
        readValue(expression[1]);
        return;
    case ExprKind::RATE:
    case ExprKind::NOT:
    case ExprKind::NEGATE:
    case ExprKind::POST_INCREMENT:
    case ExprKind::PRE_INCREMENT:
    case ExprKind::POST_DECREMENT:
    case ExprKind::PRE_DECREMENT:
        readValue(expression[0]);
        return;
    case ExprKind::FORALL:
    case ExprKind::EXISTS:
        collectReads(expression[1], reads);
        return;
    case ExprKind::ID:
    case ExprKind::NAT:
        return;
    case ExprKind::ARRAY:
        collectReads(expression[0], reads);
        readValue(expression[1]);
        return;
    case ExprKind::LIST:
        for (int i = 0; i < expression.getSize(); ++i) readValue(expression[i]);
        return;
    case ExprKind::DOT:
    case ExprKind::SYNC:
        collectReads(expression[0], reads);
        return;
    case ExprKind::INLINE_IF: {
        readValue(expression[0]);
        collectReads(expression[1], reads);
        collectReads(expression[2], reads);
        return;
    }
    case ExprKind::COMMA:
        collectReads(expression[0], reads);
        collectReads(expression[1], reads);
        return;
    case ExprKind::CALL:
        for (int i = 1; i < expression.getSize(); ++i) readValue(expression[i]);
        if (Symbol* function = resolveSymbol(expression[0])) collectCallReads(function, reads);
        return;
    default:
        if (!isAssignment(kind)) unsupported(kind);
        // A plain assignment does not read its target; a compound one does (x += 1 reads x,
        // and a read set that missed it would let x look unused to the state-space reductions).
        if (kind == ExprKind::ASSIGN) {
            collectReads(expression[0], reads);
        } else {
            readValue(expression[0]);
        }
        readValue(expression[1]);
        return;
    }
}

/// The functions one outermost collectCallReads has reached, and those whose bodies are still
/// to be read.
struct ExpressionAnalyser::CallWalk
{
    /// Queues the function unless the walk has reached it already.
    void reach(Symbol* function)
    {
        if (reached.insert(function).second) pending.push_back(function);
    }

    std::set<const Symbol*> reached;
    std::vector<Symbol*> pending;
};

void ExpressionAnalyser::collectCallReads(Symbol* function, IndexSet& reads) const
{
    // Inside a walk a call only queues its callee: reading the callee's body here would recurse
    // once per call level, and a chain of 5,000 functions each calling the one before overflowed
    // the stack. A body reads the same variables from every call, so reading it once is enough;
    // that also ends calls that come back to a function (refused by the readers, but the walk
    // must end all the same).
    if (callWalk != nullptr) {
        callWalk->reach(function);
        return;
    }
    CallWalk walk;
    walk.reach(function);
    while (!walk.pending.empty()) {
        Symbol* next = walk.pending.back();
        walk.pending.pop_back();
        readBody(next, walk, reads);
    }
}

void ExpressionAnalyser::readBody(Symbol* function, CallWalk& walk, IndexSet& reads) const
{
    auto* effects = static_cast<VELK::function_effects_t*>(function->getRecord());
    if (effects == nullptr || !function->getType().isKind(TypeKind::FUNCTION)) return;
    VELK::BlockStatement* body = static_cast<VELK::function_t*>(effects)->body;
    if (body == nullptr) return;
    ExpressionAnalyser inner(compiler);
    inner.scope = function;
    inner.callWalk = &walk;
    FunctionAnalyserRead visitor(&inner, &reads);
    body->accept(&visitor);
}

void ExpressionAnalyser::collectWrites(const expression_t& expression, IndexSet& writes) const
{
    if (expression.empty()) return;
    const int kind = expression.getKind();
    switch (kind) {
    case ExprKind::POST_INCREMENT:
    case ExprKind::PRE_INCREMENT:
    case ExprKind::POST_DECREMENT:
    case ExprKind::PRE_DECREMENT: {
        collectWrites(expression[0], writes);
        const Pair target = uniqueTarget(expression[0]);
        if (target.first != nullptr) addSlots(target, writes);
        return;
    }
    case ExprKind::PLUS:
    case ExprKind::MINUS:
    case ExprKind::MULT:
    case ExprKind::DIV:
    case ExprKind::MOD:
    case ExprKind::BITWISE_AND:
    case ExprKind::BITWISE_OR:
    case ExprKind::XOR:
    case ExprKind::LSHIFT:
    case ExprKind::RSHIFT:
    case ExprKind::MIN:
    case ExprKind::MAX:
    case ExprKind::LT:
    case ExprKind::LEQ:
    case ExprKind::EQ:
    case ExprKind::NEQ:
    case ExprKind::GEQ:
    case ExprKind::GT:
    case ExprKind::ARRAY:
    case ExprKind::COMMA:
        collectWrites(expression[0], writes);
        collectWrites(expression[1], writes);
        return;
    case ExprKind::AND:  // the right operand need not be evaluated
    case ExprKind::OR:
    case ExprKind::RATE:
    case ExprKind::NOT:
    case ExprKind::NEGATE:
    case ExprKind::DOT:
    case ExprKind::SYNC:
        collectWrites(expression[0], writes);
        return;
    case ExprKind::FORALL:
    case ExprKind::EXISTS:
        collectWrites(expression[1], writes);
        return;
    case ExprKind::INLINE_IF: {
        collectWrites(expression[0], writes);
        IndexSet whenTrue;
        IndexSet whenFalse;
        collectWrites(expression[1], whenTrue);
        collectWrites(expression[2], whenFalse);
        std::set_intersection(whenTrue.begin(), whenTrue.end(), whenFalse.begin(), whenFalse.end(),
                              std::inserter(writes, writes.end()));
        return;
    }
    case ExprKind::ID:
    case ExprKind::NAT:
    case ExprKind::CALL:
        return;
    default: {
        if (!isAssignment(kind)) unsupported(kind);
        collectWrites(expression[0], writes);
        collectWrites(expression[1], writes);
        const Pair target = uniqueTarget(expression[0]);
        if (target.first != nullptr) addSlots(target, writes);
        return;
    }
    }
}
