#ifndef QUORVA_LANG_READERS_PARSE_STATE_H
#define QUORVA_LANG_READERS_PARSE_STATE_H

#include <cstdint>
#include <string>

namespace VELK {

class ParserBuilder;

/// The process-wide state of the one parse that runs at a time: the builder that receives the
/// callbacks, the keyword mask, the pending start token and the source-position counters.
struct ParseState
{
    ParserBuilder* builder = nullptr;  ///< receives every callback of the current parse
    int syntax = 0;                    ///< SyntaxMask bits of the current parse
    int startToken = 0;                ///< returned by the scanner before any text; 0 when none
    uint32_t position = 0;             ///< global character counter, restarted for every model
    uint32_t offset = 0;               ///< character offset within the current text
    int line = 1;                      ///< line number within the current text
    std::string path;                  ///< name of the current text
    /// Source range of the last literal 2147483648 (which saturates at the largest int), so
    /// that "-2147483648" directly before it can still be read as the smallest int.
    int intMinMagnitudeStart = -1;
    int intMinMagnitudeEnd = -1;
};

/// The shared parse state.
ParseState& parseState();

}  // namespace VELK

#endif
