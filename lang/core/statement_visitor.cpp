/*
 * Supplies the default walks over statement trees. AbstractStatementVisitor descends into nested
 * statements, hands each leaf to visitStatement and returns the result of the last nested
 * statement visited. ExpressionVisitor also hands every expression, block-local initialisers
 * included, to visitExpression and returns 0, except where a loop passes on its body's result. The
 * two collectors add the written or read symbols of each expression to a set their caller owns,
 * and acceptNested lets every walk pass over nested statements that are still null.
 */
#include "lang/core/statement_visitor.h"

#include "lang/core/records.h"
#include "lang/core/type.h"

namespace VELK {
namespace {
// Accepts a nested statement that may still be missing (an iteration body is set late).
int acceptNested(Statement* statement, StatementVisitor* visitor)
{
    // A null nested statement yields 0, the same as an empty block.
    return statement != nullptr ? statement->accept(visitor) : 0;
}

// The variable record that a symbol of a block's frame carries, or null (parameters).
variable_t* variableOf(const symbol_t& symbol)
{
    const type_t type = symbol.getType();
    // Symbols of kind DEF and function symbols carry other data (a function symbol points at its
    // function_t), so they yield no variable.
    if (type.getKind() == TypeKind::DEF || type.isKind(TypeKind::FUNCTION)) {
        return nullptr;
    }
    // Every other symbol of a block frame is taken to have been declared with its variable_t as
    // data.
    return static_cast<variable_t*>(const_cast<void*>(symbol.getData()));
}
}  // namespace

int AbstractStatementVisitor::visitEmptyStatement(EmptyStatement* statement)
{
    return visitStatement(statement);
}

int AbstractStatementVisitor::visitExprStatement(ExprStatement* statement)
{
    return visitStatement(statement);
}

int AbstractStatementVisitor::visitAssertStatement(AssertStatement* statement)
{
    return visitStatement(statement);
}

int AbstractStatementVisitor::visitForStatement(ForStatement* statement)
{
    // The loop's init, cond and step are not leaves here; only the body is walked.
    return acceptNested(statement->body, this);
}

int AbstractStatementVisitor::visitIterationStatement(IterationStatement* statement)
{
    return acceptNested(statement->body, this);
}

int AbstractStatementVisitor::visitWhileStatement(WhileStatement* statement)
{
    return acceptNested(statement->body, this);
}

int AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement* statement)
{
    return acceptNested(statement->body, this);
}

int AbstractStatementVisitor::visitBlockStatement(BlockStatement* statement)
{
    int result = 0;
    // Each result overwrites the one before, so { a; b; } yields the result for b.
    for (Statement* nested : *statement) {
        result = acceptNested(nested, this);
    }
    return result;
}

int AbstractStatementVisitor::visitSwitchStatement(SwitchStatement* statement)
{
    // The selector is not visited here; the block is walked through the virtual
    // visitBlockStatement, so a subclass's override applies.
    return visitBlockStatement(statement);
}

int AbstractStatementVisitor::visitCaseStatement(CaseStatement* statement)
{
    return visitBlockStatement(statement);
}

int AbstractStatementVisitor::visitDefaultStatement(DefaultStatement* statement)
{
    return visitBlockStatement(statement);
}

int AbstractStatementVisitor::visitIfStatement(IfStatement* statement)
{
    const int result = acceptNested(statement->thenBranch, this);
    if (statement->elseBranch != nullptr) {
        // With an else branch, the then branch's result is dropped and the else result is
        // returned.
        return statement->elseBranch->accept(this);
    }
    return result;
}

int AbstractStatementVisitor::visitBreakStatement(BreakStatement* statement)
{
    return visitStatement(statement);
}

int AbstractStatementVisitor::visitContinueStatement(ContinueStatement* statement)
{
    return visitStatement(statement);
}

int AbstractStatementVisitor::visitReturnStatement(ReturnStatement* statement)
{
    return visitStatement(statement);
}

int AbstractStatementVisitor::visitStatement(Statement*) { return 0; }

int ExpressionVisitor::visitExprStatement(ExprStatement* statement)
{
    visitExpression(statement->expr);
    return 0;
}

int ExpressionVisitor::visitAssertStatement(AssertStatement* statement)
{
    visitExpression(statement->expr);
    return 0;
}

int ExpressionVisitor::visitForStatement(ForStatement* statement)
{
    visitExpression(statement->init);
    visitExpression(statement->cond);
    visitExpression(statement->step);
    return acceptNested(statement->body, this);
}

int ExpressionVisitor::visitWhileStatement(WhileStatement* statement)
{
    visitExpression(statement->cond);
    return acceptNested(statement->body, this);
}

int ExpressionVisitor::visitDoWhileStatement(DoWhileStatement* statement)
{
    // The condition is visited before the body although it is evaluated after it; the collectors'
    // sets end up the same either way.
    visitExpression(statement->cond);
    return acceptNested(statement->body, this);
}

int ExpressionVisitor::visitBlockStatement(BlockStatement* statement)
{
    const frame_t& frame = statement->frame;
    // A null frame is skipped; in any other frame each symbol is checked, and a variable's
    // initialiser is visited even when empty.
    if (!frame.empty()) {
        for (uint32_t i = 0; i < frame.getSize(); ++i) {
            if (const variable_t* variable = variableOf(frame[i])) {
                visitExpression(variable->init);
            }
        }
    }
    for (Statement* nested : *statement) {
        // Nested results are dropped here, unlike in the base walk.
        acceptNested(nested, this);
    }
    return 0;
}

int ExpressionVisitor::visitSwitchStatement(SwitchStatement* statement)
{
    visitExpression(statement->cond);
    return visitBlockStatement(statement);
}

int ExpressionVisitor::visitCaseStatement(CaseStatement* statement)
{
    visitExpression(statement->cond);
    return visitBlockStatement(statement);
}

int ExpressionVisitor::visitIfStatement(IfStatement* statement)
{
    visitExpression(statement->cond);
    acceptNested(statement->thenBranch, this);
    acceptNested(statement->elseBranch, this);
    return 0;
}

int ExpressionVisitor::visitReturnStatement(ReturnStatement* statement)
{
    // A bare return passes an empty value, so visitExpression has to accept empty expressions.
    visitExpression(statement->value);
    return 0;
}

CollectChangesVisitor::CollectChangesVisitor(std::set<symbol_t>* changes) : changes(changes) {}

void CollectChangesVisitor::visitExpression(expression_t expression)
{
    // Symbols are only added, so walking several bodies into one set gathers their union.
    expression.collectWrittenSymbols(*changes);
}

CollectDependenciesVisitor::CollectDependenciesVisitor(std::set<symbol_t>* dependencies)
    : dependencies(dependencies)
{}

void CollectDependenciesVisitor::visitExpression(expression_t expression)
{
    expression.collectReadSymbols(*dependencies);
}
}  // namespace VELK
