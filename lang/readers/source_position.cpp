/*
 * Tracks where the parser is in its text, in the one parse state that parseState() answers, and
 * reports it to a ParserBuilder. newPath and newLine record the start of a text or a line with
 * addPosition, and stepPosition gives each scanned piece its range with setPosition.
 * resetPositions and continuePositionsAfterModelOf move the global counter between models.
 */
#include "lang/readers/source_position.h"

#include "lang/readers/parse_state.h"
#include "lang/readers/parser.h"
#include "lang/readers/parser_builder.h"

namespace VELK {

namespace {

// The builder interface takes signed positions; the counter is unsigned so that it wraps
// instead of overflowing, and it restarts with every model so that it stays small.
void reportPosition(ParserBuilder* builder, const ParseState& state)
{
    builder->addPosition(static_cast<int>(state.position), static_cast<int>(state.offset), state.line,
                         state.path);
}

}  // namespace

void resetPositions() { parseState().position = 0; }

void continuePositionsAfter(uint32_t position)
{
    ParseState& state = parseState();
    // Only a larger position is taken, so the counter never moves back.
    if (state.position < position) {
        state.position = position;
    }
}

void continuePositionsAfterModelOf(ParserBuilder* builder)
{
    const auto* hooks = dynamic_cast<const ModelTextHooks*>(builder);
    if (hooks != nullptr) {
        continuePositionsAfter(hooks->lastModelPosition());
    }
}

void newPath(ParserBuilder* builder, const std::string& path)
{
    ParseState& state = parseState();
    state.line = 1;
    state.offset = 0;
    state.position += 1;
    state.path = path;
    reportPosition(builder, state);
}

void newLine(ParserBuilder* builder, int n)
{
    ParseState& state = parseState();
    state.line += n;
    reportPosition(builder, state);
}

int stepPosition(ParserBuilder* builder, int n)
{
    ParseState& state = parseState();
    const uint32_t old = state.position;
    // The reported range is [old, old + n): at position 40 with n = 5 it reports (40, 45), answers
    // 40 and leaves the counter at 45.
    builder->setPosition(static_cast<int>(old), static_cast<int>(old + static_cast<uint32_t>(n)));
    state.offset += static_cast<uint32_t>(n);
    state.position += static_cast<uint32_t>(n);
    return static_cast<int>(old);
}

}  // namespace VELK
