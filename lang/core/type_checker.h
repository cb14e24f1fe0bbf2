// The type checker of models and queries, and the type predicates its checks share.

#ifndef QUORVA_LANG_CORE_TYPE_CHECKER_H
#define QUORVA_LANG_CORE_TYPE_CHECKER_H

#include "lang/core/compile_time_values.h"
#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "lang/core/statement_visitor.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/core/type_memo.h"

#include <string>

namespace VELK {
/// True when e's type is (or wraps) a cost. e must be non-empty and typed.
bool isCost(const expression_t& e);
/// True when e's type is (or wraps) void. e must be non-empty.
bool isVoid(const expression_t& e);
/// True when e's type is (or wraps) a clock difference. e must be non-empty.
bool isDiff(const expression_t& e);
/// True when e's type is (or wraps) an integer; a boolean is none. e must be non-empty.
bool isInteger(const expression_t& e);
/// True when e's type is (or wraps) a clock. e must be non-empty.
bool isClock(const expression_t& e);
/// True when e's type may stand in a location invariant: an invariant type or a
///  rateinvariant. e must be non-empty.
bool isInvariantOrRate(const expression_t& e);
/// True when values of type t can be stored and assigned (clocks, integers, booleans,
///  scalars, costs, and arrays and records of them).
bool isAssignableValueType(const type_t& t);
/// True when a function may return values of type t (integers, booleans, scalars and
///  records of them; no prefixes).
bool isValidReturnType(const type_t& t);
/// True when a and b denote the same scalar set (the same chain of type names over the same
///  declaration; equal sizes are not enough).
bool isSameScalarType(const type_t& a, const type_t& b);

/// Validates a parsed model and the queries checked against it. A traversal of the system
/// hands it every declaration; it types every expression it meets, records every problem as
/// an error or warning of the system (never throwing for one), and completes the model:
/// expression types, checked initialisers, split location invariants and the change and
/// dependency sets of functions.
class TypeChecker : public SystemVisitor, public AbstractStatementVisitor
{
public:
    /// Prepares a checker for system (which must outlive it): collects the compile-time
    ///  computable symbols and checks the system-wide update expressions. The caller then
    ///  lets the system traverse the checker, or calls the single checks.
    explicit TypeChecker(TimedAutomataSystem* system);
    ~TypeChecker() override;

    TypeChecker(const TypeChecker&) = delete;
    TypeChecker& operator=(const TypeChecker&) = delete;

    // Visits of the system traversal.

    /// Checks the channel priority declarations.
    void visitSystemAfter(TimedAutomataSystem* system) override;
    /// Checks a global or template variable's type and initialiser.
    void visitVariable(variable_t& variable) override;
    /// Checks a location's invariant and splits it into invariant, cost rate and rates.
    void visitLocation(location_t& location) override;
    /// Checks an edge's selections, guard, synchronisation and update.
    void visitEdge(edge_t& edge) override;
    /// Checks the parameter types and the arguments of a template or instantiation.
    void visitInstance(instance_t& instance) override;
    /// Checks that the free parameters of a process range over finite sets.
    void visitProcess(instance_t& process) override;
    /// Checks a function and computes its change and dependency sets.
    void visitFunction(function_t& function) override;
    /// Checks a progress measure and its guard.
    void visitProgressMeasure(progress_t& measure) override;

    /// Checks a query: a formula without side effects whose path quantifiers do not
    ///  nest (except under the control forms). Types the expression.
    virtual void visitProperty(expression_t property);

    // Visits of function-body statements; their results carry no meaning.

    /// Nothing to check.
    int visitEmptyStatement(EmptyStatement* statement) override;
    /// Checks the expression as one used for its effect.
    int visitExprStatement(ExprStatement* statement) override;
    /// Checks that the asserted expression is well typed and free of effects.
    int visitAssertStatement(AssertStatement* statement) override;
    /// Checks the clauses and the condition, then the body.
    int visitForStatement(ForStatement* statement) override;
    /// Checks that the loop variable ranges over finitely many values, then the body.
    int visitIterationStatement(IterationStatement* statement) override;
    /// Checks the condition, then the body.
    int visitWhileStatement(WhileStatement* statement) override;
    /// Checks the condition, then the body.
    int visitDoWhileStatement(DoWhileStatement* statement) override;
    /// Checks the block's declarations and initialisers, then its statements.
    int visitBlockStatement(BlockStatement* statement) override;
    /// Checks the condition, then both branches.
    int visitIfStatement(IfStatement* statement) override;
    /// Checks the returned value against the return type of the function being checked.
    int visitReturnStatement(ReturnStatement* statement) override;

    // Reporting.

    /// Records an error spanning e's source range.
    void handleError(const expression_t& e, const std::string& message);
    /// Records an error spanning t's source range.
    void handleError(const type_t& t, const std::string& message);
    /// Records a warning spanning e's source range.
    void handleWarning(const expression_t& e, const std::string& message);

    // Expressions and declared types.

    /// Types e and its sub-expressions; true when all of them passed their rules.
    bool checkExpression(expression_t e);
    /// Checks a declared type; restricted is set under const, meta and record fields.
    void checkType(const type_t& t, bool restricted);
    /// Checks an expression used for its effect (statement, update, for-loop clause).
    bool checkAssignmentExpression(expression_t e);
    /// The initialiser to store for a variable of type declared: init itself when it fits,
    ///  else a list rebuilt in canonical form. init must be typed.
    expression_t checkInitialiser(const type_t& declared, const expression_t& init);

    /// True when e reads only constants and constant value parameters (calls count when
    ///  their arguments do).
    bool isCompileTimeComputable(const expression_t& e) const;
    /// True when e denotes one storage place known at compile time.
    bool isUniqueReference(const expression_t& e) const;

    // Type equivalence and compatibility; the expressions must be typed.

    /// Structural equivalence; range bounds are compared as expressions.
    bool areEquivalent(const type_t& a, const type_t& b) const;
    /// True when operands of these types may be compared with == and !=.
    bool areEqCompatible(const type_t& a, const type_t& b) const;
    /// True when two branches of an inline if fit together.
    bool areInlineIfCompatible(const type_t& a, const type_t& b) const;
    /// True when a value of type value may be stored in a destination of type destination.
    bool areAssignmentCompatible(const type_t& destination, const type_t& value) const;
    /// True when e denotes a storage place.
    bool isLValue(const expression_t& e) const;
    /// True when e denotes a storage place that may be written.
    bool isModifiableLValue(const expression_t& e) const;
    /// True when argument may be passed for a parameter of type parameter.
    bool isParameterCompatible(const type_t& parameter, const expression_t& argument) const;
    /// isParameterCompatible, reporting "Inompatible argument" at the argument when false.
    bool checkParameterCompatible(const type_t& parameter, const expression_t& argument);
    /// True when e's type is int or bool; reports "Boolean expected" at e otherwise.
    bool checkBoolean(const expression_t& e);
    /// Warns when e (or the right part of a comma e) changes nothing.
    void checkNoEffect(const expression_t& e);
    /// Checks that the declared type of a bound variable (iteration, select or quantifier)
    ///  ranges over finitely many values: a bounded integer or a scalar set. A type without
    ///  source text of its own (a bare `bool` bound) is reported at `holder`.
    void checkFiniteDomain(const type_t& t, const expression_t& holder = expression_t());

private:
    TimedAutomataSystem* system;
    CompileTimeComputableValues values;
    function_t* currentFunction;

    void checkRangeBound(const expression_t& bound);
    bool applyRule(expression_t& e);
    void checkTypeNode(const type_t& t, bool restricted, TypeMemo<bool>& checked);
    expression_t checkArrayInitialiser(const type_t& declared, const expression_t& init);
    expression_t checkRecordInitialiser(const type_t& declared, const expression_t& init);
    void checkSynchronisation(const edge_t& edge);
    void checkInstanceArgument(const symbol_t& parameter, const expression_t& argument);
    void checkPriorityChannel(const expression_t& channel);
    void checkCondition(const expression_t& condition);
    void checkBlockDeclarations(BlockStatement* block);
    void removeLocalSymbols(function_t& function);
    int acceptBody(Statement* body);
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_TYPE_CHECKER_H
