#ifndef QUORVA_LANG_READERS_STATEMENT_BUILDER_H
#define QUORVA_LANG_READERS_STATEMENT_BUILDER_H

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "lang/core/symbols.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/readers/expression_builder.h"
#include "lang/readers/parser.h"

#include <string>
#include <vector>

namespace VELK {

/// Adds to the expression builder everything that declares a name or forms a statement:
/// array and struct types, typedefs, variables and initialiser lists, parameters, functions
/// and their bodies. Problems are reported at the current range and building goes on. Where
/// variables and functions are declared is left to the subclasses (addVariable, addFunction).
class StatementBuilder : public ExpressionBuilder, public ModelTextHooks
{
public:
    /// A builder filling system (which must outlive it), outside any function.
    explicit StatementBuilder(TimedAutomataSystem* system);
    /// Releases the members; deletes only the inner blocks of an unfinished function body.
    ~StatementBuilder() override;

    // Types.
    /// Pops a size expression; the type depth places down becomes an array over int[0, size-1].
    void typeArrayOfSize(int depth) override;
    /// Pops an index type; the type depth places down the type stack (1: the top) becomes an
    /// array over it.
    void typeArrayOfType(int depth) override;
    /// Pushes a struct of the last fields collected by structField.
    void typeStruct(int prefix, int fields) override;
    /// Pops the current type and collects it as a field of the struct being built.
    void structField(const char* name) override;

    // Declarations and functions.
    /// Pops the current type and declares a typedef of it in the current scope.
    void declTypeDef(const char* name) override;
    /// Pops the initialiser (when there is one) and the type, and declares the variable.
    void declVar(const char* name, bool hasInitialiser) override;
    /// Replaces the top count initialisers by one list whose type is a struct of their types.
    void declInitialieserList(int count) override;
    /// Labels the top expression's type with the field name ("" when positional).
    void declFieldInit(const char* name) override;
    /// Pops the current type and adds a parameter of it to the pending parameters.
    void declParameter(const char* name, bool byReference) override;
    /// Pops the return type, declares the function and opens its body.
    void declFuncBegin(const char* name) override;
    /// Closes the body of the current function.
    void declFuncEnd() override;

    /// Statements: each is assembled at its end callback from the expressions on top of the
    /// expression stack and the last statements of the innermost block, and appended there.
    void blockBegin() override;
    void blockEnd() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    void iterationBegin(const char* name) override;
    /// Gives the loop the statement after it as its body; a loop whose body was lost to a
    /// syntax error gets the empty statement.
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void exprStatement() override;
    /// Adds a return statement; outside a function it reports the fault and adds an empty
    /// statement in its place (dropping the value), so enclosing statements stay intact.
    void returnStatement(bool hasValue) override;
    void assertStatement() override;

    /// Reports a call of the current function by itself.
    void exprCallBegin() override;

    /// Declares a variable where the current context keeps its names and answers its record;
    /// may throw TypeException for a name already declared there.
    virtual variable_t* addVariable(type_t type, const char* name, expression_t initialiser) = 0;
    /// Declares a function of the function type there and makes it the current function;
    /// answers false when the name was already declared (it is declared all the same).
    virtual bool addFunction(type_t type, const char* name) = 0;

    // Text boundaries.
    /// The last position of the system being filled.
    uint32_t lastModelPosition() const override;
    /// Drops what a text cut short left pending: parameters (except after a parameter list,
    /// which the caller hands to the template that follows), types, struct fields and
    /// expressions (except after the parts whose expression the caller takes).
    void textEnded(ModelPart part) override;
    /// The next declFuncEnd does not ask for a return statement.
    void functionCutShort() override;

protected:
    frame_t params;                          ///< the pending parameters, no parent
    function_t* currentFunction{nullptr};    ///< the function whose body is built, or null
    std::vector<BlockStatement*> blocks;     ///< open blocks, the innermost last
    std::vector<IterationStatement*> loops;  ///< open iteration loops, the innermost last
    std::vector<type_t> fieldTypes;          ///< struct fields not yet taken by typeStruct
    std::vector<std::string> fieldNames;     ///< their names
    bool bodyCutShort{false};                ///< the current function's body was cut short

    /// The innermost open block; throws std::logic_error when none is open.
    BlockStatement& topBlock();
    /// Appends a statement to the innermost open block, which takes it over.
    void appendStatement(Statement* statement);
    /// Removes the last statement of the innermost open block and hands it over.
    Statement* takeLastStatement();
    /// Pops the scope stack down to and including frame; nothing when frame is not open.
    void popScopesThrough(const frame_t& frame);
};

}  // namespace VELK

#endif
