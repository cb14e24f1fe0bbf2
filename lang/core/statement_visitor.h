#ifndef QUORVA_LANG_CORE_STATEMENT_VISITOR_H
#define QUORVA_LANG_CORE_STATEMENT_VISITOR_H

#include "lang/core/expression.h"
#include "lang/core/statement.h"
#include "lang/core/symbols.h"

#include <set>

namespace VELK {
/// The visitor interface over statements: one operation per statement class.
class StatementVisitor
{
public:
    /// Destroys the visitor.
    virtual ~StatementVisitor() = default;
    /// Called by the accept of a EmptyStatement; its result is returned by that accept.
    virtual int visitEmptyStatement(EmptyStatement* statement) = 0;
    /// Called by the accept of a ExprStatement; its result is returned by that accept.
    virtual int visitExprStatement(ExprStatement* statement) = 0;
    /// Called by the accept of a AssertStatement; its result is returned by that accept.
    virtual int visitAssertStatement(AssertStatement* statement) = 0;
    /// Called by the accept of a ForStatement; its result is returned by that accept.
    virtual int visitForStatement(ForStatement* statement) = 0;
    /// Called by the accept of a IterationStatement; its result is returned by that accept.
    virtual int visitIterationStatement(IterationStatement* statement) = 0;
    /// Called by the accept of a WhileStatement; its result is returned by that accept.
    virtual int visitWhileStatement(WhileStatement* statement) = 0;
    /// Called by the accept of a DoWhileStatement; its result is returned by that accept.
    virtual int visitDoWhileStatement(DoWhileStatement* statement) = 0;
    /// Called by the accept of a BlockStatement; its result is returned by that accept.
    virtual int visitBlockStatement(BlockStatement* statement) = 0;
    /// Called by the accept of a SwitchStatement; its result is returned by that accept.
    virtual int visitSwitchStatement(SwitchStatement* statement) = 0;
    /// Called by the accept of a CaseStatement; its result is returned by that accept.
    virtual int visitCaseStatement(CaseStatement* statement) = 0;
    /// Called by the accept of a DefaultStatement; its result is returned by that accept.
    virtual int visitDefaultStatement(DefaultStatement* statement) = 0;
    /// Called by the accept of a IfStatement; its result is returned by that accept.
    virtual int visitIfStatement(IfStatement* statement) = 0;
    /// Called by the accept of a BreakStatement; its result is returned by that accept.
    virtual int visitBreakStatement(BreakStatement* statement) = 0;
    /// Called by the accept of a ContinueStatement; its result is returned by that accept.
    virtual int visitContinueStatement(ContinueStatement* statement) = 0;
    /// Called by the accept of a ReturnStatement; its result is returned by that accept.
    virtual int visitReturnStatement(ReturnStatement* statement) = 0;
};

/// A statement visitor whose defaults walk into nested statements and hand every leaf
/// statement (empty, expression, assert, break, continue, return) to visitStatement.
class AbstractStatementVisitor : public StatementVisitor
{
public:
    /// visitStatement on the statement.
    int visitEmptyStatement(EmptyStatement* statement) override;
    /// visitStatement on the statement.
    int visitExprStatement(ExprStatement* statement) override;
    /// visitStatement on the statement.
    int visitAssertStatement(AssertStatement* statement) override;
    /// Accepts the body; its result.
    int visitForStatement(ForStatement* statement) override;
    /// Accepts the body (0 when it is still null); its result.
    int visitIterationStatement(IterationStatement* statement) override;
    /// Accepts the body; its result.
    int visitWhileStatement(WhileStatement* statement) override;
    /// Accepts the body; its result.
    int visitDoWhileStatement(DoWhileStatement* statement) override;
    /// Accepts each statement in order; the last result, 0 for an empty block.
    int visitBlockStatement(BlockStatement* statement) override;
    /// visitBlockStatement on the switch block.
    int visitSwitchStatement(SwitchStatement* statement) override;
    /// visitBlockStatement on the case block.
    int visitCaseStatement(CaseStatement* statement) override;
    /// visitBlockStatement on the default block.
    int visitDefaultStatement(DefaultStatement* statement) override;
    /// Accepts the then branch, then the else branch; the result of the last one.
    int visitIfStatement(IfStatement* statement) override;
    /// visitStatement on the statement.
    int visitBreakStatement(BreakStatement* statement) override;
    /// visitStatement on the statement.
    int visitContinueStatement(ContinueStatement* statement) override;
    /// visitStatement on the statement.
    int visitReturnStatement(ReturnStatement* statement) override;
    /// The fallback for leaf statements; returns 0.
    virtual int visitStatement(Statement* statement);
};

/// Walks a body and hands every expression in it to visitExpression: expressions of a
/// statement before its nested statements, the condition of a do-while before its body, and
/// the initialisers of a block's variables before its statements.
class ExpressionVisitor : public AbstractStatementVisitor
{
public:
    /// Visits the expression; returns 0.
    int visitExprStatement(ExprStatement* statement) override;
    /// Visits the expression; returns 0.
    int visitAssertStatement(AssertStatement* statement) override;
    /// Visits init, cond and step, then accepts the body; the body's result.
    int visitForStatement(ForStatement* statement) override;
    /// Visits cond, then accepts the body; the body's result.
    int visitWhileStatement(WhileStatement* statement) override;
    /// Visits cond first, then accepts the body; the body's result.
    int visitDoWhileStatement(DoWhileStatement* statement) override;
    /// Visits the initialiser of every variable of the block's frame (empty ones too), then
    ///  accepts each statement; returns 0.
    int visitBlockStatement(BlockStatement* statement) override;
    /// Visits cond, then visitBlockStatement on the switch block.
    int visitSwitchStatement(SwitchStatement* statement) override;
    /// Visits cond, then visitBlockStatement on the case block.
    int visitCaseStatement(CaseStatement* statement) override;
    /// Visits cond, accepts the then branch and the else branch when present; returns 0.
    int visitIfStatement(IfStatement* statement) override;
    /// Visits the returned value, also when it is empty.
    int visitReturnStatement(ReturnStatement* statement) override;
    /// Called once for every expression of the walked tree; the expression may be empty.
    virtual void visitExpression(expression_t expression) = 0;
};

/// Collects into a caller-owned set every symbol that the walked body may change.
class CollectChangesVisitor : public ExpressionVisitor
{
public:
    /// A collector filling changes, which must outlive the walk; it is never cleared.
    explicit CollectChangesVisitor(std::set<symbol_t>* changes);
    /// Adds the symbols the expression may write.
    void visitExpression(expression_t expression) override;

private:
    std::set<symbol_t>* changes;
};

/// Collects into a caller-owned set every symbol that the walked body reads.
class CollectDependenciesVisitor : public ExpressionVisitor
{
public:
    /// A collector filling dependencies, which must outlive the walk; it is never cleared.
    explicit CollectDependenciesVisitor(std::set<symbol_t>* dependencies);
    /// Adds the symbols the expression reads.
    void visitExpression(expression_t expression) override;

private:
    std::set<symbol_t>* dependencies;
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_STATEMENT_VISITOR_H
