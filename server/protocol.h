// Framing of the command protocol: bounded line reads, payloads, dot-stuffed texts, diagnostics.
#ifndef QUORVA_SERVER_PROTOCOL_H
#define QUORVA_SERVER_PROTOCOL_H

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace VELK {
struct error_t;
}

/// A malformed request or a refused command; the message is formatted printf-style.
class ProtocolError : public std::exception
{
public:
    explicit ProtocolError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

private:
    char message[256];
};

/// An error in a query text: a copy of its first 255 characters.
class InputError : public std::exception
{
public:
    explicit InputError(const std::string& text);
    const char* what() const noexcept override { return message; }

private:
    char message[256];
};

/// Longest command line; longer lines are cut and the rest discarded.
constexpr size_t maxCommandLine = 99;
/// Longest option or zone-constraint line.
constexpr size_t maxPayloadLine = 98;

/// Reads one line without its newline into line, keeping at most limit characters and
/// discarding the rest up to the newline. False when the input ended before any character.
/// The room for limit characters is made first: memory that runs out consumes nothing.
bool readBoundedLine(std::istream& in, std::string& line, size_t limit);

/// The same into the array line of at most limit characters, without allocating; length is the
/// number of characters kept.
bool readBoundedLine(std::istream& in, char* line, size_t limit, size_t& length);

/// Copies the text up to the terminating line "." into text (carriage returns dropped, the
/// newline before the terminator kept). False when the input ends first.
bool readPayload(std::istream& in, std::string& text);

/// Skips the input up to and including the next "." that is directly followed by a newline.
/// False when the input ends first.
bool skipToTerminator(std::istream& in);

/// Skips the input up to and including the next line that is exactly ".", without allocating.
/// False when the input ends first.
bool skipToTerminatingLine(std::istream& in);

/// Writes text with every "." doubled, then ".\n".
void writeDotStuffed(std::ostream& out, const std::string& text);

/// Writes the reply "error", the message as it is, a newline and ".". A line break inside the
/// message (a model's or client's text can hold one) is written as a blank, so that no line of
/// the message can end the reply early; other control characters but the tab are written as
/// escapes (\r, \xHH).
void writeErrorReply(std::ostream& out, const std::string& message);

/// Writes the error reply to an unknown command line: the line as received, every control
/// character (a carriage return, a NUL byte) and backslash escaped (\r, \t, \xHH, \\), then
/// ": Unknown command". Written whole, however many characters the escapes take.
void writeUnknownCommandReply(std::ostream& out, const std::string& line);

/// Writes the out-of-memory reply: "error", the notice of three lines and ".".
void writeOutOfMemoryReply(std::ostream& out);

/// Writes each diagnostic as label, path, "startLine startColumn endLine endColumn" and message.
void writeErrorList(std::ostream& out, const char* label, const std::vector<VELK::error_t>& list);

/// Answers what read answers, read taking a command's payload from the input. Whatever read
/// throws (a refusal, exhausted memory), skipRest first consumes what read left of the payload,
/// so that no part of it is ever read as commands. skipRest must neither throw nor allocate.
template <typename Read, typename SkipRest>
auto skippingPayloadOnFailure(Read read, SkipRest skipRest) -> decltype(read())
{
    try {
        return read();
    } catch (...) {
        skipRest();
        throw;
    }
}

/// Runs action. An exception that a client's model, query or options can cause becomes a
/// ProtocolError with its message, answered while the server goes on; protocol errors, exhausted
/// memory and internal faults (logic errors such as Bug) pass unchanged.
template <typename Action>
void answerClientFaults(Action action)
{
    try {
        action();
    } catch (const ProtocolError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& error) {
        throw ProtocolError("%s", error.what());
    }
}

/// The text of one reply, built whole before any of it is written. A string stream whose buffer
/// cannot grow does not throw: it sets its bad bit and drops the rest, so that the text would go
/// out cut. writeTo finds that out.
class ReplyText
{
public:
    ReplyText() : text(&buffer) {}
    ReplyText(const ReplyText&) = delete;
    ReplyText& operator=(const ReplyText&) = delete;

    /// The stream the reply is built in.
    std::ostream& stream() { return text; }
    /// Writes the text to out; std::bad_alloc, and nothing written, when a part of it did not fit
    /// in memory.
    void writeTo(std::ostream& out) const;

private:
    /// A string buffer whose text is written without being copied first.
    class Buffer : public std::stringbuf
    {
    public:
        Buffer() : std::stringbuf(std::ios_base::out) {}
        const char* begin() const { return pbase(); }
        std::streamsize size() const { return pptr() - pbase(); }
    };

    Buffer buffer;
    std::ostream text;
};

/// Runs write on a buffer that holds a command's whole reply and copies it to out once write
/// returns, so that a failure halfway leaves no part of the reply written. The client's faults
/// (a guard that divides by zero, a clock bound the zone library cannot hold) become an error
/// reply, as in answerClientFaults; a reply that did not fit in memory, std::bad_alloc.
template <typename Write>
void writeWholeReply(std::ostream& out, Write write)
{
    ReplyText reply;
    answerClientFaults([&] { write(reply.stream()); });
    reply.writeTo(out);
}

#endif
