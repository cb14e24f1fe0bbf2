#ifndef QUORVA_LANG_READERS_SOURCE_POSITION_H
#define QUORVA_LANG_READERS_SOURCE_POSITION_H

#include <cstdint>
#include <string>

namespace VELK {

class ParserBuilder;

/// Restarts the global character counter at 0; called when a new model is read, whose
/// position table starts empty, so that the counter never grows without bound.
void resetPositions();

/// Moves the global character counter past position (it never moves back), so that a text
/// parsed against a model read earlier is placed after every position that model recorded,
/// even when another model restarted the counter since.
void continuePositionsAfter(uint32_t position);

/// continuePositionsAfter the last position of the builder's model, when the builder offers
/// ModelTextHooks.
void continuePositionsAfterModelOf(ParserBuilder* builder);

/// Starts a new text: line 1, offset 0, the global position advanced by one, the given path;
/// reports that start to the builder with addPosition.
void newPath(ParserBuilder* builder, const std::string& path);

/// Advances the line by n and reports the start of the new line to the builder.
void newLine(ParserBuilder* builder, int n);

/// Reports the range of the next n characters to the builder with setPosition, advances the
/// position and the offset past them, and answers the old position.
int stepPosition(ParserBuilder* builder, int n);

}  // namespace VELK

#endif
