/*
 * Connects the grammar actions to the builder of the current parse state: it sets the source
 * range, reports syntax, parser and type errors as builder errors, and maps token names for
 * messages. It also keeps a file-wide stack of constructs that were begun on the builder and not
 * yet ended. When the parser drops a construct part-way, abandonConstruct makes the closing calls
 * the builder still expects, so that its stacks stay balanced. This state outlives a single parse
 * and is emptied only by clearConstructs.
 */
#include "lang/readers/grammar_actions.h"

#include "lang/readers/parse_state.h"
#include "lang/readers/parser.h"

#include <cstring>
#include <string>
#include <vector>

namespace VELK {

namespace {

// The source location of the last complete transition.
ParserValue lastSource;

// The constructs begun on the builder and not yet ended, innermost last.
std::vector<OpenConstruct> openConstructs;

// A builder call made for a construct the parser dropped: guarded like a grammar action.
template <typename Call>
void guarded(Call call)
{
    // Only TypeException is caught and reported at the current range, so a failing closing call
    // does not stop the constructs that are still to be closed.
    try {
        call(*actionBuilder());
    } catch (const TypeException& e) {
        reportActionError(e);
    }
}

}  // namespace

ParserBuilder* actionBuilder() { return parseState().builder; }

void setActionRange(int start, int end) { actionBuilder()->setPosition(start, end); }

void reportActionError(const TypeException& exception)
{
    // The text is passed as an argument to "%s", so any percent signs in it are printed and never
    // read as format directives.
    actionBuilder()->handleErrorf("%s", exception.what());
}

void reportSyntaxError(const SourceRange& range, const char* unexpected,
                       const std::vector<const char*>& expected)
{
    std::string message = "syntax error";
    // With no unexpected token the message is just "syntax error"; otherwise, for example, ")"
    // with expected ";" and "," gives "syntax error, unexpected ), expecting ; or ,".
    if (unexpected != nullptr) {
        message += ", unexpected ";
        message += unexpected;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += expected[i];
        }
    }
    // The range is set first because the builder records the error at its current range.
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
    static const struct
    {
        const char* generator;
        const char* printed;
    } renamed[] = {
        {"end of file", "$end"},
        {"invalid token", "$undefined"},
        {"'\\''", "'''"},
    };
    // Names not in the table are returned unchanged.
    for (const auto& entry : renamed) {
        if (std::strcmp(generatorName, entry.generator) == 0) {
            return entry.printed;
        }
    }
    return generatorName;
}

SourceRange textStart()
{
    // An empty range at the parse state's current position.
    const int start = static_cast<int>(parseState().position);
    return SourceRange{start, start};
}

int beginConstruct(Construct kind, const char* first, const char* second, int number)
{
    OpenConstruct open{kind, {}, {}, number};
    setName(open.first, first);
    setName(open.second, second);
    openConstructs.push_back(open);
    // The handle is the construct's index, which endConstruct and abandonConstruct use later.
    return static_cast<int>(openConstructs.size()) - 1;
}

OpenConstruct endConstruct(int handle)
{
    const OpenConstruct open = openConstructs.at(static_cast<size_t>(handle));
    // Truncating to the handle also drops every construct opened after it. For example, with
    // handles 0, 1 and 2 open, ending 1 leaves only 0.
    openConstructs.resize(static_cast<size_t>(handle));
    return open;
}

void abandonConstruct(int handle, const SourceRange& range)
{
    // A handle that is already ended, or was never valid, is ignored.
    if (handle < 0 || static_cast<size_t>(handle) >= openConstructs.size()) {
        return;
    }
    const OpenConstruct open = endConstruct(handle);
    setActionRange(range.start, range.end);
    const char* first = open.first.name;
    const char* second = open.second.name;
    switch (open.kind) {
    case Construct::FUNCTION:
        // Judging the lost body would add "Return statement expected" to the syntax error.
        if (auto* hooks = dynamic_cast<ModelTextHooks*>(actionBuilder())) {
            hooks->functionCutShort();
        }
        // The builder still gets its closing call, so the function's scope and state are ended.
        guarded([](ParserBuilder& b) { b.declFuncEnd(); });
        break;
    case Construct::BLOCK:
        guarded([](ParserBuilder& b) { b.blockEnd(); });
        break;
    case Construct::ITERATION:
        guarded([first](ParserBuilder& b) { b.iterationEnd(first); });
        break;
    case Construct::PROCESS:
        guarded([](ParserBuilder& b) { b.procEnd(); });
        break;
    case Construct::EDGE:
        guarded([first, second](ParserBuilder& b) { b.procEdgeEnd(first, second); });
        break;
    case Construct::INSTANTIATION:
        guarded(
            [&open, first, second](ParserBuilder& b) { b.instantiationEnd(first, open.number, second, -1); });
        break;
    case Construct::FORALL:
        // A false body is pushed first, so the end call finds an expression to wrap and pops the
        // quantifier's scope. Each call is guarded on its own, so the end call still runs if
        // pushing the body fails.
        guarded([](ParserBuilder& b) { b.exprFalse(); });
        guarded([first](ParserBuilder& b) { b.exprForAllEnd(first); });
        break;
    case Construct::EXISTS:
        guarded([](ParserBuilder& b) { b.exprFalse(); });
        guarded([first](ParserBuilder& b) { b.exprExistsEnd(first); });
        break;
    case Construct::STATE_QUERY:
        guarded([](ParserBuilder& b) { b.exprFalse(); });
        guarded([](ParserBuilder& b) { b.ssQueryEnd(); });
        break;
    }
}

void clearConstructs() { openConstructs.clear(); }

void setPreviousSource(const char* name) { setName(lastSource, name); }

const char* previousSource() { return lastSource.name; }

bool isIntMinMagnitude(const SourceRange& range)
{
    const ParseState& state = parseState();
    // Only a range that matches the one recorded in the parse state exactly counts.
    return range.start == state.intMinMagnitudeStart && range.end == state.intMinMagnitudeEnd;
}

}  // namespace VELK
