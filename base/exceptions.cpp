/*
 * Exception types that carry a fixed-size message buffer filled by the constructors, either
 * printf-style or copied verbatim. SuccessorException additionally holds two shared strings, so
 * copying it while it is in flight only copies pointers.
 */
#include "base/exceptions.h"

#include <cstdio>
#include <cstring>

QuorvaException::QuorvaException() noexcept { message[0] = '\0'; }

const char* QuorvaException::what() const noexcept { return message; }

void QuorvaException::formatMessage(const char* format, va_list arguments) noexcept
{
    // vsnprintf cuts the text to 255 characters and terminates it. A negative result (an encoding
    // error) leaves the message empty instead of partial.
    if (format == nullptr || std::vsnprintf(message, sizeof(message), format, arguments) < 0) {
        message[0] = '\0';
    }
}

void QuorvaException::copyMessage(const char* text) noexcept
{
    if (text == nullptr) {
        message[0] = '\0';
        return;
    }
    // strnlen stops at 255, so message[length] always lies inside the 256-byte buffer.
    size_t length = strnlen(text, maxMessageLength);
    std::memcpy(message, text, length);
    message[length] = '\0';
}

RuntimeException::RuntimeException(const char* format, ...) noexcept
{
    // The va_list is consumed exactly once by formatMessage and released before the constructor
    // returns.
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

SystemException::SystemException(const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

InvalidOptionsException::InvalidOptionsException(const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

// The string copies are made in the initialiser list, so std::bad_alloc escapes before any message
// is stored.
SuccessorException::SuccessorException(const char* first, const char* second, const char* message)
    : first(std::make_shared<const std::string>(first != nullptr ? first : "")),
      second(std::make_shared<const std::string>(second != nullptr ? second : ""))
{
    copyMessage(message);
}
