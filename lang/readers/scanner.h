#ifndef QUORVA_LANG_READERS_SCANNER_H
#define QUORVA_LANG_READERS_SCANNER_H

#include <cstdio>

struct yy_buffer_state;

/// The next token of the current input for the parser: its code, with its value and range in
/// the parser's lookahead variables. 0 at the end of the input.
int velk_lex();

namespace VELK {

/// Raises a failure of the generated scanner as a TypeException with the message.
[[noreturn]] void scannerFailure(const char* message);

/// The scanner's current input for the time of one parse: made current by the constructor,
/// deleted by the destructor. The scanner starts in its normal state.
class ScannerInput
{
public:
    /// Reads a private copy of the zero-terminated text; text must not be null.
    explicit ScannerInput(const char* text);
    /// Reads the open stream through a 16384-byte buffer; the stream stays open.
    explicit ScannerInput(FILE* stream);
    /// Deletes the input.
    ~ScannerInput();

    ScannerInput(const ScannerInput&) = delete;
    ScannerInput& operator=(const ScannerInput&) = delete;

private:
    yy_buffer_state* buffer;
};

}  // namespace VELK

#endif
