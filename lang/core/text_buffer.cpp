/*
 * Keeps the text NUL-terminated after every append. Each append first makes room for its
 * characters plus the terminator, growing through grow, then copies them in and rewrites the
 * terminator.
 */
#include "lang/core/text_buffer.h"

#include <cstring>

namespace VELK {
namespace {
const size_t initialCapacity = 16;
}

TextBuffer::TextBuffer() : text(new char[initialCapacity]), used(0), allocated(initialCapacity)
{
    text[0] = '\0';
}

void TextBuffer::append(const char* chars) { append(chars, std::strlen(chars)); }

void TextBuffer::append(const std::string& chars) { append(chars.data(), chars.size()); }

void TextBuffer::append(char c)
{
    // One byte for c and one for the terminator; at 15 of 16 used, this doubles the capacity to
    // 32.
    if (allocated - used < 2) {
        grow(allocated * 2);
    }
    text[used++] = c;
    text[used] = '\0';
}

void TextBuffer::append(const char* chars, size_t count)
{
    size_t capacity = allocated;
    // The <= keeps a byte for the terminator: with 5 of 16 used, 11 characters take the capacity
    // to 64.
    while (capacity - used <= count) {  // room for the characters and the terminator
        capacity *= 4;
    }
    if (capacity != allocated) {
        grow(capacity);
    }
    std::memcpy(text.get() + used, chars, count);
    used += count;
    text[used] = '\0';
}

void TextBuffer::grow(size_t newCapacity)
{
    std::unique_ptr<char[]> larger(new char[newCapacity]);
    std::memcpy(larger.get(), text.get(), used + 1);
    text = std::move(larger);
    allocated = newCapacity;
}
}
