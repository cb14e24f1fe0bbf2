// Runs the real quorva-check binary for the end-to-end tests and collects what it writes.
#ifndef QUORVA_TESTS_E2E_CHECK_TOOL_RUN_H
#define QUORVA_TESTS_E2E_CHECK_TOOL_RUN_H

#include <string>

namespace e2e {

struct ToolRun
{
    int status = -1;     ///< the exit status; 128 + N when ended by signal N
    std::string output;  ///< standard output and standard error together
};

/// Runs quorva-check with the arguments (each quoted by the caller where needed), after the
/// shell commands of setup.
ToolRun runCheck(const std::string& arguments, const std::string& setup = "");

}  // namespace e2e

#endif
