// The builder of types, scopes and expressions: stacks, name resolution and the callbacks.

#include "lang/readers/expression_builder.h"

#include "lang/core/nesting_limit.h"
#include "lang/readers/expression_builder_dependencies.h"

#include <boost/format.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace VELK {

namespace {

// The range given to nodes that have no place in the source: the bool leaf, the const wrapper of
// constOf and the void placeholders.
const source_range_t noPosition;

// The position-free bool type for true, false and process locations read as conditions.
type_t boolLeaf() { return type_t::makeLeaf(TypeKind::BOOL, noPosition); }

}  // namespace

// Expression stack.

void ExpressionBuilder::ExpressionStack::pop(uint32_t n)
{
    // The check comes first because items.size() - n is unsigned, and for too large an n it would
    // wrap into a huge size.
    if (n > items.size()) {
        throw std::logic_error("expression stack underflow");
    }
    items.resize(items.size() - n);
}

expression_t& ExpressionBuilder::ExpressionStack::operator[](uint32_t i)
{
    if (i >= items.size()) {
        throw std::logic_error("expression stack underflow");
    }
    // Counts from the top: with items a, b, c, index 0 is c and index 2 is a.
    return items[items.size() - 1 - i];
}

// Construction and helpers.

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system) : system(system)
{
    // The global frame sits at the bottom and popScope never removes it, so scopes.back() always
    // exists.
    scopes.push_back(system->getGlobals().frame);
}

bool ExpressionBuilder::resolve(const std::string& name, symbol_t& symbol) const
{
    // Only the current frame is asked; any outward search follows the parent that pushScope gives
    // each new frame.
    return scopes.back().resolve(name, symbol);
}

type_t ExpressionBuilder::applyPrefix(int prefix, const type_t& type) const
{
    // Every wrapper made below shares the current range.
    const source_range_t range = currentRange();
    switch (prefix) {
    case PREFIX_CONST:
        return type_t::createPrefix(type, TypeKind::CONST, range);
    case PREFIX_URGENT:
        return type_t::createPrefix(type, TypeKind::URGENT, range);
    case PREFIX_BROADCAST:
        return type_t::createPrefix(type, TypeKind::BROADCAST, range);
    case PREFIX_URGENT_BROADCAST:
        // Code 6 makes URGENT the inner prefix and BROADCAST the outer one.
        return type_t::createPrefix(type_t::createPrefix(type, TypeKind::URGENT, range), TypeKind::BROADCAST,
                                    range);
    case PREFIX_META:
        return type_t::createPrefix(type, TypeKind::META, range);
    default:
        // Code 0 and any unknown code leave the type unwrapped.
        return type;
    }
}

type_t ExpressionBuilder::constOf(const type_t& type)
{
    // Already-const types are returned as they are, so no double const prefix is made.
    return type.isKind(TypeKind::CONST) ? type : type_t::createPrefix(type, TypeKind::CONST, noPosition);
}

expression_t ExpressionBuilder::makeConstant(int value) const
{
    return expression_t::createConstant(value, currentRange());
}

source_range_t ExpressionBuilder::currentRange() const
{
    // Copies the builder's range, which is (0, -1) until the first setPosition.
    return source_range_t(position.start, position.end);
}

type_t& ExpressionBuilder::topType()
{
    if (typeStack.empty()) {
        throw std::logic_error("type stack underflow");
    }
    return typeStack.back();
}

type_t ExpressionBuilder::popType()
{
    // topType's underflow check runs before pop_back, so an empty stack throws instead of being
    // popped.
    type_t type = topType();
    typeStack.pop_back();
    return type;
}

expression_t ExpressionBuilder::popExpression()
{
    // back() throws on an empty stack before anything is removed.
    expression_t top = expressions.back();
    expressions.pop();
    return top;
}

// Every operation that makes a node from nodes already built checks the depth of its result:
// the parser's stack bounds only the nesting that is written out (parentheses, prefix
// operators), not left-associative chains such as 1 + 1 + ... + 1 or a[0][0]...[0], nor types
// built from typedef names, and every walk over the tree recurses once per level.
void ExpressionBuilder::pushBounded(const expression_t& expression)
{
    expressions.push(expression);
    // The node is pushed before the check, so a too-deep result is replaced by 0 in place and the
    // stack height stays what the parser expects even when an exception is thrown.
    checkTopDepth();
}

void ExpressionBuilder::checkTopDepth()
{
    expression_t& top = expressions.back();
    if (top.getDepth() > maxNestingDepth) {
        // Putting 0 in place of the node keeps the stack at the height the caller counts on after
        // the exception.
        top = makeConstant(0);
        throw TypeException(deepExpressionMessage());
    }
}

frame_t ExpressionBuilder::pushScope()
{
    // The new frame's parent is the scope that is current now.
    frame_t frame = frame_t::createFrame(scopes.back());
    scopes.push_back(frame);
    return frame;
}

void ExpressionBuilder::popScope()
{
    // Refuses whenever only the global frame would be left to pop.
    if (scopes.size() <= 1) {
        throw std::logic_error("scope stack underflow");
    }
    scopes.pop_back();
}

// Positions and diagnostics.

void ExpressionBuilder::addPosition(int position, int offset, int line, const std::string& path)
{
    // The position is converted to uint32_t for the system's table.
    system->addPosition(static_cast<uint32_t>(position), offset, line, path);
}

void ExpressionBuilder::handleError(const std::string& message)
{
    system->addError(position.start, position.end, message);
}

void ExpressionBuilder::handleWarning(const std::string& message)
{
    system->addWarning(position.start, position.end, message);
}

bool ExpressionBuilder::isType(const char* name)
{
    symbol_t symbol;
    // Typedef names resolve to symbols whose type has kind DEF.
    return resolve(name, symbol) && symbol.getType().getKind() == TypeKind::DEF;
}

// Types.

void ExpressionBuilder::typeDuplicate() { typeStack.push_back(topType()); }

// The type is discarded; an empty stack throws std::logic_error.
void ExpressionBuilder::typePop() { popType(); }

void ExpressionBuilder::typeBool(int prefix)
{
    typeStack.push_back(applyPrefix(prefix, type_t::makeLeaf(TypeKind::BOOL, currentRange())));
}

void ExpressionBuilder::typeInt(int prefix)
{
    const type_t integer = type_t::makeLeaf(TypeKind::INT, currentRange());
    // Prefix 1 gives an unranged const int. Any other prefix wraps the range, so prefix 2 gives
    // urgent over int[-32767, 32767].
    if (prefix == PREFIX_CONST) {
        typeStack.push_back(applyPrefix(prefix, integer));
        return;
    }
    const type_t ranged =
        type_t::createRange(integer, makeConstant(-32767), makeConstant(32767), currentRange());
    typeStack.push_back(applyPrefix(prefix, ranged));
}

void ExpressionBuilder::typeBoundedInt(int prefix)
{
    // For int[0, 5] the parser pushes 0 and then 5, so the upper bound is on top at index 0 and
    // the lower bound is at 1.
    const expression_t upper = expressions[0];
    const expression_t lower = expressions[1];
    const type_t ranged =
        type_t::createRange(type_t::makeLeaf(TypeKind::INT, currentRange()), lower, upper, currentRange());
    // The bounds are copied before the pop, so the range keeps them.
    expressions.pop(2);
    typeStack.push_back(applyPrefix(prefix, ranged));
}

void ExpressionBuilder::typeChannel(int prefix)
{
    typeStack.push_back(applyPrefix(prefix, type_t::makeLeaf(TypeKind::CHANNEL, currentRange())));
}

void ExpressionBuilder::typeClock()
{
    typeStack.push_back(type_t::makeLeaf(TypeKind::CLOCK, currentRange()));
}

void ExpressionBuilder::typeVoid() { typeStack.push_back(type_t::makeLeaf(TypeKind::VOID, currentRange())); }

void ExpressionBuilder::typeScalar(int prefix)
{
    // Turns the size on top into size - 1; for example, scalar[4] gets upper bound 4 - 1, so it
    // ranges over [0, 3].
    exprNar(1);
    exprBinary(ExprKind::MINUS);
    const expression_t upper = popExpression();
    const expression_t lower = makeConstant(0);

    const type_t scalar = type_t::makeLeaf(TypeKind::SCALAR, currentRange());
    type_t type = applyPrefix(prefix, type_t::createRange(scalar, lower, upper, currentRange()));
    // scalarCount makes each label unique, "#scalarset0", then "#scalarset1", so two scalar sets
    // of the same size stay distinct types.
    type = type_t::createLabel(type, "#scalarset" + std::to_string(scalarCount++), currentRange());
    // Inside a template a second label, the template's name followed by "::", is added, and the
    // symbols of the size are recorded for that template.
    if (currentTemplate != nullptr) {
        type = type_t::createLabel(type, currentTemplate->uid.getName() + "::", currentRange());
        recordRestrictions(upper);
    }
    typeStack.push_back(type);
}

void ExpressionBuilder::recordRestrictions(const expression_t& size)
{
    // Adds the size's symbols, and transitively those of the initialisers it reads, to the
    // template's arrayDependencies.
    collectDependencies(currentTemplate->arrayDependencies, size);
}

void ExpressionBuilder::typeName(int prefix, const char* name)
{
    symbol_t symbol;
    if (resolve(name, symbol) && symbol.getType().getKind() == TypeKind::DEF) {
        // Element 0 of a typedef's type is the type it defines.
        const type_t defined = symbol.getType()[0];
        const type_t labelled = type_t::createLabel(defined, symbol.getName(), currentRange());
        // Typedef chains can nest types beyond what the parser's stack bounds, so the labelled
        // type is measured here.
        if (labelled.getDepth() > maxNestingDepth) {
            // A void placeholder is pushed before the throw, so the type stack keeps the height
            // its callers expect.
            typeStack.push_back(type_t::makeLeaf(TypeKind::VOID, noPosition));
            throw TypeException(deepTypeMessage());
        }
        typeStack.push_back(applyPrefix(prefix, labelled));
        return;
    }
    // Same placeholder for a name that is unknown or is not a type.
    typeStack.push_back(type_t::makeLeaf(TypeKind::VOID, noPosition));
    throw TypeException("Identifier is undeclared or not a type name");
}

// Constants and names.

void ExpressionBuilder::exprFalse()
{
    expression_t constant = makeConstant(0);
    // false is the constant 0 with bool type; exprTrue does the same with 1.
    constant.setType(boolLeaf());
    expressions.push(constant);
}

void ExpressionBuilder::exprTrue()
{
    expression_t constant = makeConstant(1);
    constant.setType(boolLeaf());
    expressions.push(constant);
}

void ExpressionBuilder::exprId(const char* name)
{
    symbol_t symbol;
    if (resolve(name, symbol)) {
        pushBounded(expression_t::createIdentifier(symbol, currentRange()));
        return;
    }
    // false stands in for the unknown name, keeping the stack height before the exception.
    exprFalse();
    throw TypeException(boost::format("Unknown identifier: %1%") % name);
}

void ExpressionBuilder::exprNar(int value) { expressions.push(makeConstant(value)); }

void ExpressionBuilder::exprDeadlock() { expressions.push(expression_t::createDeadlock(currentRange())); }

// Operators.

void ExpressionBuilder::exprArray()
{
    // For a[i] the parser pushes a and then i, so the index is on top.
    const expression_t array = expressions[1];
    const expression_t index = expressions[0];
    const type_t arrayType = array.getType();
    // Indexing a non-array gives the node the empty type_t().
    const type_t element = arrayType.isKind(TypeKind::ARRAY) ? arrayType.subType() : type_t();
    expressions.pop(2);
    pushBounded(expression_t::createBinary(ExprKind::ARRAY, array, index, currentRange(), element));
}

void ExpressionBuilder::exprAssignment(int kind)
{
    const expression_t left = expressions[1];
    const expression_t right = expressions[0];
    expressions.pop(2);
    // Assignment takes the type of its left operand, and comma takes the type of its right one;
    // exprBinary leaves the type to createBinary.
    pushBounded(expression_t::createBinary(kind, left, right, currentRange(), left.getType()));
}

void ExpressionBuilder::exprBinary(int kind)
{
    const expression_t left = expressions[1];
    const expression_t right = expressions[0];
    expressions.pop(2);
    pushBounded(expression_t::createBinary(kind, left, right, currentRange()));
}

void ExpressionBuilder::exprComma()
{
    const expression_t left = expressions[1];
    const expression_t right = expressions[0];
    expressions.pop(2);
    pushBounded(expression_t::createBinary(ExprKind::COMMA, left, right, currentRange(), right.getType()));
}

void ExpressionBuilder::exprInlineIf()
{
    // The condition was pushed first, so it lies deepest.
    const expression_t condition = expressions[2];
    const expression_t whenTrue = expressions[1];
    const expression_t whenFalse = expressions[0];
    expressions.pop(3);
    pushBounded(expression_t::createTernary(ExprKind::INLINE_IF, condition, whenTrue, whenFalse,
                                            currentRange(), whenTrue.getType()));
}

void ExpressionBuilder::exprTernary(int kind, bool firstIsTrue)
{
    // With firstIsTrue only two operands are on the stack: the first is the constant 1 made here,
    // and only 2 are popped.
    const uint32_t count = firstIsTrue ? 2 : 3;
    const expression_t first = firstIsTrue ? makeConstant(1) : expressions[2];
    const expression_t second = expressions[1];
    const expression_t third = expressions[0];
    expressions.pop(count);
    pushBounded(expression_t::createTernary(kind, first, second, third, currentRange()));
}

void ExpressionBuilder::replaceTop(int kind, const type_t& type)
{
    // The operand on top is replaced in place by the unary node, then its depth is checked.
    expression_t& top = expressions.back();
    top = expression_t::createUnary(kind, top, currentRange(), type);
    checkTopDepth();
}

// Post-increment and post-decrement get the empty type; the pre forms take their operand's type.
void ExpressionBuilder::exprPostIncrement() { replaceTop(ExprKind::POST_INCREMENT, type_t()); }

void ExpressionBuilder::exprPreIncrement()
{
    replaceTop(ExprKind::PRE_INCREMENT, expressions.back().getType());
}

void ExpressionBuilder::exprPostDecrement() { replaceTop(ExprKind::POST_DECREMENT, type_t()); }

void ExpressionBuilder::exprPreDecrement()
{
    replaceTop(ExprKind::PRE_DECREMENT, expressions.back().getType());
}

void ExpressionBuilder::exprUnary(int kind)
{
    // Unary plus leaves the operand as it is; unary minus becomes NEGATE.
    if (kind == ExprKind::PLUS) {
        return;
    }
    replaceTop(kind == ExprKind::MINUS ? ExprKind::NEGATE : kind, type_t());
}

// Calls.

void ExpressionBuilder::exprCallBegin() {}

void ExpressionBuilder::exprCallEnd(int nargs)
{
    // A negative count is refused before it is converted to unsigned.
    if (nargs < 0) {
        throw std::logic_error("negative argument count");
    }
    // The count includes the callee: f(a, b) gives nargs 2 and count 3.
    const uint32_t count = static_cast<uint32_t>(nargs) + 1;
    std::vector<expression_t> operands;
    operands.reserve(count);
    // Copies from the deepest item up, so operands keeps source order: f, a, b.
    for (uint32_t i = count; i > 0; --i) {
        operands.push_back(expressions[i - 1]);
    }
    expressions.pop(count);

    const type_t calleeType = operands[0].getType();
    expression_t result;
    switch (calleeType.getKind()) {
    case TypeKind::FUNCTION:
        // The comparison counts the callee as well as the arguments against calleeType.size(),
        // whose element 0 gives the call's result type.
        if (count != calleeType.size()) {
            // The error is recorded but the call is still built.
            handleError("Wrong number of arguments");
        }
        result = expression_t::createNary(ExprKind::CALL, operands, currentRange(), calleeType[0]);
        break;
    case TypeKind::FREEPROCESS:
        result = processIndexing(operands);
        break;
    default:
        result = expression_t();
        break;
    }
    // Other callee kinds, or a free process that processIndexing refuses, leave result empty; 0
    // takes its place after the error.
    if (result.empty()) {
        handleError("Function expected");
        result = makeConstant(0);
    }
    pushBounded(result);
}

// P(a, b) of a process with free parameters becomes P[a][b], indexed by the free parameters.
expression_t ExpressionBuilder::processIndexing(const std::vector<expression_t>& operands)
{
    expression_t callee = operands[0];
    symbol_t symbol = callee.getSymbol();
    // The symbol's data is read as the instance record.
    const instance_t* instance = symbol.empty() ? nullptr : static_cast<const instance_t*>(symbol.getData());
    if (instance == nullptr || instance->templ == nullptr) {
        return expression_t();
    }
    if (operands.size() != callee.getType().size() + 1) {
        handleError("Wrong number of arguments");
    }

    type_t type = type_t::createProcess(instance->templ->frame, noPosition);
    // The unbound count is clamped to the parameter list: -1 gives 0, and 5 with 3 parameters
    // gives 3.
    const uint32_t unbound =
        std::min(static_cast<uint32_t>(std::max(instance->unbound, 0)), instance->parameters.getSize());
    // Wraps from the last unbound parameter inward, so the first parameter is the outermost index.
    // For p0 and p1 this gives an array over p0 of an array over p1 of the process.
    for (uint32_t i = unbound; i > 0; --i) {
        type = type_t::createArray(type, instance->parameters[i - 1].getType(), noPosition);
    }
    callee.setType(type);

    expression_t result = callee;
    // Each argument peels one array level off the type, so P(a, b) is typed as P[a][b].
    for (size_t i = 1; i < operands.size(); ++i) {
        // Surplus arguments (already reported) index nothing: their nodes stay untyped.
        type = type.isKind(TypeKind::ARRAY) ? type.subType() : type_t();
        result = expression_t::createBinary(ExprKind::ARRAY, result, operands[i], currentRange(), type);
    }
    return result;
}

// Member access.

void ExpressionBuilder::exprDot(const char* field)
{
    expression_t& top = expressions.back();
    const type_t type = top.getType();
    const bool isStruct = type.isKind(TypeKind::STRUCT);
    // For a non-structure the error is recorded and the top is left unchanged.
    if (!isStruct && !type.isKind(TypeKind::PROCESS)) {
        handleErrorf("%s is not a structure", top.toString(true).c_str());
        return;
    }
    const int32_t index = type.findField(field);
    // findField answers a negative index when there is no such member.
    if (index < 0) {
        handleErrorf("%s has no member named %s", top.toString(true).c_str(), field);
        return;
    }
    const uint32_t member = static_cast<uint32_t>(index);
    const type_t memberType = isStruct ? type.subTypeAt(member) : processMemberType(top, member);
    top = expression_t::createDot(top, index, currentRange(), memberType);
    checkTopDepth();
}

// The type of member i of a process, specific to that process: a location reads as a
// condition; other types get the process's own scalar-set labels and its argument values.
type_t ExpressionBuilder::processMemberType(const expression_t& process, uint32_t member) const
{
    // Prefixes are stripped so that the member can be indexed.
    type_t type = process.getType().stripPrefixes()[member];
    if (type.isKind(TypeKind::LOCATION)) {
        return boolLeaf();
    }
    symbol_t symbol = process.getSymbol();
    const instance_t* instance = symbol.empty() ? nullptr : static_cast<const instance_t*>(symbol.getData());
    if (instance == nullptr || instance->templ == nullptr) {
        return type;
    }
    // Labels made inside the template, such as the "T::" of typeScalar for template T, are renamed
    // after the process, for example to "P::".
    type = type.renameSymbol(instance->templ->uid.getName() + "::", symbol.getName() + "::");
    // Each binding in the instance's mapping is substituted in turn.
    for (const auto& binding : instance->mapping) {
        type = type.substitute(binding.first, binding.second);
    }
    return type;
}

// Quantifiers.

void ExpressionBuilder::quantifierBegin(const char* name)
{
    // The bound variable is always const.
    const type_t type = constOf(popType());
    // The new scope holds only the variable, which quantifierEnd reads back as its first symbol.
    pushScope().addSymbol(name, type, nullptr);
    // The scope stays pushed even on error, so that quantifierEnd can pop it.
    if (!type.isKind(TypeKind::INT) && !type.isKind(TypeKind::SCALAR)) {
        handleError("Quantifier must range over integer or scalar set");
    }
}

void ExpressionBuilder::quantifierEnd(int kind)
{
    expression_t& body = expressions.back();
    const symbol_t variable = scopes.back()[0];
    // The body on top is replaced in place by the quantifier node over the variable and the body.
    body = expression_t::createBinary(kind, expression_t::createIdentifier(variable, currentRange()), body,
                                      currentRange());
    // The scope is popped before the depth check, so it goes even when the check throws.
    popScope();
    checkTopDepth();
}

void ExpressionBuilder::exprForAllBegin(const char* name) { quantifierBegin(name); }

void ExpressionBuilder::exprForAllEnd(const char*) { quantifierEnd(ExprKind::FORALL); }

void ExpressionBuilder::exprExistsBegin(const char* name) { quantifierBegin(name); }

void ExpressionBuilder::exprExistsEnd(const char*) { quantifierEnd(ExprKind::EXISTS); }

bool ExpressionBuilder::isPropertyBuilder() { return false; }

}  // namespace VELK
