// The exceptions of the runtime model and of its compilation.
#ifndef QUORVA_RUNTIME_EXCEPTIONS_H
#define QUORVA_RUNTIME_EXCEPTIONS_H

#include <stdexcept>
#include <string>
#include <utility>

#include <boost/format/format_fwd.hpp>

/// A fault of the model found while compiling it, at a source range (start, end).
class CompileError : public std::runtime_error
{
public:
    /// Keeps the message and the source range.
    CompileError(const std::string& message, int start, int end);
    /// The source range (start, end).
    std::pair<int, int> getPosition() const { return {start, end}; }

private:
    int start;
    int end;
};

/// A fault found while evaluating compiled code, at the source range of the failing code.
class CannotEvaluateExpression : public std::runtime_error
{
public:
    /// Keeps the message and the source range.
    CannotEvaluateExpression(const std::string& message, int start, int end);
    /// The source range (start, end).
    std::pair<int, int> getPosition() const { return {start, end}; }

private:
    int start;
    int end;
};

/// A limit of the runtime system was exceeded.
class RuntimeError : public std::runtime_error
{
public:
    /// Keeps the message.
    explicit RuntimeError(const std::string& message);
};

/// An initial location's invariant does not hold in the initial state.
class InitialStateUndefinedException : public std::runtime_error
{
public:
    /// Always "The initial state is undefined".
    InitialStateUndefinedException();
};

/// A state that correct code never reaches.
class Bug : public std::logic_error
{
public:
    /// Keeps the message.
    explicit Bug(const std::string& message);
    /// The formatted text ("%1%"-style placeholders already bound) becomes the message.
    explicit Bug(const boost::format& message);
};

#endif
