#ifndef QUORVA_LANG_READERS_PARSER_BUILDER_H
#define QUORVA_LANG_READERS_PARSER_BUILDER_H

#include <string>

namespace VELK {

/// The callbacks through which the model-language parser and the XML reader report every
/// construct they read, bottom-up and in source order. The order of the operations is part
/// of the interface: every implementation follows it.
class ParserBuilder
{
public:
    /// Prefix codes passed to the type operations.
    enum Prefix { PREFIX_NONE = 0, PREFIX_CONST = 1, PREFIX_URGENT = 2, PREFIX_BROADCAST = 4,
                  PREFIX_URGENT_BROADCAST = 6, PREFIX_META = 8 };

    /// Releases everything the builder holds.
    virtual ~ParserBuilder() = default;

    // Positions and diagnostics.

    /// A text starts, or a new line of it begins, at the global position, which is offset
    /// characters into the text named by path, on the given line.
    virtual void addPosition(int position, int offset, int line, const std::string& path) = 0;
    /// Sets the current source range [start, end).
    virtual void setPosition(int start, int end) = 0;
    /// Records an error at the current range.
    virtual void handleError(const std::string& message) = 0;
    /// Records a warning at the current range.
    virtual void handleWarning(const std::string& message) = 0;
    /// Whether the name denotes a type name in the current scope.
    virtual bool isType(const char* name) = 0;

    // Types.

    /// Pushes a copy of the current type.
    virtual void typeDuplicate() = 0;
    /// Pops the current type.
    virtual void typePop() = 0;
    /// Pushes bool with the prefix.
    virtual void typeBool(int prefix) = 0;
    /// Pushes int with the prefix.
    virtual void typeInt(int prefix) = 0;
    /// Pops the upper and the lower bound, pushes int over that range with the prefix.
    virtual void typeBoundedInt(int prefix) = 0;
    /// Pushes chan with the prefix.
    virtual void typeChannel(int prefix) = 0;
    /// Pushes clock.
    virtual void typeClock() = 0;
    /// Pushes void.
    virtual void typeVoid() = 0;
    /// Pops a size expression and continues as typeArrayOfType(depth + 1) over int[0, size-1].
    virtual void typeArrayOfSize(int depth) = 0;
    /// Pops an index type; the type depth places down the type stack becomes an array over it.
    virtual void typeArrayOfType(int depth) = 0;
    /// Pops a size expression, pushes a new scalar set of that size with the prefix.
    virtual void typeScalar(int prefix) = 0;
    /// Pushes the type that the typedef name denotes, with the prefix.
    virtual void typeName(int prefix, const char* name) = 0;
    /// Pushes a struct of the last fields collected by structField.
    virtual void typeStruct(int prefix, int fields) = 0;
    /// Pops the current type and adds a field of it to the struct under construction.
    virtual void structField(const char* name) = 0;

    // Declarations and functions.

    /// Pops the current type and declares a typedef of it.
    virtual void declTypeDef(const char* name) = 0;
    /// Pops the initialiser (when there is one) and the current type, declares a variable.
    virtual void declVar(const char* name, bool hasInitialiser) = 0;
    /// Replaces the last count field initialisers by one list initialiser.
    virtual void declInitialieserList(int count) = 0;
    /// Labels the top expression as the initialiser of the field (empty name: positional).
    virtual void declFieldInit(const char* name) = 0;
    /// Declares a progress measure from the popped expression (and popped guard).
    virtual void declProgress(bool hasGuard) = 0;
    /// Pops the current type and adds a parameter of it to the pending parameters.
    virtual void declParameter(const char* name, bool byReference) = 0;
    /// Pops the return type and starts a function with the pending parameters.
    virtual void declFuncBegin(const char* name) = 0;
    /// Ends the current function.
    virtual void declFuncEnd() = 0;

    // Templates, locations and edges.

    /// Starts a template with the pending parameters.
    virtual void procBegin(const char* name) = 0;
    /// Ends the current template.
    virtual void procEnd() = 0;
    /// Adds a location, popping its invariant when it has one.
    virtual void procState(const char* name, bool hasInvariant) = 0;
    /// Marks the named location committed.
    virtual void procStateCommit(const char* name) = 0;
    /// Marks the named location urgent.
    virtual void procStateUrgent(const char* name) = 0;
    /// Makes the named location the initial one.
    virtual void procStateInit(const char* name) = 0;
    /// Starts an edge between two named locations.
    virtual void procEdgeBegin(const char* source, const char* target, bool controllable) = 0;
    /// Ends the current edge.
    virtual void procEdgeEnd(const char* source, const char* target) = 0;
    /// Pops the current type and adds a select binding of it to the current edge.
    virtual void procSelect(const char* name) = 0;
    /// Pops the guard of the current edge.
    virtual void procGuard() = 0;
    /// Pops the channel of the current edge's synchronisation: 1 send, 0 receive.
    virtual void procSync(int direction) = 0;
    /// Pops the update of the current edge.
    virtual void procUpdate() = 0;

    // Statements.

    /// Opens a block and its scope.
    virtual void blockBegin() = 0;
    /// Closes the block and adds it as a statement.
    virtual void blockEnd() = 0;
    /// Adds an empty statement.
    virtual void emptyStatement() = 0;
    /// Start of a for loop.
    virtual void forBegin() = 0;
    /// Pops the three header expressions and adds the loop over the last statement.
    virtual void forEnd() = 0;
    /// Pops the current type and opens a loop over all its values.
    virtual void iterationBegin(const char* name) = 0;
    /// Closes that loop.
    virtual void iterationEnd(const char* name) = 0;
    /// Start of a while loop.
    virtual void whileBegin() = 0;
    /// Pops the condition and adds the loop over the last statement.
    virtual void whileEnd() = 0;
    /// Start of a do-while loop.
    virtual void doWhileBegin() = 0;
    /// Pops the condition and adds the do-while loop over the last statement.
    virtual void doWhileEnd() = 0;
    /// Start of an if statement.
    virtual void ifBegin() = 0;
    /// Start of its else branch.
    virtual void ifElse() = 0;
    /// Pops the condition and adds the if statement over the last statements.
    virtual void ifEnd(bool hasElse) = 0;
    /// A break statement.
    virtual void breakStatement() = 0;
    /// A continue statement.
    virtual void continueStatement() = 0;
    /// Start of a switch.
    virtual void switchStatement() = 0;
    /// End of a switch.
    virtual void switchEnd() = 0;
    /// Start of a case.
    virtual void caseBegin() = 0;
    /// End of a case.
    virtual void caseEnd() = 0;
    /// Start of the default case.
    virtual void defaultBegin() = 0;
    /// End of the default case.
    virtual void defaultEnd() = 0;
    /// Pops the top expression and adds it as a statement.
    virtual void exprStatement() = 0;
    /// Adds a return statement, popping its value when it has one.
    virtual void returnStatement(bool hasValue) = 0;
    /// Pops the top expression and adds an assertion.
    virtual void assertStatement() = 0;

    // Expressions.

    /// Pushes the constant false.
    virtual void exprFalse() = 0;
    /// Pushes the constant true.
    virtual void exprTrue() = 0;
    /// Pushes the identifier that the name denotes.
    virtual void exprId(const char* name) = 0;
    /// Pushes an integer constant.
    virtual void exprNar(int value) = 0;
    /// Comes before the arguments of a call.
    virtual void exprCallBegin() = 0;
    /// Pops the callee and its nargs arguments, pushes the call.
    virtual void exprCallEnd(int nargs) = 0;
    /// Pops array and index, pushes the element.
    virtual void exprArray() = 0;
    /// Replaces the top expression by its post-increment.
    virtual void exprPostIncrement() = 0;
    /// Replaces the top expression by its pre-increment.
    virtual void exprPreIncrement() = 0;
    /// Replaces the top expression by its post-decrement.
    virtual void exprPostDecrement() = 0;
    /// Replaces the top expression by its pre-decrement.
    virtual void exprPreDecrement() = 0;
    /// Pops right and left side, pushes the assignment of that kind.
    virtual void exprAssignment(int kind) = 0;
    /// Applies a unary operator to the top expression.
    virtual void exprUnary(int kind) = 0;
    /// Pops two operands, pushes the two-operand node of that kind.
    virtual void exprBinary(int kind) = 0;
    /// Pops three operands (two when firstIsTrue), pushes the three-operand node.
    virtual void exprTernary(int kind, bool firstIsTrue) = 0;
    /// Pops condition and both branches, pushes the conditional expression.
    virtual void exprInlineIf() = 0;
    /// Pops two expressions, pushes the comma expression.
    virtual void exprComma() = 0;
    /// Replaces the top expression by its named member.
    virtual void exprDot(const char* field) = 0;
    /// Pushes the deadlock predicate.
    virtual void exprDeadlock() = 0;
    /// Pops the bound variable's type and opens a scope declaring it.
    virtual void exprForAllBegin(const char* name) = 0;
    /// Replaces the body by its universal quantification and closes the scope.
    virtual void exprForAllEnd(const char* name) = 0;
    /// As exprForAllBegin.
    virtual void exprExistsBegin(const char* name) = 0;
    /// As exprForAllEnd, existential.
    virtual void exprExistsEnd(const char* name) = 0;

    // System line, properties and priorities.

    /// Starts an instantiation of a template with nparams own parameters.
    virtual void instantiationBegin(const char* name, int nparams, const char* templateName) = 0;
    /// Pops the nargs arguments and adds the instance.
    virtual void instantiationEnd(const char* name, int nparams, const char* templateName,
                                  int nargs) = 0;
    /// Adds a process to the system line at the current priority level.
    virtual void process(const char* name) = 0;
    /// The end of a whole model.
    virtual void done() = 0;
    /// A property is complete; its expression is the top expression.
    virtual void property() = 0;
    /// A property over nparams parameter names (kind 84 inf, 83 sup).
    virtual void paramProperty(int nparams, int kind) = 0;
    /// One parameter name of such a property.
    virtual void declParamId(const char* name) = 0;
    /// Pops the system's before-update expression.
    virtual void beforeUpdate() = 0;
    /// Pops the system's after-update expression.
    virtual void afterUpdate() = 0;
    /// Pops the first channel of a channel-priority declaration.
    virtual void beginChanPriority() = 0;
    /// Pops the next channel of that declaration with its separator (',' or '<').
    virtual void addChanPriority(char separator) = 0;
    /// Pushes the placeholder of the keyword default in that list.
    virtual void defaultChanPriority() = 0;
    /// Raises the process-priority level by one.
    virtual void incProcPriority() = 0;
    /// Gives the named process the current process-priority level.
    virtual void procPriority(const char* name) = 0;
    /// Start of the state-query part of a property.
    virtual void ssQueryBegin() = 0;
    /// End of that part.
    virtual void ssQueryEnd() = 0;

    /// Formats the arguments printf-style, keeps at most 255 characters and reports the result
    /// through handleError. Pass complete messages as the argument of "%s", never as format.
    void handleErrorf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

} // namespace VELK

#endif
