#ifndef QUORVA_LANG_CORE_STATEMENT_H
#define QUORVA_LANG_CORE_STATEMENT_H

// Statements of function bodies. A statement owns the statements it holds by pointer and
// deletes them with itself, so statements are never copied.

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/symbols.h"

#include <vector>

namespace VELK {
class StatementVisitor;

/// The base of every statement.
class Statement
{
public:
    /// A statement without data.
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    /// Deletes the nested statements the statement owns.
    virtual ~Statement() = default;
    /// Calls the visitor operation of the statement's class and returns its result.
    virtual int accept(StatementVisitor* visitor) = 0;
    /// True when every path through the statement ends in a return statement.
    virtual bool returns() = 0;
};

/// The empty statement ";".
class EmptyStatement : public Statement
{
public:
    /// An empty statement.
    EmptyStatement() = default;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// An expression evaluated for its effect.
class ExprStatement : public Statement
{
public:
    expression_t expr;  ///< the evaluated expression
    /// A statement evaluating expr.
    explicit ExprStatement(const expression_t& expr);
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// An assertion of an expression.
class AssertStatement : public Statement
{
public:
    expression_t expr;  ///< the asserted expression
    /// A statement asserting expr.
    explicit AssertStatement(const expression_t& expr);
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// A for loop "for (init; cond; step) body"; owns the body.
class ForStatement : public Statement
{
public:
    expression_t init;  ///< evaluated once before the loop
    expression_t cond;  ///< tested before each round
    expression_t step;  ///< evaluated after each round
    Statement* body;    ///< owned
    /// A loop taking over body.
    ForStatement(const expression_t& init, const expression_t& cond, const expression_t& step,
                 Statement* body);
    ~ForStatement() override;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// A loop over every value of the loop variable's type, in its own scope; owns the body.
class IterationStatement : public Statement
{
public:
    frame_t frame;    ///< the loop's scope
    symbol_t symbol;  ///< the loop variable
    Statement* body;  ///< may be null until the builder sets it
    /// A loop of symbol in frame, taking over body (which may be null).
    IterationStatement(const symbol_t& symbol, const frame_t& frame, Statement* body);
    ~IterationStatement() override;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// A while loop; owns the body.
class WhileStatement : public Statement
{
public:
    expression_t cond;  ///< tested before each round
    Statement* body;    ///< owned
    /// A loop taking over body.
    WhileStatement(const expression_t& cond, Statement* body);
    ~WhileStatement() override;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// A do-while loop; owns the body.
class DoWhileStatement : public Statement
{
public:
    Statement* body;    ///< owned
    expression_t cond;  ///< tested after each round
    /// A loop taking over body.
    DoWhileStatement(Statement* body, const expression_t& cond);
    ~DoWhileStatement() override;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// A block of statements on its own scope; owns its statements. The declarations part is
/// left empty by the builders: locals are declared in frame, their records live with the
/// enclosing function.
class BlockStatement : public Statement, public declarations_t
{
public:
    using iterator = std::vector<Statement*>::iterator;
    using const_iterator = std::vector<Statement*>::const_iterator;

    std::vector<Statement*> statements;  ///< in source order, owned
    frame_t frame;                       ///< the block's scope

    /// An empty block on frame.
    explicit BlockStatement(const frame_t& frame);
    /// Deletes the statements from the last to the first.
    ~BlockStatement() override;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;

    /// Appends a statement, which the block then owns.
    void pushStatement(Statement* statement);
    /// Removes the last statement and hands it and its ownership to the caller; throws
    ///  std::logic_error on an empty block.
    Statement* popStatement();
    /// The last statement, which stays in place; throws std::logic_error on an empty
    ///  block.
    Statement* back();

    /// The statements in order.
    iterator begin() { return statements.begin(); }
    /// The end of the statements.
    iterator end() { return statements.end(); }
    /// The statements in order.
    const_iterator begin() const { return statements.begin(); }
    /// The end of the statements.
    const_iterator end() const { return statements.end(); }
};

/// A switch block with its selector; never counts as returning.
class SwitchStatement : public BlockStatement
{
public:
    expression_t cond;  ///< the selector
    /// An empty switch block on frame with the selector cond.
    SwitchStatement(const frame_t& frame, const expression_t& cond);
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// The statements under one case label; never counts as returning.
class CaseStatement : public BlockStatement
{
public:
    expression_t cond;  ///< the label
    /// An empty case block on frame with the label cond.
    CaseStatement(const frame_t& frame, const expression_t& cond);
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// The statements under the default label; never counts as returning.
class DefaultStatement : public BlockStatement
{
public:
    /// An empty default block on frame.
    explicit DefaultStatement(const frame_t& frame);
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// An if statement; owns both branches (the else branch may be null).
class IfStatement : public Statement
{
public:
    expression_t cond;      ///< the condition
    Statement* thenBranch;  ///< owned
    Statement* elseBranch;  ///< owned; null when there is no else branch
    /// An if statement taking over both branches; elseBranch may be null.
    IfStatement(const expression_t& cond, Statement* thenBranch, Statement* elseBranch = nullptr);
    ~IfStatement() override;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// The break statement.
class BreakStatement : public Statement
{
public:
    /// A break statement.
    BreakStatement() = default;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// The continue statement.
class ContinueStatement : public Statement
{
public:
    /// A continue statement.
    ContinueStatement() = default;
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};

/// A return statement; value is empty for a return without a value.
class ReturnStatement : public Statement
{
public:
    expression_t value;  ///< the returned value; empty for a return without a value
    /// A return without a value.
    ReturnStatement() = default;
    /// A return of value.
    explicit ReturnStatement(const expression_t& value);
    int accept(StatementVisitor* visitor) override;
    bool returns() override;
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_STATEMENT_H
