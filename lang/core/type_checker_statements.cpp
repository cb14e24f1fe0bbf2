// Checks of declared variables, functions and the statements of function bodies.

#include "lang/core/type_checker.h"

#include <iostream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace VELK {
using namespace TypeKind;

namespace {
/// Collects the callee of every call in the expressions of a walked body.
class CalleeCollector : public ExpressionVisitor
{
public:
    void visitExpression(expression_t expression) override
    {
        std::vector<expression_t> pending{expression};
        while (!pending.empty()) {
            const expression_t next = pending.back();
            pending.pop_back();
            if (next.empty()) continue;
            if (next.getKind() == ExprKind::CALL) callees.insert(next.get(0).getSymbol());
            for (int i = 0; i < next.getSize(); ++i) pending.push_back(next.get(i));
        }
    }

    std::set<symbol_t> callees;
};

/// The functions the body calls by name.
std::set<symbol_t> calledByName(BlockStatement& body)
{
    CalleeCollector collector;
    body.accept(&collector);
    return std::move(collector.callees);
}

/// Leaves in the function's depends set only the functions its body calls by name.
void dropIndirectCallees(function_t& function)
{
    // A call reads the callee's own depends set, which names the functions the callee calls;
    // passed on, every function of a chain f1() calls f0(), f2() calls f1(), ... held all
    // functions below it: 20,000 such functions took 9 GB and ended the server. The functions
    // the body calls by name stay, those only its callees call go: no reader of the set asks for
    // a function (compile-time computability passes over them).
    const std::set<symbol_t> called = calledByName(*function.body);
    for (auto symbol = function.depends.begin(); symbol != function.depends.end();) {
        const bool dropped = symbol->getType().isKind(FUNCTION) && called.count(*symbol) == 0;
        symbol = dropped ? function.depends.erase(symbol) : std::next(symbol);
    }
}
}  // namespace

void TypeChecker::visitVariable(variable_t& variable)
{
    checkType(variable.uid.getType(), false);
    const expression_t init = variable.init;
    if (init.empty() || !checkExpression(init)) {
        return;
    }
    if (!isCompileTimeComputable(init)) {
        std::cerr << init.toString(false) << std::endl;
        handleError(init, "Must be computable at compile time");
    } else if (init.hasSideEffect()) {
        handleError(init, "Initialiser must be side-effect free");
    } else {
        variable.init = checkInitialiser(variable.uid.getType(), init);
    }
}

void TypeChecker::visitFunction(function_t& function)
{
    const type_t type = function.uid.getType();
    const type_t result = type.size() > 0 ? type[0] : type_t();
    checkType(result, false);
    if (!result.isKind(VOID) && !isValidReturnType(result)) {
        handleError(result, "Invalid return type");
    }
    if (function.body == nullptr) {
        return;
    }
    currentFunction = &function;
    function.body->accept(this);
    currentFunction = nullptr;

    CollectChangesVisitor changes(&function.changes);
    function.body->accept(&changes);
    CollectDependenciesVisitor dependencies(&function.depends);
    function.body->accept(&dependencies);
    removeLocalSymbols(function);
    dropIndirectCallees(function);
}

// Leaves only the symbols outside the function: locals and parameters are its own.
void TypeChecker::removeLocalSymbols(function_t& function)
{
    for (const variable_t& local : function.variables) {
        function.changes.erase(local.uid);
        function.depends.erase(local.uid);
    }
    const frame_t& frame = function.body->frame;
    const uint32_t parameters = function.uid.getType().size() > 0 ? function.uid.getType().size() - 1 : 0;
    for (uint32_t i = 0; i < parameters && i < frame.getSize(); ++i) {
        function.changes.erase(frame[i]);
        function.depends.erase(frame[i]);
    }
}

void TypeChecker::checkCondition(const expression_t& condition)
{
    if (!condition.empty() && checkExpression(condition)) {
        checkBoolean(condition);
    }
}

int TypeChecker::visitEmptyStatement(EmptyStatement*) { return 0; }

int TypeChecker::visitExprStatement(ExprStatement* statement)
{
    checkAssignmentExpression(statement->expr);
    return 0;
}

int TypeChecker::visitAssertStatement(AssertStatement* statement)
{
    const expression_t& e = statement->expr;
    if (!e.empty() && checkExpression(e) && e.hasSideEffect()) {
        handleError(e, "Assertion must be side-effect free");
    }
    return 0;
}

int TypeChecker::visitForStatement(ForStatement* statement)
{
    checkAssignmentExpression(statement->init);
    checkCondition(statement->cond);
    checkAssignmentExpression(statement->step);
    return acceptBody(statement->body);
}

int TypeChecker::visitIterationStatement(IterationStatement* statement)
{
    const type_t type = statement->symbol.getType();
    checkType(type, false);
    checkFiniteDomain(type);
    return acceptBody(statement->body);
}

int TypeChecker::visitWhileStatement(WhileStatement* statement)
{
    checkCondition(statement->cond);
    return acceptBody(statement->body);
}

int TypeChecker::visitDoWhileStatement(DoWhileStatement* statement)
{
    checkCondition(statement->cond);
    return acceptBody(statement->body);
}

int TypeChecker::visitBlockStatement(BlockStatement* statement)
{
    checkBlockDeclarations(statement);
    for (Statement* nested : *statement) {
        acceptBody(nested);
    }
    return 0;
}

// Parameters carry no record; local variables carry theirs with the initialiser.
void TypeChecker::checkBlockDeclarations(BlockStatement* block)
{
    const frame_t& frame = block->frame;
    if (frame.empty()) {
        return;
    }
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        symbol_t symbol = frame[i];
        const type_t type = symbol.getType();
        checkType(type, false);
        auto* variable = static_cast<variable_t*>(symbol.getData());
        if (variable == nullptr || variable->init.empty() || !checkExpression(variable->init)) {
            continue;
        }
        if (variable->init.hasSideEffect()) {
            handleError(variable->init, "Initialiser must be side-effect free");
        } else {
            variable->init = checkInitialiser(type, variable->init);
        }
    }
}

int TypeChecker::visitIfStatement(IfStatement* statement)
{
    checkCondition(statement->cond);
    acceptBody(statement->thenBranch);
    acceptBody(statement->elseBranch);
    return 0;
}

int TypeChecker::visitReturnStatement(ReturnStatement* statement)
{
    const expression_t& value = statement->value;
    if (value.empty() || currentFunction == nullptr) {
        return 0;
    }
    checkExpression(value);
    const type_t type = currentFunction->uid.getType();
    checkParameterCompatible(type.size() > 0 ? type[0] : type_t(), value);
    return 0;
}

int TypeChecker::acceptBody(Statement* body) { return body == nullptr ? 0 : body->accept(this); }
}  // namespace VELK
