// Framing of the command protocol: bounded line reads, payloads, dot-stuffed texts, diagnostics.
#include "server/protocol.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "lang/core/position.h"

ProtocolError::ProtocolError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
}

InputError::InputError(const std::string& text)
{
    const size_t length = std::min(text.size(), sizeof message - 1);
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
}

bool readBoundedLine(std::istream& in, std::string& line, size_t limit)
{
    line.clear();
    line.reserve(limit);
    int c = in.get();
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = in.get()) {
        if (line.size() < limit) line.push_back(static_cast<char>(c));
    }
    return true;
}

bool readBoundedLine(std::istream& in, char* line, size_t limit, size_t& length)
{
    length = 0;
    int c = in.get();
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = in.get()) {
        if (length < limit) line[length++] = static_cast<char>(c);
    }
    return true;
}

namespace {
// The last three characters of a payload read so far, carriage returns dropped: the payload ends
// when they are "\n.\n".
class TerminatorWindow
{
public:
    explicit TerminatorWindow(std::istream& in) : in(in) {}

    /// Reads the first three characters; false when the input ends first.
    bool fill() { return next(window[0]) && next(window[1]) && next(window[2]); }
    bool atTerminator() const { return window[0] == '\n' && window[1] == '.' && window[2] == '\n'; }
    /// The character that leaves the window on the next advance.
    char front() const { return window[0]; }
    /// Shifts the window by one character; false when the input ends.
    bool advance()
    {
        window[0] = window[1];
        window[1] = window[2];
        return next(window[2]);
    }

private:
    bool next(char& c)
    {
        int read;
        do {
            read = in.get();
        } while (read == '\r');
        if (read == EOF) return false;
        c = static_cast<char>(read);
        return true;
    }

    std::istream& in;
    char window[3] = {0, 0, 0};
};
}  // namespace

bool readPayload(std::istream& in, std::string& text)
{
    text.clear();
    TerminatorWindow window(in);
    if (!window.fill()) return false;
    return skippingPayloadOnFailure(
        [&] {
            while (!window.atTerminator()) {
                text.push_back(window.front());
                if (!window.advance()) return false;
            }
            text.push_back('\n');
            return true;
        },
        [&] {
            // Out of memory in a long payload. The text read so far goes first, so that the
            // reply is written with that memory back.
            std::string().swap(text);
            while (!window.atTerminator() && window.advance()) {}
        });
}

bool skipToTerminator(std::istream& in)
{
    int previous = 0;
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '\r') continue;
        if (previous == '.' && c == '\n') return true;
        previous = c;
    }
    return false;
}

bool skipToTerminatingLine(std::istream& in)
{
    char head[2];
    size_t length;
    while (readBoundedLine(in, head, sizeof head, length)) {
        if (length == 1 && head[0] == '.') return true;
    }
    return false;
}

void ReplyText::writeTo(std::ostream& out) const
{
    // A string stream fails only when its buffer cannot grow.
    if (text.fail()) throw std::bad_alloc();
    out.write(buffer.begin(), buffer.size());
}

void writeDotStuffed(std::ostream& out, const std::string& text)
{
    for (char c : text) {
        if (c == '.') out << '.';
        out << c;
    }
    out << ".\n";
}

namespace {
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// Writes c as a backslash escape: \r, \t, \\ or \xHH.
void writeEscape(std::ostream& out, char c)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r') {
        out << "\\r";
    } else if (c == '\t') {
        out << "\\t";
    } else if (c == '\\') {
        out << "\\\\";
    } else {
        out << "\\x" << digits[code >> 4] << digits[code & 15];
    }
}

// Writes text for an error message. A client's own text (exact) has every control character and
// backslash escaped; any other message keeps its tabs and backslashes and has its line breaks
// written as blanks.
void writeMessageText(std::ostream& out, const std::string& text, bool exact)
{
    for (char c : text) {
        if (c == '\n' && !exact) {
            out << ' ';
        } else if (exact ? isControl(c) || c == '\\' : isControl(c) && c != '\t') {
            writeEscape(out, c);
        } else {
            out << c;
        }
    }
}
}  // namespace

void writeErrorReply(std::ostream& out, const std::string& message)
{
    out << "error\n";
    writeMessageText(out, message, false);
    out << "\n.\n";
}

void writeUnknownCommandReply(std::ostream& out, const std::string& line)
{
    out << "error\n";
    writeMessageText(out, line, true);
    out << ": Unknown command\n.\n";
}

void writeOutOfMemoryReply(std::ostream& out)
{
    out << "error\nOut of memory. See \nhttps://quorva.example/out-of-memory\nfor more information.\n.\n";
}

namespace {
void writeLineColumn(std::ostream& out, const VELK::position_t& record, int32_t offset)
{
    out << static_cast<unsigned>(record.line) << ' '
        << static_cast<unsigned>(offset - static_cast<int32_t>(record.position) + 1);
}
}  // namespace

void writeErrorList(std::ostream& out, const char* label, const std::vector<VELK::error_t>& list)
{
    for (const VELK::error_t& error : list) {
        out << label << "\n";
        writeDotStuffed(out, error.startLine.path);
        writeLineColumn(out, error.startLine, error.start);
        out << ' ';
        writeLineColumn(out, error.endLine, error.end);
        out << "\n";
        writeDotStuffed(out, error.message);
    }
}
