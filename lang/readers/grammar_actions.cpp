#include "lang/readers/grammar_actions.h"

#include "lang/readers/parse_state.h"

#include <cstring>
#include <string>

namespace VELK {

namespace {

// The source location of the last complete transition.
ParserValue lastSource;

} // namespace

ParserBuilder* actionBuilder()
{
    return parseState().builder;
}

void setActionRange(int start, int end)
{
    actionBuilder()->setPosition(start, end);
}

void reportActionError(const TypeException& exception)
{
    actionBuilder()->handleErrorf("%s", exception.what());
}

void reportSyntaxError(const SourceRange& range, const char* unexpected,
                       const std::vector<const char*>& expected)
{
    std::string message = "syntax error";
    if (unexpected != nullptr) {
        message += ", unexpected ";
        message += unexpected;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += expected[i];
        }
    }
    actionBuilder()->setPosition(range.start, range.end);
    actionBuilder()->handleErrorf("%s", message.c_str());
}

void reportParserFailure(const SourceRange& range, const char* message)
{
    actionBuilder()->setPosition(range.start, range.end);
    actionBuilder()->handleErrorf("%s", message);
}

const char* printedTokenName(const char* generatorName)
{
    static const struct { const char* generator; const char* printed; } renamed[] = {
        {"end of file", "$end"},
        {"invalid token", "$undefined"},
        {"'\\''", "'''"},
    };
    for (const auto& entry : renamed) {
        if (std::strcmp(generatorName, entry.generator) == 0) {
            return entry.printed;
        }
    }
    return generatorName;
}

int& arrayDepth()
{
    static int depth = 0;
    return depth;
}

void setPreviousSource(const char* name)
{
    setName(lastSource, name);
}

const char* previousSource()
{
    return lastSource.name;
}

} // namespace VELK
