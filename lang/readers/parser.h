#ifndef QUORVA_LANG_READERS_PARSER_H
#define QUORVA_LANG_READERS_PARSER_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace VELK {

class ParserBuilder;

/// The part of a model that a fragment parse reads; it selects the parser's start token.
enum ModelPart
{
    PART_MODEL = 0,
    PART_DECLARATIONS = 1,
    PART_LOCAL_DECLARATIONS = 2,
    PART_INSTANTIATIONS = 3,
    PART_SYSTEM = 4,
    PART_PARAMETERS = 5,
    PART_INVARIANT = 6,
    PART_SELECT = 7,
    PART_GUARD = 8,
    PART_SYNC = 9,
    PART_ASSIGN = 10,
    PART_EXPRESSION = 11,
    PART_EXPRESSION_LIST = 12,
    PART_PROPERTY = 13,
    PART_PROCESS = 14
};

/// Offered, besides the callbacks, by a builder that fills a model (every statement builder
/// does). The parse entries place each text after the positions that model holds already, so
/// that a text parsed against a model read earlier never records a position below them even
/// when another model restarted the counter since; they tell the builder where each text ends,
/// so that what a text cut short by a syntax error left pending goes with it; and the parser
/// tells it when a function it ends had the rest of its body cut short.
class ModelTextHooks
{
public:
    virtual ~ModelTextHooks() = default;
    /// The last position the model has recorded; 0 when it has none.
    virtual uint32_t lastModelPosition() const = 0;
    /// A text of the part has been parsed into the builder, completely or not.
    virtual void textEnded(ModelPart part) = 0;
    /// The function being built lost the rest of its body to a syntax error; the declFuncEnd
    /// that follows ends it without judging the body.
    virtual void functionCutShort() = 0;
};

// The entries below return 0 when the parser accepted its input and -1 when it gave up after
// a syntax error or ran out of stack; errors inside the text are reported to the builder and
// do not change the result. A failure of the scanner is reported to the builder as an error
// and gives -1. Exceptions of the builder other than TypeException reach the caller. Only one
// parse runs at a time: starting one from inside a builder callback throws std::logic_error.
// A builder that offers ModelTextHooks has every text placed after its model's positions.
// Text, stream and builder must not be null.

/// Parses a whole model given as a zero-terminated text (part 0, empty path).
int parseModelText(const char* text, ParserBuilder* builder, bool newSyntax);

/// Parses a whole model read from an open stream (part 0, empty path); the stream stays open.
int parseModelFile(FILE* stream, ParserBuilder* builder, bool newSyntax);

/// Parses a private copy of the text as the given part of a model, with path naming the text
/// in the positions it records. A whole model (part 0) restarts the position counter.
int parseModelFragment(const char* text, ParserBuilder* builder, bool newSyntax, ModelPart part,
                       const std::string& path);

/// Parses the scanner's current input as the given part of a model.
int runModelParser(ParserBuilder* builder, bool newSyntax, ModelPart part, const std::string& path);

/// Parses a list of queries, one per line, given as a zero-terminated text.
int parsePropertyText(const char* text, ParserBuilder* builder, bool newSyntax);

/// Parses a list of queries read from an open stream; the stream stays open.
int parsePropertyFile(FILE* stream, ParserBuilder* builder, bool newSyntax);

/// Parses the scanner's current input as a list of queries.
int runPropertyParser(ParserBuilder* builder, bool newSyntax);

}  // namespace VELK

#endif
