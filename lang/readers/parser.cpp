/*
 * Entry points of the parser. parseModel and parseProperties refuse nested parses and keep a
 * ScannerInput alive while they call runModelParser or runPropertyParser. Those two pick the
 * keyword mask and start token from the syntax and model part and then call runParser. runParser
 * installs the builder in the shared parse state only while velk_parse runs. A TypeException from
 * the scanner becomes a builder error and the result -1.
 */
#include "lang/readers/parser.h"

#include "lang/readers/grammar.hpp"
#include "lang/readers/parse_state.h"
#include "lang/readers/parser_builder.h"
#include "lang/readers/scanner.h"
#include "lang/readers/source_position.h"
#include "lang/readers/syntax_mask.h"

#include "lang/core/type.h"

#include <stdexcept>

namespace VELK {

namespace {

// The start tokens of one model part, one for each syntax.
struct StartTokens
{
    int newSyntax;
    int oldSyntax;
};

// Indexed by ModelPart.
const StartTokens startTokens[] = {
    {T_NEW, T_OLD},
    {T_NEW_DECLARATION, T_OLD_DECLARATION},
    {T_NEW_LOCAL_DECL, T_OLD_LOCAL_DECL},
    {T_NEW_INST, T_OLD_INST},
    {T_NEW_SYSTEM, T_NEW_SYSTEM},
    {T_NEW_PARAMETERS, T_OLD_PARAMETERS},
    {T_NEW_INVARIANT, T_OLD_INVARIANT},
    {T_NEW_SELECT, T_NEW_SELECT},
    {T_NEW_GUARD, T_OLD_GUARD},
    {T_NEW_SYNC, T_NEW_SYNC},
    {T_NEW_ASSIGN, T_OLD_ASSIGN},
    {T_EXPRESSION, T_EXPRESSION},
    {T_EXPRESSION_LIST, T_EXPRESSION_LIST},
    {T_PROPERTY, T_PROPERTY},
    {T_XTA_PROCESS, T_XTA_PROCESS},
};

// Gives 0 for a part outside the table. Some parts share one token across both syntaxes:
// PART_SYSTEM gives T_NEW_SYSTEM either way.
int startTokenOf(ModelPart part, bool newSyntax)
{
    const int count = static_cast<int>(sizeof startTokens / sizeof startTokens[0]);
    if (part < 0 || part >= count) {
        return 0;
    }
    return newSyntax ? startTokens[part].newSyntax : startTokens[part].oldSyntax;
}

// Uninstalls the builder when the parse ends, however it ends.
class InstalledBuilder
{
public:
    explicit InstalledBuilder(ParserBuilder* builder) { parseState().builder = builder; }
    // The builder is cleared even when velk_parse or a callback throws, so the next entry still
    // passes ensureNoParseIsRunning.
    ~InstalledBuilder() { parseState().builder = nullptr; }
    InstalledBuilder(const InstalledBuilder&) = delete;
    InstalledBuilder& operator=(const InstalledBuilder&) = delete;
};

// The scanner and the parser keep one process-wide state: a parse started from inside
// another (from a builder callback) would overwrite it.
void ensureNoParseIsRunning()
{
    if (parseState().builder != nullptr) {
        throw std::logic_error("A parse is already running");
    }
}

// A failure of the scanner is the builder's error, not the end of the process.
int reportScannerFailure(ParserBuilder* builder, const TypeException& failure)
{
    // The message goes in as the argument of "%s", so a percent sign in the scanner's text is not
    // read as a format.
    builder->handleErrorf("%s", failure.what());
    return -1;
}

int runParser(ParserBuilder* builder, int syntax, ModelPart part, int startToken, const std::string& path)
{
    ParseState& state = parseState();
    state.syntax = syntax;
    state.startToken = startToken;
    // Cleared so that the range of a 2147483648 from an earlier parse cannot match a minus sign in
    // this text.
    state.intMinMagnitudeStart = state.intMinMagnitudeEnd = -1;
    InstalledBuilder installed(builder);
    // A query read against model A after model B restarted the counter would otherwise
    // record positions below A's: "Positions must be monotonically increasing".
    continuePositionsAfterModelOf(builder);
    newPath(builder, path);
    int result = 0;
    try {
        // Any nonzero result of the generated parser becomes -1.
        result = velk_parse() == 0 ? 0 : -1;
    } catch (const TypeException& failure) {
        result = reportScannerFailure(builder, failure);
    }
    // Only builders that offer ModelTextHooks are told that the text ended. This happens after
    // acceptance, after giving up and after a scanner failure, but not when another exception
    // leaves velk_parse.
    if (auto* hooks = dynamic_cast<ModelTextHooks*>(builder)) {
        hooks->textEnded(part);
    }
    return result;
}

// The ScannerInput lives inside the try. Its destructor therefore deletes the buffer before the
// failure is reported, and a TypeException raised while making the input is reported the same way.
template <typename Source>
int parseModel(Source source, ParserBuilder* builder, bool newSyntax, ModelPart part, const std::string& path)
{
    ensureNoParseIsRunning();
    try {
        ScannerInput input(source);
        return runModelParser(builder, newSyntax, part, path);
    } catch (const TypeException& failure) {
        return reportScannerFailure(builder, failure);
    }
}

// Query lists take the same path as parseModel, with the property parser.
template <typename Source>
int parseProperties(Source source, ParserBuilder* builder, bool newSyntax)
{
    ensureNoParseIsRunning();
    try {
        ScannerInput input(source);
        return runPropertyParser(builder, newSyntax);
    } catch (const TypeException& failure) {
        return reportScannerFailure(builder, failure);
    }
}

}  // namespace

int parseModelText(const char* text, ParserBuilder* builder, bool newSyntax)
{
    // A whole text model goes through parseModelFragment as part 0, so whole models and fragments
    // share one path.
    return parseModelFragment(text, builder, newSyntax, PART_MODEL, "");
}

int parseModelFile(FILE* stream, ParserBuilder* builder, bool newSyntax)
{
    return parseModel(stream, builder, newSyntax, PART_MODEL, "");
}

int parseModelFragment(const char* text, ParserBuilder* builder, bool newSyntax, ModelPart part,
                       const std::string& path)
{
    return parseModel(text, builder, newSyntax, part, path);
}

int runModelParser(ParserBuilder* builder, bool newSyntax, ModelPart part, const std::string& path)
{
    ensureNoParseIsRunning();
    // Only a whole model restarts the position counter. A fragment's positions follow those
    // already recorded.
    if (part == PART_MODEL) {
        resetPositions();
    }
    const int syntax = newSyntax ? SYNTAX_NEW_MODEL_TEXT : SYNTAX_OLD_MODEL_TEXT;
    return runParser(builder, syntax, part, startTokenOf(part, newSyntax), path);
}

int parsePropertyText(const char* text, ParserBuilder* builder, bool newSyntax)
{
    return parseProperties(text, builder, newSyntax);
}

int parsePropertyFile(FILE* stream, ParserBuilder* builder, bool newSyntax)
{
    return parseProperties(stream, builder, newSyntax);
}

int runPropertyParser(ParserBuilder* builder, bool newSyntax)
{
    ensureNoParseIsRunning();
    const int syntax = newSyntax ? SYNTAX_NEW_PROPERTY_TEXT : SYNTAX_OLD_PROPERTY_TEXT;
    // Queries always start from T_PROPERTY, whatever the syntax. Only the keyword mask depends on
    // newSyntax.
    return runParser(builder, syntax, PART_PROPERTY, T_PROPERTY, "");
}

}  // namespace VELK
