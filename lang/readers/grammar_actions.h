#ifndef QUORVA_LANG_READERS_GRAMMAR_ACTIONS_H
#define QUORVA_LANG_READERS_GRAMMAR_ACTIONS_H

// Helpers of the generated parser: access to the installed builder, the guarded reporting of
// builder exceptions and syntax errors, and the little state the grammar keeps between rules.

#include "lang/core/type.h"
#include "lang/readers/parser_builder.h"
#include "lang/readers/parser_value.h"
#include "lang/readers/source_range.h"

#include <vector>

namespace VELK {

/// The builder of the current parse; one must be installed.
ParserBuilder* actionBuilder();

/// Sets the builder's range before a grammar action calls it.
void setActionRange(int start, int end);

/// Reports the text of an exception thrown by a builder call as an error at the current range.
void reportActionError(const TypeException& exception);

/// Reports a syntax error at the range of the unexpected token: "syntax error" when there is
/// no token, else the token's printed name and up to four expected ones.
void reportSyntaxError(const SourceRange& range, const char* unexpected,
                       const std::vector<const char*>& expected);

/// Reports a failure that ends the parse (the stack limit) at the range of the current token.
void reportParserFailure(const SourceRange& range, const char* message);

/// The name that messages print for a token, given the generator's name for it.
const char* printedTokenName(const char* generatorName);

/// The number of index types pending in the array declarator being read.
int& arrayDepth();

/// Remembers the source location of the last complete transition.
void setPreviousSource(const char* name);

/// The source location of the last complete transition, for the shorthand transitions.
const char* previousSource();

} // namespace VELK

#endif
