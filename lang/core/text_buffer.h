#ifndef QUORVA_LANG_CORE_TEXT_BUFFER_H
#define QUORVA_LANG_CORE_TEXT_BUFFER_H

#include <cstddef>
#include <memory>
#include <string>

namespace VELK {
/// A growable, always NUL-terminated character buffer for building texts. It starts with
/// capacity 16; appending a string that does not fit quadruples the capacity (as often as
/// needed), appending a character with fewer than two bytes free doubles it.
class TextBuffer
{
public:
    /// An empty buffer of capacity 16.
    TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    /// Appends the NUL-terminated text.
    void append(const char* text);
    /// Appends the text.
    void append(const std::string& text);
    /// Appends one character.
    void append(char c);

    /// The text so far, NUL-terminated.
    const char* c_str() const { return text.get(); }
    /// The number of characters so far.
    size_t length() const { return used; }
    /// The capacity in bytes, terminator included.
    size_t capacity() const { return allocated; }
    /// A copy of the text so far.
    std::string str() const { return std::string(text.get(), used); }

private:
    std::unique_ptr<char[]> text;
    size_t used;
    size_t allocated;

    void append(const char* chars, size_t count);
    void grow(size_t newCapacity);
};
}

#endif
