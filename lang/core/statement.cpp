/*
 * Gives each statement class its double dispatch, its returns test and the deletion of what it
 * owns. Each accept calls the one visitor operation for its class and returns that operation's
 * result. returns holds only for a return, a block whose last statement returns, a do-while whose
 * body returns, and an if whose two branches both return; every other loop, and every switch, case
 * and default block, counts as not returning. The destructors and returns both tolerate null
 * nested statements.
 */
#include "lang/core/statement.h"

#include "lang/core/statement_visitor.h"

#include <stdexcept>

namespace VELK {
int EmptyStatement::accept(StatementVisitor* visitor) { return visitor->visitEmptyStatement(this); }
bool EmptyStatement::returns() { return false; }

ExprStatement::ExprStatement(const expression_t& expr) : expr(expr) {}
int ExprStatement::accept(StatementVisitor* visitor) { return visitor->visitExprStatement(this); }
bool ExprStatement::returns() { return false; }

AssertStatement::AssertStatement(const expression_t& expr) : expr(expr) {}
int AssertStatement::accept(StatementVisitor* visitor) { return visitor->visitAssertStatement(this); }
bool AssertStatement::returns() { return false; }

ForStatement::ForStatement(const expression_t& init, const expression_t& cond, const expression_t& step,
                           Statement* body)
    : init(init), cond(cond), step(step), body(body)
{}
// Deleting a null body does nothing, so a loop whose body was never set can still be destroyed.
ForStatement::~ForStatement() { delete body; }
int ForStatement::accept(StatementVisitor* visitor) { return visitor->visitForStatement(this); }
// The body is not consulted: a for loop counts as not returning even when its body ends in a
// return.
bool ForStatement::returns() { return false; }

IterationStatement::IterationStatement(const symbol_t& symbol, const frame_t& frame, Statement* body)
    : frame(frame), symbol(symbol), body(body)
{}
IterationStatement::~IterationStatement() { delete body; }
int IterationStatement::accept(StatementVisitor* visitor) { return visitor->visitIterationStatement(this); }
bool IterationStatement::returns() { return false; }

WhileStatement::WhileStatement(const expression_t& cond, Statement* body) : cond(cond), body(body) {}
WhileStatement::~WhileStatement() { delete body; }
int WhileStatement::accept(StatementVisitor* visitor) { return visitor->visitWhileStatement(this); }
bool WhileStatement::returns() { return false; }

DoWhileStatement::DoWhileStatement(Statement* body, const expression_t& cond) : body(body), cond(cond) {}
DoWhileStatement::~DoWhileStatement() { delete body; }
int DoWhileStatement::accept(StatementVisitor* visitor) { return visitor->visitDoWhileStatement(this); }
// The body runs before the condition is tested, so a returning body makes the loop return; a null
// body does not.
bool DoWhileStatement::returns() { return body != nullptr && body->returns(); }

BlockStatement::BlockStatement(const frame_t& frame) : frame(frame) {}

BlockStatement::~BlockStatement()
{
    // Statements are deleted in the reverse of the order in which pushStatement appended them.
    for (auto it = statements.rbegin(); it != statements.rend(); ++it) {
        delete *it;  // deleting null is a no-op
    }
}

int BlockStatement::accept(StatementVisitor* visitor) { return visitor->visitBlockStatement(this); }

bool BlockStatement::returns()
{
    // Only the last statement decides: { if (c) return 1; return 0; } returns, while an empty
    // block or a null last statement does not.
    return !statements.empty() && statements.back() != nullptr && statements.back()->returns();
}

void BlockStatement::pushStatement(Statement* statement) { statements.push_back(statement); }

Statement* BlockStatement::popStatement()
{
    if (statements.empty()) {
        throw std::logic_error("popStatement on an empty block");
    }
    // The popped pointer may be null when a null was pushed; the block no longer deletes it.
    Statement* last = statements.back();
    statements.pop_back();
    return last;
}

Statement* BlockStatement::back()
{
    if (statements.empty()) {
        throw std::logic_error("back on an empty block");
    }
    return statements.back();
}

SwitchStatement::SwitchStatement(const frame_t& frame, const expression_t& cond)
    : BlockStatement(frame), cond(cond)
{}
int SwitchStatement::accept(StatementVisitor* visitor) { return visitor->visitSwitchStatement(this); }
// returns() of the case blocks is not asked, so a switch whose every case ends in a return still
// counts as not returning.
bool SwitchStatement::returns() { return false; }

CaseStatement::CaseStatement(const frame_t& frame, const expression_t& cond)
    : BlockStatement(frame), cond(cond)
{}
int CaseStatement::accept(StatementVisitor* visitor) { return visitor->visitCaseStatement(this); }
bool CaseStatement::returns() { return false; }

DefaultStatement::DefaultStatement(const frame_t& frame) : BlockStatement(frame) {}
int DefaultStatement::accept(StatementVisitor* visitor) { return visitor->visitDefaultStatement(this); }
bool DefaultStatement::returns() { return false; }

IfStatement::IfStatement(const expression_t& cond, Statement* thenBranch, Statement* elseBranch)
    : cond(cond), thenBranch(thenBranch), elseBranch(elseBranch)
{}
IfStatement::~IfStatement()
{
    delete thenBranch;
    delete elseBranch;
}
int IfStatement::accept(StatementVisitor* visitor) { return visitor->visitIfStatement(this); }
bool IfStatement::returns()
{
    // Without an else branch the false path falls through, so if (c) return 1; alone does not
    // return.
    return thenBranch != nullptr && elseBranch != nullptr && thenBranch->returns() && elseBranch->returns();
}

int BreakStatement::accept(StatementVisitor* visitor) { return visitor->visitBreakStatement(this); }
bool BreakStatement::returns() { return false; }

int ContinueStatement::accept(StatementVisitor* visitor) { return visitor->visitContinueStatement(this); }
bool ContinueStatement::returns() { return false; }

ReturnStatement::ReturnStatement(const expression_t& value) : value(value) {}
int ReturnStatement::accept(StatementVisitor* visitor) { return visitor->visitReturnStatement(this); }
bool ReturnStatement::returns() { return true; }
}  // namespace VELK
