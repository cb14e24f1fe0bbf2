// The deepest nesting of expressions and types that a model text may produce.

#ifndef QUORVA_LANG_CORE_NESTING_LIMIT_H
#define QUORVA_LANG_CORE_NESTING_LIMIT_H

#include <cstdint>
#include <string>

namespace VELK {
/// The largest depth (expression_t::getDepth, type_t::getDepth) of an expression or type
/// that the readers build from a text; deeper ones are refused with an error. Every walk
/// over expressions and types recurses once or twice per level: the existing ones take at
/// most about 1.5 KB of stack a level in the sanitizer build (the type text, two frames),
/// and a walk may take up to 8 KB a level before this depth fills the default 8 MB stack.
/// A recursive walk must keep large locals out of its recursive frame (see
/// TypeChecker::checkExpression).
constexpr int32_t maxNestingDepth = 1000;

/// The error for an expression deeper than maxNestingDepth.
inline std::string deepExpressionMessage()
{
    return "Expression nested more than " + std::to_string(maxNestingDepth) + " levels deep";
}

/// The error for a type deeper than maxNestingDepth.
inline std::string deepTypeMessage()
{
    return "Type nested more than " + std::to_string(maxNestingDepth) + " levels deep";
}
}

#endif
