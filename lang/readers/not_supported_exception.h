#ifndef QUORVA_LANG_READERS_NOT_SUPPORTED_EXCEPTION_H
#define QUORVA_LANG_READERS_NOT_SUPPORTED_EXCEPTION_H

#include <exception>
#include <string>

namespace VELK {

/// Thrown by a builder for an operation it does not implement; the readers never catch it.
class NotSupportedException : public std::exception
{
public:
    /// Makes the exception with the given message; text must not be null.
    explicit NotSupportedException(const char* text);
    /// The message given at construction.
    const char* what() const noexcept override;

private:
    std::string message;
};

}  // namespace VELK

#endif
