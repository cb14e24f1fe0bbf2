/*
 * Builds declarations and statements on top of the expression builder, driven by the parser's
 * callbacks in source order. Types travel on typeStack, operands on the expression stack and
 * struct fields on fieldTypes and fieldNames, while parameters gather in params until
 * declFuncBegin or a subclass takes them. Statements are appended to the innermost entry of
 * blocks: a compound statement's end callback takes back the parts appended before it and appends
 * itself in their place. scopes follows functions, blocks and loops, and declFuncEnd, textEnded
 * and the destructor clean up the stacks when a syntax error leaves a construct unfinished.
 */
#include "lang/readers/statement_builder.h"

#include "lang/readers/expression_builder_dependencies.h"
#include "lang/readers/statement_builder_types.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace VELK {

namespace {

// A default-constructed range, given to the reference prefix of a parameter type, which has no
// text of its own.
const source_range_t noPosition;

}  // namespace

StatementBuilder::StatementBuilder(TimedAutomataSystem* system)
    : ExpressionBuilder(system), params(frame_t::createFrame())
{}

StatementBuilder::~StatementBuilder()
{
    // The body belongs to its function; blocks opened inside it and never closed belong to
    // nobody else.
    if (currentFunction == nullptr) {
        return;
    }
    // When the body is no longer on the block stack nothing is deleted; otherwise only the blocks
    // above it are, and the body is left to its function.
    auto body = std::find(blocks.begin(), blocks.end(), currentFunction->body);
    if (body == blocks.end()) {
        return;
    }
    for (auto inner = body + 1; inner != blocks.end(); ++inner) {
        delete *inner;
    }
}

BlockStatement& StatementBuilder::topBlock()
{
    if (blocks.empty()) {
        throw std::logic_error("statement outside of any block");
    }
    return *blocks.back();
}

void StatementBuilder::appendStatement(Statement* statement)
{
    // Owning the statement first means that it is deleted, not leaked, when topBlock throws
    // because no block is open.
    std::unique_ptr<Statement> owned(statement);
    BlockStatement& block = topBlock();
    block.pushStatement(owned.release());
}

Statement* StatementBuilder::takeLastStatement() { return topBlock().popStatement(); }

void StatementBuilder::popScopesThrough(const frame_t& frame)
{
    // Scopes opened inside and left open (a quantifier cut short by a syntax error) go too.
    if (std::find(scopes.begin() + 1, scopes.end(), frame) == scopes.end()) {
        return;
    }
    while (scopes.back() != frame) {
        popScope();
    }
    popScope();
}

// Text boundaries.

uint32_t StatementBuilder::lastModelPosition() const { return system->getLastPosition(); }

void StatementBuilder::textEnded(ModelPart part)
{
    // Parameters left by "void f(int a" in one declaration would otherwise become those of
    // the next template or function.
    if (part != PART_PARAMETERS) {
        params = frame_t::createFrame();
    }
    typeStack.clear();
    fieldTypes.clear();
    fieldNames.clear();
    // After an invariant, an expression or an expression list, the caller still takes the result
    // off the stack; every other part drops all remaining expressions.
    const bool leavesExpression =
        part == PART_INVARIANT || part == PART_EXPRESSION || part == PART_EXPRESSION_LIST;
    if (!leavesExpression) {
        expressions.pop(expressions.size());
    }
}

void StatementBuilder::functionCutShort() { bodyCutShort = currentFunction != nullptr; }

// Array types.

void StatementBuilder::typeArrayOfSize(int depth)
{
    // The index becomes int[0, size - 1]: 0, then size, then 1 go on the expression stack, the
    // minus folds size and 1, and typeBoundedInt makes the type from the two bounds, so a size of
    // 5 gives int[0, 4].
    const expression_t size = popExpression();
    exprNar(0);
    expressions.push(size);
    exprNar(1);
    exprBinary(ExprKind::MINUS);
    typeBoundedInt(PREFIX_NONE);
    // The new index type now sits above the element, so the element is one place deeper than
    // depth.
    typeArrayOfType(depth + 1);
}

void StatementBuilder::typeArrayOfType(int depth)
{
    const type_t index = popType();
    // depth counts from the top after the index is popped, 1 being the top; a depth outside the
    // stack is a builder fault and throws rather than being reported.
    if (depth < 1 || static_cast<size_t>(depth) > typeStack.size()) {
        throw std::logic_error("array element type missing on the type stack");
    }
    // The element type is replaced in place, so the types above it on the stack keep their places.
    type_t& element = typeStack[typeStack.size() - static_cast<size_t>(depth)];
    element = type_t::createArray(element, index, currentRange());
    // Inside a template, what the index range depends on is recorded in arrayDependencies, which
    // instantiationEnd follows for parameters.
    if (currentTemplate != nullptr) {
        collectRangeDependencies(currentTemplate->arrayDependencies, index);
    }
    // Only a range over int or a scalar set is accepted as an index; an error is reported but the
    // array type stays, so building goes on.
    const bool overRange =
        index.isKind(TypeKind::RANGE) && (index.isKind(TypeKind::INT) || index.isKind(TypeKind::SCALAR));
    if (!overRange) {
        handleError("Array must be defined over an integer range or a scalar set");
    }
}

// Struct types.

void StatementBuilder::structField(const char* name)
{
    const type_t type = popType();
    // A faulty field is reported yet still collected, so typeStruct finds as many fields as the
    // parser counted.
    if (type.isKind(TypeKind::CONST)) {
        handleError("Constant fields not allowed in struct");
    }
    fieldTypes.push_back(type);
    fieldNames.push_back(name);
    const type_t element = type.elementType();
    if (!element.isKind(TypeKind::STRUCT) && !element.isKind(TypeKind::SCALAR) && !element.isIntOrBool()) {
        handleError("Invalid type in structure");
    }
}

void StatementBuilder::typeStruct(int prefix, int fields)
{
    if (fields < 0 || static_cast<size_t>(fields) > fieldTypes.size()) {
        throw std::logic_error("struct fields missing");
    }
    // The last fields entries belong to this struct, and earlier ones belong to an enclosing
    // struct still being built: with 5 collected and fields = 2, entries 3 and 4 are taken and
    // entries 0 to 2 stay.
    const auto first = fieldTypes.size() - static_cast<size_t>(fields);
    const std::vector<type_t> types(fieldTypes.begin() + first, fieldTypes.end());
    const std::vector<std::string> names(fieldNames.begin() + first, fieldNames.end());
    fieldTypes.resize(first);
    fieldNames.resize(first);
    typeStack.push_back(applyPrefix(prefix, type_t::createRecord(types, names, currentRange())));
}

// Type definitions and variables.

void StatementBuilder::declTypeDef(const char* name)
{
    // The typedef is made from the top type before that type is popped, and it is entered into the
    // current scope with no data.
    const type_t definition = type_t::createTypedef(name, topType(), currentRange());
    typeStack.pop_back();
    scopes.back().addSymbol(name, definition, nullptr);
}

void StatementBuilder::declVar(const char* name, bool hasInitialiser)
{
    const expression_t initialiser = hasInitialiser ? popExpression() : expression_t();
    const type_t type = popType();
    // Each check reports and carries on; the variable is declared even when a check fails.
    if (!hasInitialiser && hasConstantPart(type)) {
        handleError("Constants must have an initialiser");
    }
    if (hasInitialiser && !isInitialisableType(type)) {
        handleError("Cannot have initialiser");
    }
    if (currentFunction != nullptr && !isInitialisableType(type)) {
        handleError("Type is not allowed in functions");
    }
    addVariable(type, name, initialiser);
}

// Initialiser lists.

void StatementBuilder::declFieldInit(const char* name)
{
    // The label goes on the type of the top expression itself; declInitialieserList strips it off
    // again.
    expression_t& initialiser = expressions.back();
    initialiser.setType(type_t::createLabel(initialiser.getType(), name, currentRange()));
}

void StatementBuilder::declInitialieserList(int count)
{
    if (count < 0 || static_cast<uint32_t>(count) > expressions.size()) {
        throw std::logic_error("initialisers missing");
    }
    std::vector<expression_t> initialisers;
    std::vector<type_t> types;
    std::vector<std::string> names;
    // Walking i down from count reads the deepest initialiser first, so the list and its record
    // type keep the order of the source.
    for (uint32_t i = static_cast<uint32_t>(count); i > 0; --i) {
        expression_t initialiser = expressions[i - 1];
        const type_t labelled = initialiser.getType();
        // A labelled type gives its field name and the type beneath it; an unlabelled one gives an
        // empty name, for a positional initialiser.
        if (labelled.getKind() == TypeKind::LABEL) {
            types.push_back(labelled[0]);
            names.push_back(labelled.getSubEntry(0).label);
            initialiser.setType(labelled[0]);
        } else {
            types.push_back(labelled);
            names.emplace_back();
        }
        initialisers.push_back(initialiser);
    }
    // All count initialisers are replaced by the one list expression.
    expressions.pop(static_cast<uint32_t>(count));
    expressions.push(expression_t::createNary(ExprKind::LIST, initialisers, currentRange(),
                                              type_t::createRecord(types, names, currentRange())));
}

// Parameters and functions.

void StatementBuilder::declParameter(const char* name, bool byReference)
{
    type_t type = popType();
    if (byReference) {
        // A reference parameter keeps its type under a REF prefix.
        type = type_t::createPrefix(type, TypeKind::REF, noPosition);
    }
    params.addSymbol(name, type, nullptr);
}

void StatementBuilder::declFuncBegin(const char* name)
{
    const type_t result = popType();
    std::vector<type_t> types;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < params.getSize(); ++i) {
        const symbol_t parameter = params[i];
        types.push_back(parameter.getType());
        names.push_back(parameter.getName());
    }
    const type_t type = type_t::createFunction(result, types, names, currentRange());

    // The parameters are consumed before the function is declared, so that a subclass that
    // refuses the function leaves no parameters pending for the next declaration.
    const frame_t frame = frame_t::createFrame(scopes.back());
    // The new frame has the current scope as its parent, so the parameters resolve in the body and
    // the enclosing names stay visible.
    params.moveTo(frame);
    params = frame_t::createFrame();

    // A duplicate name is reported, but the function is still declared, so its body builds as
    // usual.
    if (!addFunction(type, name)) {
        handleError("Duplicate definition");
    }
    // addFunction must leave the new function in currentFunction; without it the body below would
    // have no owner.
    if (currentFunction == nullptr) {
        throw std::logic_error("addFunction did not set the current function");
    }
    scopes.push_back(frame);
    // The body's frame becomes the innermost scope and the body becomes the lowest block of this
    // function; blockEnd relies on that block staying at the bottom.
    currentFunction->body = new BlockStatement(frame);
    blocks.push_back(currentFunction->body);
}

void StatementBuilder::declFuncEnd()
{
    if (currentFunction == nullptr) {
        return;
    }
    BlockStatement* body = currentFunction->body;
    // Loops, blocks and scopes left open after a syntax error; a loop keeps no null body.
    for (IterationStatement* loop : loops) {
        if (loop->body == nullptr) {
            loop->body = new EmptyStatement();
        }
    }
    loops.clear();
    // Blocks above the body are deleted because no enclosing block took them, and scopes above the
    // body's frame go too, but never the outermost scope.
    while (!blocks.empty() && blocks.back() != body) {
        delete blocks.back();
        blocks.pop_back();
    }
    while (scopes.size() > 1 && scopes.back() != body->frame) {
        scopes.pop_back();
    }

    // The return type is the first entry of the function's type.
    const type_t result = currentFunction->uid.getType()[0];
    // A body marked by functionCutShort is not asked for a return, and the flag is cleared for the
    // next function.
    if (!bodyCutShort && !result.isKind(TypeKind::VOID) && !body->returns()) {
        handleError("Return statement expected");
    }
    bodyCutShort = false;
    // The body stays with its function; it is only taken off the stacks.
    if (!blocks.empty()) {
        blocks.pop_back();
    }
    if (scopes.size() > 1 && scopes.back() == body->frame) {
        scopes.pop_back();
    }
    currentFunction = nullptr;
}

// Statements.

void StatementBuilder::blockBegin()
{
    const frame_t frame = pushScope();
    blocks.push_back(new BlockStatement(frame));
}

void StatementBuilder::blockEnd()
{
    // The bottom block is the function body, so a block needs one beneath it to be appended to.
    if (blocks.size() < 2) {
        throw std::logic_error("block end without an enclosing block");
    }
    BlockStatement* block = blocks.back();
    blocks.pop_back();
    // The finished block goes into the block that encloses it, and only then is its scope closed.
    appendStatement(block);
    popScope();
}

void StatementBuilder::emptyStatement() { appendStatement(new EmptyStatement()); }

void StatementBuilder::forBegin() {}

void StatementBuilder::forEnd()
{
    // The body is the statement appended last; the top three expressions go to the loop, the
    // deepest first, and are then popped.
    Statement* body = takeLastStatement();
    appendStatement(new ForStatement(expressions[2], expressions[1], expressions[0], body));
    expressions.pop(3);
}

void StatementBuilder::iterationBegin(const char* name)
{
    // The loop variable's type is made constant before the variable is declared in the loop's own
    // scope.
    const type_t type = constOf(popType());
    const frame_t frame = pushScope();
    auto* loop = new IterationStatement(symbol_t(), frame, nullptr);
    // The loop is appended before its body, which the parser then appends after it in the same
    // block for iterationEnd to take.
    appendStatement(loop);
    loops.push_back(loop);
    variable_t* variable = addVariable(type, name, expression_t());
    if (variable == nullptr) {
        throw std::logic_error("addVariable answered no record");
    }
    loop->symbol = variable->uid;
}

void StatementBuilder::iterationEnd(const char*)
{
    if (loops.empty()) {
        throw std::logic_error("iteration end without its loop");
    }
    IterationStatement* loop = loops.back();
    loops.pop_back();
    // The body is the statement appended after the loop. A body cut short by a syntax error
    // left none ("for (j : int) x = ;"): taking the last statement then took the loop itself.
    BlockStatement& block = topBlock();
    loop->body = block.back() != loop ? takeLastStatement() : new EmptyStatement();
    // Popping through the loop's frame also drops any scope opened in the body and left open.
    popScopesThrough(loop->frame);
}

void StatementBuilder::whileBegin() {}

void StatementBuilder::whileEnd()
{
    Statement* body = takeLastStatement();
    appendStatement(new WhileStatement(expressions.back(), body));
    expressions.pop();
}

void StatementBuilder::doWhileBegin() {}

void StatementBuilder::doWhileEnd()
{
    Statement* body = takeLastStatement();
    appendStatement(new DoWhileStatement(body, expressions.back()));
    expressions.pop();
}

void StatementBuilder::ifBegin() {}

void StatementBuilder::ifElse() {}

void StatementBuilder::ifEnd(bool hasElse)
{
    // The else branch was appended last, so it is taken first; both are owned here until the
    // IfStatement takes them.
    std::unique_ptr<Statement> elseBranch(hasElse ? takeLastStatement() : nullptr);
    std::unique_ptr<Statement> thenBranch(takeLastStatement());
    appendStatement(new IfStatement(expressions.back(), thenBranch.release(), elseBranch.release()));
    expressions.pop();
}

void StatementBuilder::exprStatement()
{
    appendStatement(new ExprStatement(expressions.back()));
    expressions.pop();
}

void StatementBuilder::assertStatement()
{
    appendStatement(new AssertStatement(expressions.back()));
    expressions.pop();
}

void StatementBuilder::returnStatement(bool hasValue)
{
    if (currentFunction == nullptr) {
        handleError("Cannot return outside of function declaration");
        // The value must not stay behind as an operand of the enclosing statement, and the
        // statement must not be missing when the enclosing loop or if takes its body.
        if (hasValue) {
            expressions.pop();
        }
        if (!blocks.empty()) {
            appendStatement(new EmptyStatement());
        }
        return;
    }
    const type_t result = currentFunction->uid.getType()[0];
    const bool returnsVoid = result.isKind(TypeKind::VOID);
    // A value in a void function is reported, but the return still keeps it.
    if (hasValue) {
        if (returnsVoid) {
            handleError("'return' with a value, in function returning void");
        }
        appendStatement(new ReturnStatement(expressions.back()));
        expressions.pop();
        return;
    }
    if (!returnsVoid) {
        handleError("`return' with no value, in function returning non-void");
    }
    appendStatement(new ReturnStatement());
}

// Calls.

void StatementBuilder::exprCallBegin()
{
    ExpressionBuilder::exprCallBegin();
    // Once the base class has begun the call, the callee is the top expression; if it is the
    // current function, the call is reported.
    if (currentFunction != nullptr && !expressions.empty() &&
        expressions.back().getSymbol() == currentFunction->uid) {
        handleError("recursion is not allowed");
    }
}

}  // namespace VELK
