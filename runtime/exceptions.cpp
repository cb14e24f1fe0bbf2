// The exceptions of the runtime model and of its compilation.
#include "runtime/exceptions.h"

#include <boost/format.hpp>

// start and end are kept as given and returned as a pair by getPosition.
CompileError::CompileError(const std::string& message, int start, int end)
    : std::runtime_error(message), start(start), end(end)
{}

CannotEvaluateExpression::CannotEvaluateExpression(const std::string& message, int start, int end)
    : std::runtime_error(message), start(start), end(end)
{}

RuntimeError::RuntimeError(const std::string& message) : std::runtime_error(message) {}

InitialStateUndefinedException::InitialStateUndefinedException()
    : std::runtime_error("The initial state is undefined")
{}

Bug::Bug(const std::string& message) : std::logic_error(message) {}

// str() renders the bound arguments; boost raises too_few_args when placeholders remain unbound.
Bug::Bug(const boost::format& message) : std::logic_error(message.str()) {}
