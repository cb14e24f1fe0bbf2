// Runs the real quorva-check binary for the end-to-end tests and collects what it writes.
#include "check_tool_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace e2e {

ToolRun runCheck(const std::string& arguments, const std::string& setup)
{
    ToolRun run;
    const std::string command = setup + std::string(QUORVA_CHECK_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
    return run;
}

}  // namespace e2e
