// The compiler's analysis of model expressions without running them: value ranges, possible
// lvalues, may-read and must-write sets.
#ifndef QUORVA_COMPILER_EXPRESSION_ANALYSER_H
#define QUORVA_COMPILER_EXPRESSION_ANALYSER_H

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/object.h"
#include "lang/core/expression.h"
#include "lang/core/range.h"
#include "lang/core/type.h"

class Compiler;
class Symbol;

/// Raised when an expression or a type has no computable value range.
class UndefinedRangeException : public std::logic_error
{
public:
    /// The message is the given text.
    explicit UndefinedRangeException(const std::string& message) : std::logic_error(message) {}
};

/// Answers questions about a model expression at compile time, resolving names from its scope
/// (a node of the compiler's symbol table) outwards: the values it can take, the objects it
/// can denote as an lvalue, the variables its evaluation may read and those every evaluation
/// writes. One analyser belongs to each Compiler; constant bounds are evaluated through it.
///
/// Ranges hold every value a run can produce (they decide extrapolation constants and the
/// value sets of synchronisations); read sets over-approximate, write sets under-approximate.
/// Conditions get truth ranges inside [0, 1]: [1, 1] always true, [0, 0] always false.
class ExpressionAnalyser : public base::Object
{
public:
    /// An object an expression may denote: the layout node of the object (for an array
    /// element the array's element node) and the absolute index of its first variable slot.
    /// It stands for the slots index to index + size - 1 of the node.
    using Pair = std::pair<Symbol*, uint32_t>;
    /// Orders pairs by node identity, then index. Distinct nodes compare by their pre-order
    /// position in the symbol tree, not by address, so a set iterates alike on every run.
    struct PairOrder
    {
        bool operator()(const Pair& a, const Pair& b) const;
    };
    /// The objects an expression may denote.
    using PairSet = std::set<Pair, PairOrder>;
    /// Variable indices read or written; the form Program::makeExpression takes, so a filled
    /// set can be moved there.
    using IndexSet = std::set<int>;

    /// An analyser of compiler (the owner, not held) with no scope yet.
    explicit ExpressionAnalyser(Compiler* compiler) : compiler(compiler) {}

    /// Names are resolved from scope outwards from now on.
    void setScope(Symbol* newScope) { scope = newScope; }
    /// The scope names are resolved in; null until set.
    Symbol* getScope() const { return scope; }

    /// The values the expression (not empty) can take. UndefinedRangeException "getRange: "
    ///  and the expression's text for kinds without a range (clock rates, quantifiers, lists,
    ///  synchronisations, query forms).
    VELK::range_t getRange(const VELK::expression_t& expression) const;
    /// The declared range of a type: a range type's evaluated bounds, [0, 1] for booleans and
    ///  locations, through const, array, label, reference, urgent, committed and meta
    ///  wrappers. UndefinedRangeException "getRange(type_t): " and the type's text otherwise.
    VELK::range_t getRange(const VELK::type_t& type) const;
    /// The declared range of the lvalue expression: of the object's type; the exact span of
    ///  the constants it can denote for a constant; the bound argument's range for a template
    ///  parameter. Bug "Problem in getDeclaredRange(). Please report this." when a constant
    ///  denotes a variable that is not constant.
    VELK::range_t getDeclaredRange(const VELK::expression_t& expression) const;
    /// The range of left op right for a binary operator kind (arithmetic, bitwise, logical,
    ///  minimum, maximum, comparisons). Both operands are analysed first; other kinds raise
    ///  UndefinedRangeException "rangeOfBinary: " and the operands' texts.
    VELK::range_t rangeOfBinary(const VELK::expression_t& left, int op,
                                const VELK::expression_t& right) const;

    /// The layout node of the lvalue expression: an array element's element node, a field's
    ///  node, otherwise the node of the expression's model symbol; null when there is none.
    Symbol* resolveSymbol(const VELK::expression_t& expression) const;
    /// Adds every object the expression may denote as an lvalue. Bug for expression kinds the
    ///  type checker keeps out and for references that are not parameters.
    void collectPossibleIndex(const VELK::expression_t& expression, PairSet& pairs) const;
    /// The one object the expression can denote, or (null, 0) when it can denote none or more.
    Pair uniqueTarget(const VELK::expression_t& expression) const;
    /// Adds every variable an evaluation of the expression may read, called functions
    ///  included; an empty expression adds nothing.
    void collectReads(const VELK::expression_t& expression, IndexSet& reads) const;
    /// Adds every variable each evaluation of the expression writes; an empty expression adds
    ///  nothing.
    void collectWrites(const VELK::expression_t& expression, IndexSet& writes) const;
    /// Adds the may-read sets of every expression in the body of the function node and of
    ///  every function it calls, directly or through others, names resolved in each function's
    ///  scope first. Each body is read once per outermost call, from a work list rather than
    ///  by recursion, so long call chains and calls that come back to a function end.
    void collectCallReads(Symbol* function, IndexSet& reads) const;

private:
    struct CallWalk;

    /// Adds the reads of the function's body; the functions it calls go to the walk.
    void readBody(Symbol* function, CallWalk& walk, IndexSet& reads) const;

    Compiler* compiler;
    Symbol* scope = nullptr;
    // The walk of the outermost collectCallReads, shared by the analysers of the bodies it
    // reads; null outside such a walk.
    CallWalk* callWalk = nullptr;
};

#endif
