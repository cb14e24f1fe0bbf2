// The builder of types, scopes and expressions, the base of every real builder.

#ifndef QUORVA_LANG_READERS_EXPRESSION_BUILDER_H
#define QUORVA_LANG_READERS_EXPRESSION_BUILDER_H

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/symbols.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/readers/abstract_builder.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace VELK {

/// Builds types, scopes and expressions of the model language from the parser's callbacks,
/// resolving names against a stack of scopes whose bottom is the system's global frame, and
/// records diagnostics and source positions in the system. The base of every real builder.
class ExpressionBuilder : public AbstractBuilder
{
public:
    /// The stack of expression fragments; the top is the last element.
    class ExpressionStack
    {
    public:
        /// Pushes an expression.
        void push(const expression_t& expression) { items.push_back(expression); }
        /// Removes the top n expressions; throws std::logic_error when fewer are there.
        void pop(uint32_t n = 1);
        /// The expression i places below the top (0: the top); throws std::logic_error when
        /// the stack is not that deep.
        expression_t& operator[](uint32_t i);
        /// The top expression; throws std::logic_error on an empty stack.
        expression_t& back() { return (*this)[0]; }
        /// The number of expressions.
        uint32_t size() const { return static_cast<uint32_t>(items.size()); }
        /// True when the stack holds no expression.
        bool empty() const { return items.empty(); }

    private:
        std::vector<expression_t> items;
    };

    /// A builder filling system (which must outlive it); its scope stack holds the global frame.
    explicit ExpressionBuilder(TimedAutomataSystem* system);
    /// Releases the scopes, the types and the expressions.
    ~ExpressionBuilder() override = default;
    ExpressionBuilder(const ExpressionBuilder&) = delete;
    ExpressionBuilder& operator=(const ExpressionBuilder&) = delete;

    /// The expression stack; after an expression parse its top is the parsed expression.
    ExpressionStack& getExpressions() { return expressions; }
    /// Looks name up from the current scope outward; stores the symbol found and answers true.
    bool resolve(const std::string& name, symbol_t& symbol) const;
    /// Wraps type according to the prefix code (1 const, 2 urgent, 4 broadcast, 6 urgent and
    /// broadcast, 8 meta; any other code leaves it unchanged).
    type_t applyPrefix(int prefix, const type_t& type) const;
    /// An integer constant at the current range.
    expression_t makeConstant(int value) const;

    // Answers of the interface: each does what ParserBuilder documents for it; particulars are
    // noted where there are any.

    // Positions and diagnostics.
    /// Enters the position into the system's position table.
    void addPosition(int position, int offset, int line, const std::string& path) override;
    /// Records an error in the system at the current range.
    void handleError(const std::string& message) override;
    /// Records a warning in the system at the current range.
    void handleWarning(const std::string& message) override;
    /// True when name resolves to a typedef.
    bool isType(const char* name) override;

    /// Types.
    void typeDuplicate() override;
    void typePop() override;
    void typeBool(int prefix) override;
    /// int[-32767, 32767] with the prefix, or a const int without range for prefix 1.
    void typeInt(int prefix) override;
    void typeBoundedInt(int prefix) override;
    void typeChannel(int prefix) override;
    void typeClock() override;
    void typeVoid() override;
    /// A new scalar set over [0, size - 1] with its own "#scalarset" label.
    void typeScalar(int prefix) override;
    /// Throws TypeException after pushing void when name is no typedef, or when the type it
    /// names nests deeper than maxNestingDepth.
    void typeName(int prefix, const char* name) override;

    /// Expressions. An operation whose result nests deeper than maxNestingDepth leaves the
    /// constant 0 in its place and throws TypeException (checkTopDepth).
    void exprFalse() override;
    void exprTrue() override;
    /// Throws TypeException after pushing false when name is unknown.
    void exprId(const char* name) override;
    void exprNar(int value) override;
    /// Does nothing here.
    void exprCallBegin() override;
    void exprCallEnd(int nargs) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(int kind) override;
    void exprUnary(int kind) override;
    void exprBinary(int kind) override;
    void exprTernary(int kind, bool firstIsTrue) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* field) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;

    /// False here; the query builder answers true.
    virtual bool isPropertyBuilder();

protected:
    ExpressionStack expressions;           ///< expression fragments, top last
    std::vector<type_t> typeStack;         ///< types, the current type last
    std::deque<frame_t> scopes;            ///< scopes, the current one last; never empty
    TimedAutomataSystem* system;           ///< the model being filled; not owned
    template_t* currentTemplate{nullptr};  ///< the template being read, or null
    int scalarCount{0};                    ///< scalar sets made so far

    /// The current source range as a node position.
    source_range_t currentRange() const;
    /// The current type; throws std::logic_error on an empty type stack.
    type_t& topType();
    /// Removes and answers the current type; throws std::logic_error on an empty type stack.
    type_t popType();
    /// Removes and answers the top expression; throws std::logic_error on an empty stack.
    expression_t popExpression();
    /// type under a const prefix without position, or type itself when it is already const.
    static type_t constOf(const type_t& type);
    /// Pushes expression and checks its depth (checkTopDepth).
    void pushBounded(const expression_t& expression);
    /// When the top expression nests deeper than maxNestingDepth, replaces it by the constant
    /// 0 and throws TypeException with the error, which the parser reports at the current
    /// range.
    void checkTopDepth();
    /// Pushes a new scope whose parent is the current one and answers it.
    frame_t pushScope();
    /// Pops the current scope; throws std::logic_error when only the global frame is left.
    void popScope();

private:
    void quantifierBegin(const char* name);
    void quantifierEnd(int kind);
    void replaceTop(int kind, const type_t& type);
    expression_t processIndexing(const std::vector<expression_t>& operands);
    void recordRestrictions(const expression_t& size);
    type_t processMemberType(const expression_t& process, uint32_t member) const;
};

}  // namespace VELK

#endif
