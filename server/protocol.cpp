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
    int c = in.get();
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = in.get()) {
        if (line.size() < limit) line.push_back(static_cast<char>(c));
    }
    return true;
}

bool readPayload(std::istream& in, std::string& text)
{
    text.clear();
    auto next = [&in](char& c) {
        int read;
        do {
            read = in.get();
        } while (read == '\r');
        if (read == EOF) return false;
        c = static_cast<char>(read);
        return true;
    };
    char window[3];
    for (char& c : window)
        if (!next(c)) return false;
    while (!(window[0] == '\n' && window[1] == '.' && window[2] == '\n')) {
        text.push_back(window[0]);
        window[0] = window[1];
        window[1] = window[2];
        if (!next(window[2])) return false;
    }
    text.push_back('\n');
    return true;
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

void writeDotStuffed(std::ostream& out, const std::string& text)
{
    for (char c : text) {
        if (c == '.') out << '.';
        out << c;
    }
    out << ".\n";
}

void writeErrorReply(std::ostream& out, const std::string& message)
{
    out << "error\n";
    for (char c : message) out << (c == '\n' ? ' ' : c);
    out << "\n.\n";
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
