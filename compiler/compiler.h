// The Compiler: translates one type-checked model into the runtime System and its byte code.
#ifndef QUORVA_COMPILER_COMPILER_H
#define QUORVA_COMPILER_COMPILER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/object.h"
#include "compiler/scalarset_info.h"
#include "lang/core/expression.h"
#include "lang/core/statement_visitor.h"
#include "runtime/counted.h"

namespace VELK {
class TimedAutomataSystem;
}
class ExpressionAnalyser;
class Expression;
class Program;
class Symbol;
class System;
class Variable;

/// Translates one parsed and type-checked model into the runtime System and one shared Program
/// of byte code. The model checker keeps it after compiling: properties, query blocks and the
/// symmetry reduction go on compiling into the same Program, evaluating constants and reading
/// the scalarset information. Function bodies and query blocks are compiled statement by
/// statement through the statement visitor.
class Compiler : public base::Object, public VELK::StatementVisitor
{
public:
    /// Keeps model (not null; borrowed, never changed); nothing compiled yet: no system, program, analyser
    /// or scope, no initial values.
    explicit Compiler(VELK::TimedAutomataSystem* model);
    /// Frees the initial values, drops the analyser, the program, the system and the scope
    /// tree in this order, and destroys the scalarset information last.
    ~Compiler() override;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    /// The first step of a compilation: holds system and program (bound to that system), makes
    /// a new analyser and a new root scope holding one child per symbol of the model's global
    /// frame, and makes the root the current scope. Replaces whatever an earlier call held.
    void prepare(Counted<System> system, Counted<Program> program);

    /// The model being compiled.
    VELK::TimedAutomataSystem* getModel() const { return model; }
    /// The scalarset information itself, filled while compiling.
    ScalarsetInfo& getScalarsetInfo() { return scalarsetInfo; }
    /// The program; null before compiling.
    Counted<Program> getProgram() const;
    /// True when a scalarset was recorded while compiling.
    bool hasScalarsets() const { return !scalarsetInfo.isEmpty(); }
    /// True when some edge update of some process assigns to a clock a value that may be above
    /// 0. Each process is resolved from the current scope and visited in its own scope; the
    /// parent of that scope is current afterwards. Passes on UndefinedRangeException. Needs a
    /// prepared compiler.
    bool hasNonZeroClockAssignment();

    /// The runtime variable at that absolute index of the system's variable table (not
    /// checked: indices come from the compiler's own layout).
    Variable* getVariable(size_t index) const;
    /// Names resolve from scope outwards, in code generation and range analysis alike.
    void setScope(Symbol* scope);
    /// The current scope; null before compiling.
    Symbol* getScope() const { return currentScope; }
    /// The initial value under the cursor; the cursor moves on by one. Needs prepared initial
    /// values with a value left.
    int32_t nextInitialValue() { return initialValues[cursor++]; }

    /// The shared runtime constant of value. Appends "push value, halt" to the program each
    /// time, at the source range (0, -1).
    Counted<Expression> makeConstant(int32_t value);

    // ---- Statements of function bodies and query blocks, in slot order.

    /// Emits nothing; 0.
    int visitEmptyStatement(VELK::EmptyStatement* statement) override;
    int visitExprStatement(VELK::ExprStatement* statement) override;
    int visitAssertStatement(VELK::AssertStatement* statement) override;
    int visitForStatement(VELK::ForStatement* statement) override;
    int visitIterationStatement(VELK::IterationStatement* statement) override;
    int visitWhileStatement(VELK::WhileStatement* statement) override;
    int visitDoWhileStatement(VELK::DoWhileStatement* statement) override;
    int visitBlockStatement(VELK::BlockStatement* statement) override;
    /// Refused, as are case, default, break and continue: the scanner has no keywords for them,
    /// so meeting one is an internal error. Bug "Not implemented".
    int visitSwitchStatement(VELK::SwitchStatement* statement) override;
    int visitCaseStatement(VELK::CaseStatement* statement) override;
    int visitDefaultStatement(VELK::DefaultStatement* statement) override;
    int visitIfStatement(VELK::IfStatement* statement) override;
    int visitBreakStatement(VELK::BreakStatement* statement) override;
    int visitContinueStatement(VELK::ContinueStatement* statement) override;
    int visitReturnStatement(VELK::ReturnStatement* statement) override;

private:
    /// True when expression is, or holds anywhere, a plain assignment to a clock whose right
    /// side may be above 0. Compound assignments are only searched.
    bool assignsPositiveToClock(const VELK::expression_t& expression) const;

    // Member order is release order backwards: the initial values go first, then the analyser,
    // the program, the system and the scope tree, and the scalarset information last.
    ScalarsetInfo scalarsetInfo;
    VELK::TimedAutomataSystem* model;
    Counted<Symbol> rootScope;  // owns the scope tree; scopes are plain pointers into it
    Counted<System> system;
    Counted<Program> program;
    Counted<ExpressionAnalyser> analyser;
    Symbol* currentScope = nullptr;
    std::vector<int32_t> initialValues;
    size_t cursor = 0;
};

#endif
