#ifndef QUORVA_BASE_EXCEPTIONS_H
#define QUORVA_BASE_EXCEPTIONS_H

#include <cstdarg>
#include <exception>
#include <memory>
#include <string>

#if defined(__GNUC__)
#define QUORVA_PRINTF_FORMAT(formatIndex, firstArgument)                                                     \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define QUORVA_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

/// Base of the program's own exceptions: one message of at most 255 characters.
class QuorvaException : public std::exception
{
public:
    /// Longest message kept; longer texts are cut to this many characters.
    static constexpr size_t maxMessageLength = 255;

    /// The message.
    const char* what() const noexcept override;

protected:
    /// Starts with an empty message; derived constructors fill it.
    QuorvaException() noexcept;

    /// Formats printf-style into the message, cutting it to maxMessageLength characters.
    void formatMessage(const char* format, va_list arguments) noexcept;

    /// Copies text into the message as it stands (no format conversions), cut likewise.
    void copyMessage(const char* text) noexcept;

private:
    char message[maxMessageLength + 1];
};

/// An error found while a model runs.
class RuntimeException : public QuorvaException
{
public:
    /// Formats the message printf-style from format and the arguments.
    explicit RuntimeException(const char* format, ...) noexcept QUORVA_PRINTF_FORMAT(2, 3);

protected:
    /// For derived classes that fill the message themselves.
    RuntimeException() noexcept = default;
};

/// An option combination the model checker cannot serve.
class SystemException : public QuorvaException
{
public:
    /// Formats the message printf-style from format and the arguments.
    explicit SystemException(const char* format, ...) noexcept QUORVA_PRINTF_FORMAT(2, 3);
};

/// An invalid option; same contract as SystemException.
class InvalidOptionsException : public QuorvaException
{
public:
    /// Formats the message printf-style from format and the arguments.
    explicit InvalidOptionsException(const char* format, ...) noexcept QUORVA_PRINTF_FORMAT(2, 3);
};

/// A failure while successors are computed, with two identifying texts besides the message.
class SuccessorException : public RuntimeException
{
public:
    /// Keeps copies of first and second (null reads as the empty text) and takes message as
    /// plain text, never as a format. Throws std::bad_alloc when the copies cannot be made.
    SuccessorException(const char* first, const char* second, const char* message);

    /// The first identifying text (the printed state).
    const char* getFirst() const noexcept { return first->c_str(); }

    /// The second identifying text (the channel name).
    const char* getSecond() const noexcept { return second->c_str(); }

private:
    /// Shared so that copying the exception while it travels cannot throw.
    std::shared_ptr<const std::string> first;
    std::shared_ptr<const std::string> second;
};

#endif
