// The compiler's analysis of model expressions without running them (value ranges for now).
#ifndef QUORVA_COMPILER_EXPRESSION_ANALYSER_H
#define QUORVA_COMPILER_EXPRESSION_ANALYSER_H

#include <stdexcept>
#include <string>

#include "base/object.h"
#include "lang/core/expression.h"
#include "lang/core/range.h"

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
/// (a node of the compiler's symbol table) outwards. One analyser belongs to each Compiler.
///
/// This is the start of the range analysis: it knows the exact range of integer constants and
/// answers the full 32-bit range for every other expression, a sound over-approximation.
/// Declared ranges, operators, lvalues and read and write sets come with the full analysis.
class ExpressionAnalyser : public base::Object
{
public:
    /// An analyser of compiler (the owner, not held) with no scope yet.
    explicit ExpressionAnalyser(Compiler* compiler) : compiler(compiler) {}

    /// Names are resolved from scope outwards from now on.
    void setScope(Symbol* newScope) { scope = newScope; }
    /// The scope names are resolved in; null until set.
    Symbol* getScope() const { return scope; }

    /// The values the expression (not empty) can take: [v, v] for an integer constant v, the
    /// full 32-bit range otherwise.
    VELK::range_t getRange(const VELK::expression_t& expression) const;

private:
    Compiler* compiler;
    Symbol* scope = nullptr;
};

#endif
