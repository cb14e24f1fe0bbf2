// quorva-check on faulty input: a model the reader refuses and option combinations the model
// checker cannot serve end with the error on standard error and exit status 1, never a crash.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct ToolRun
{
    int status = -1;     ///< the exit status; 128 + N when ended by signal N
    std::string output;  ///< standard output and standard error together
};

/// Runs quorva-check with the arguments (each quoted by the caller where needed).
ToolRun runCheck(const std::string& arguments)
{
    ToolRun run;
    const std::string command = std::string(QUORVA_CHECK_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
    return run;
}

std::string modelPath(const std::string& name) { return std::string(QUORVA_SERVER_MODELS) + "/" + name; }

/// counter.xml with an element the format does not define, written to a temporary file.
std::string modelWithUnknownElement()
{
    std::ifstream in(modelPath("counter.xml"));
    std::ostringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    xml.insert(xml.find("<init ref=\"w0\"/>"), "<branchpoint id=\"b0\"/>\n");
    const std::string path = ::testing::TempDir() + "quorva-check-branchpoint-" + std::to_string(getpid()) + ".xml";
    std::ofstream(path) << xml;
    return path;
}

struct ToolCase
{
    const char* name;
    bool unknownElement;  ///< counter.xml with an unknown element instead of counter.xml
    const char* options;
    int status;
    const char* output;  ///< a text the output must contain
};

void PrintTo(const ToolCase& row, std::ostream* out) { *out << row.name; }

class CheckTool : public ::testing::TestWithParam<ToolCase>
{};

TEST_P(CheckTool, AnswersOrExitsWithTheError)
{
    const ToolCase& row = GetParam();
    const std::string model = row.unknownElement ? modelWithUnknownElement() : modelPath("counter.xml");
    const ToolRun run = runCheck("'" + model + "' 'E<> W.Done' " + row.options);
    if (row.unknownElement) std::remove(model.c_str());
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_FALSE(run.output.empty());
    EXPECT_NE(run.output.find(row.output), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Tool, CheckTool,
    ::testing::Values(
        ToolCase{"ShortestTrace", false, "--trace 2 --criterion 3", 0, "verdict T"},
        ToolCase{"OptimalTraceWithoutCriterion", false, "--trace 2", 1,
                 "Cannot find an optimal trace without an optimality criterion."},
        // The reader's message is not fixed here: any error, but no crash.
        ToolCase{"UnknownElement", true, "", 1, ""}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

}  // namespace
