#ifndef QUORVA_LANG_READERS_GRAMMAR_ACTIONS_H
#define QUORVA_LANG_READERS_GRAMMAR_ACTIONS_H

// Helpers of the generated parser: access to the installed builder, the guarded reporting of
// builder exceptions and syntax errors, the constructs begun on the builder and not yet ended,
// and the little state the grammar keeps between rules.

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

/// True when the range is exactly that of the literal 2147483648, which only negated is an int.
bool isIntMinMagnitude(const SourceRange& range);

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

/// The empty range at the start of the current text: the range of the start token, and so of
/// whatever the parser reports before it has read any text.
SourceRange textStart();

/// The constructs that a grammar action begins on the builder and that must be ended there
/// even when a syntax error makes the parser drop them.
enum class Construct
{
    FUNCTION,
    BLOCK,
    ITERATION,
    PROCESS,
    EDGE,
    INSTANTIATION,
    FORALL,
    EXISTS,
    STATE_QUERY
};

/// One construct begun on the builder and not yet ended, with what its end takes.
struct OpenConstruct
{
    Construct kind;
    ParserValue first;   ///< loop or quantifier variable, edge source, instance name
    ParserValue second;  ///< edge target, instantiated template
    int number;          ///< number of the instance's own parameters
};

/// Records that the construct has just been begun on the builder; answers its handle, which
/// the grammar keeps as the value of the construct's head.
int beginConstruct(Construct kind, const char* first = "", const char* second = "", int number = 0);

/// Forgets the construct of the handle, whose end the grammar reports now, and answers it.
/// Constructs end innermost first.
OpenConstruct endConstruct(int handle);

/// The parser has dropped the head of the construct of the handle while recovering from a
/// syntax error or giving up: ends the construct on the builder at the range, so that the
/// builder's blocks, scopes and current function, template and edge stay in step with the
/// parse. Where the end takes an operand that the lost text never gave, false stands in for
/// it; an instantiation is ended with the argument count -1 (its arguments were lost).
void abandonConstruct(int handle, const SourceRange& range);

/// Forgets every construct; a new parse begins with none.
void clearConstructs();

/// Remembers the source location of the last complete transition.
void setPreviousSource(const char* name);

/// The source location of the last complete transition, for the shorthand transitions.
const char* previousSource();

}  // namespace VELK

#endif
