// Shared pieces of the model-language fuzz targets: input decoding, the escape guard and the
// checks of the diagnostics that the server would write.
#ifndef QUORVA_TESTS_FUZZ_FUZZ_SUPPORT_H
#define QUORVA_TESTS_FUZZ_FUZZ_SUPPORT_H

#include "lang/core/system.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace fuzz {

/// A fuzz input: the first byte selects the options of the run, the rest is the text, cut at
/// its first zero byte as every entry reading a zero-terminated text would cut it.
class Input
{
public:
    Input(const uint8_t* data, size_t size);

    /// False for the empty input, which carries no selector.
    bool valid() const { return hasSelector; }
    /// The old syntax when the selector's lowest bit is set, else the new one.
    bool newSyntax() const { return (selector & 1) == 0; }
    /// The selector without its syntax bit, for targets that choose among several entries.
    unsigned mode() const { return selector >> 1; }
    const char* text() const { return body.c_str(); }

private:
    bool hasSelector;
    uint8_t selector;
    std::string body;
};

/// Ends the process with a message naming the entry and the exception that left it.
[[noreturn]] void reportEscape(const char* entry, const std::exception* escaped);

/// Runs work; an exception that leaves it ends the process, unless allowed says the entry may
/// throw that one (allowed may be null).
template <typename Work>
void guardEntry(const char* entry, Work&& work, bool (*allowed)(const std::exception&) = nullptr)
{
    try {
        work();
    } catch (const std::exception& escaped) {
        if (allowed == nullptr || !allowed(escaped)) {
            reportEscape(entry, &escaped);
        }
    } catch (...) {
        reportEscape(entry, nullptr);
    }
}

/// Renders every error and warning of the system as the server would and ends the process when
/// one of them cannot be written: a line before 1 or a position before the start of its line
/// (a negative column).
void checkDiagnostics(const VELK::TimedAutomataSystem& system);

/// A small valid model for expressions and queries to refer to: integers, an array, clocks,
/// channels and two processes P0 and P1 of a template P with locations Idle and Busy; its
/// new-syntax form adds a record, a scalar set, a meta variable and a function.
const char* fixedModel(bool newSyntax);

/// Reads fixedModel into the new system; ends the process when that model has errors.
void loadFixedModel(VELK::TimedAutomataSystem& system, bool newSyntax);

/// Reads a small XML model with errors into a system of its own and drops it, as the server
/// does with an upload it rejects while an earlier model stays in force; a text parsed against
/// that earlier model must not suffer from it.
void rejectUpload(bool newSyntax);

}  // namespace fuzz

#endif
