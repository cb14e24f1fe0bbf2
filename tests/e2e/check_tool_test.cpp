// quorva-check on faulty input: a model the reader or the compiler refuses, options the tool or
// the model checker cannot serve and query files beyond the limit end with the error on standard
// error and exit status 1, never a crash.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "check_tool_run.h"

namespace {

using e2e::runCheck;
using e2e::ToolRun;

std::string modelPath(const std::string& name) { return std::string(QUORVA_SERVER_MODELS) + "/" + name; }

/// counter.xml with the first occurrence of from replaced by to, written to a temporary file.
std::string counterVariant(const std::string& from, const std::string& to)
{
    std::ifstream in(modelPath("counter.xml"));
    std::ostringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    xml.replace(xml.find(from), from.size(), to);
    const std::string path = ::testing::TempDir() + "quorva-check-variant-" + std::to_string(getpid()) + ".xml";
    std::ofstream(path) << xml;
    return path;
}

/// Where a case's model comes from.
enum class Model
{
    Counter,         ///< counter.xml as it is
    UnknownElement,  ///< counter.xml with an element the format does not define
    CompileError,    ///< counter.xml with an initial value outside its variable's range
};

std::string modelFile(Model model)
{
    switch (model) {
    case Model::UnknownElement:
        return counterVariant("<init ref=\"w0\"/>", "<branchpoint id=\"b0\"/>\n<init ref=\"w0\"/>");
    case Model::CompileError:
        return counterVariant("int[0,3] rounds;", "int[0,3] rounds = 9;");
    default:
        return modelPath("counter.xml");
    }
}

struct ToolCase
{
    const char* name;
    Model model;
    const char* query;  ///< the query argument, quoted for the shell
    const char* options;
    int status;
    const char* output;  ///< a text the output must contain
};

void PrintTo(const ToolCase& row, std::ostream* out) { *out << row.name; }

class CheckTool : public ::testing::TestWithParam<ToolCase>
{};

/// Limits the tool's address space, so that a tool that reads without a bound fails in place of
/// the machine; the sanitizers reserve more address space than any such limit allows.
std::string memoryLimit()
{
#ifdef QUORVA_SANITIZE
    return "";
#else
    return "ulimit -v 2000000; ";
#endif
}

TEST_P(CheckTool, AnswersOrExitsWithTheError)
{
    const ToolCase& row = GetParam();
    const std::string model = modelFile(row.model);
    const ToolRun run = runCheck("'" + model + "' " + row.query + " " + row.options, memoryLimit());
    if (row.model != Model::Counter) std::remove(model.c_str());
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_FALSE(run.output.empty());
    EXPECT_NE(run.output.find(row.output), std::string::npos) << run.output;
}

const char* const reachDone = "'E<> W.Done'";
const char* const criterionRefused = "--criterion takes 0, 1 or 3";

INSTANTIATE_TEST_SUITE_P(
    Tool, CheckTool,
    ::testing::Values(
        ToolCase{"ShortestTrace", Model::Counter, reachDone, "--trace 2 --criterion 3", 0, "verdict T"},
        ToolCase{"FastestTraceByCheapestSuccessor", Model::Counter, reachDone, "--order 4 --trace 2 --criterion 1",
                 0, "verdict T"},
        // Refused as the help says (see CheckToolHelp); the help listed criterion 0 for them.
        ToolCase{"OptimalTraceWithoutCriterion", Model::Counter, reachDone, "--trace 2", 1,
                 "quorva-check: --trace 2 with --order 0 takes --criterion 1 or 3, not 0\nusage:"},
        ToolCase{"CostOrderWithoutCriterion", Model::Counter, reachDone, "--order 3", 1,
                 "quorva-check: --trace 0 with --order 3 takes --criterion 1 or 3, not 0\nusage:"},
        ToolCase{"ClosestToTargetWithoutCriterion", Model::Counter, reachDone, "--order 5 --trace 1", 0,
                 "verdict T"},
        // Criteria without a cost function: the optimal trace called a null one (SIGSEGV).
        ToolCase{"OptimalTraceBySlowest", Model::Counter, reachDone, "--trace 2 --criterion 2", 1,
                 criterionRefused},
        ToolCase{"OptimalTraceByCriterion99", Model::Counter, reachDone, "--trace 2 --criterion 99", 1,
                 criterionRefused},
        ToolCase{"OptimalTraceByNegativeCriterion", Model::Counter, reachDone, "--trace 2 --criterion -5", 1,
                 criterionRefused},
        ToolCase{"ClosestToTargetBySlowest", Model::Counter, reachDone, "--order 5 --trace 2 --criterion 2", 1,
                 criterionRefused},
        // 2^32 was cut to the breadth-first order 0.
        ToolCase{"OrderBeyondInt", Model::Counter, reachDone, "--order 4294967296", 1, "--order takes 0-5"},
        ToolCase{"OptionWithoutValue", Model::Counter, reachDone, "--trace", 1, "--trace needs a value"},
        ToolCase{"UnknownOption", Model::Counter, reachDone, "--speed 9", 1, "unknown option '--speed'"},
        // An endless query file was read until memory ran out.
        ToolCase{"EndlessQueryFile", Model::Counter, "/dev/zero", "", 1,
                 "the query file /dev/zero holds more than 16777216 bytes"},
        // The reader's message is not fixed here: any error, but no crash.
        ToolCase{"UnknownElement", Model::UnknownElement, reachDone, "", 1, ""},
        // The compiler's error was hidden behind "cannot read the query".
        ToolCase{"CompileError", Model::CompileError, reachDone, "", 1,
                 "Initial value out of range in /nta/declaration at line 2"}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

TEST(CheckToolQueryFile, HoldsAtMost16MegabytesAndTheQueryFileAtTheLimitIsRead)
{
    const std::string path = ::testing::TempDir() + "quorva-check-query-" + std::to_string(getpid()) + ".q";
    const std::string query = "E<> W.Done";
    const size_t limit = size_t{16} << 20;
    {
        std::ofstream file(path, std::ios::binary);
        file << query << std::string(limit - query.size(), ' ');
    }
    const ToolRun atLimit = runCheck("'" + modelPath("counter.xml") + "' '" + path + "'");
    EXPECT_EQ(atLimit.status, 0) << atLimit.output;
    EXPECT_NE(atLimit.output.find("verdict T"), std::string::npos) << atLimit.output;
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        file << ' ';
    }
    const ToolRun beyond = runCheck("'" + modelPath("counter.xml") + "' '" + path + "'");
    std::remove(path.c_str());
    EXPECT_EQ(beyond.status, 1) << beyond.output;
    EXPECT_NE(beyond.output.find("holds more than 16777216 bytes"), std::string::npos) << beyond.output;
}

// The help says which criteria each trace takes in each order; the tool refuses the others with
// the same list (the rows above).
TEST(CheckToolHelp, SaysWhichCriteriaEachTraceTakes)
{
    const ToolRun run = runCheck("--help");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {
             "  --trace 0 (none): any (ignored); with --order 3 or 4: 1 or 3; with --order 5: 0, 1 or 3\n",
             "  --trace 1 (some): any (ignored); with --order 3 or 4: 1 or 3; with --order 5: 0, 1 or 3\n",
             "  --trace 2 (optimal): 1 or 3\n",
         }) {
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
}

}  // namespace
