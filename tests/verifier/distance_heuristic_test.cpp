// Tests of the closest-to-target heuristic: distances, "#dist" updates, settings and the DOT map.
#include "verifier/distance_heuristic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"
#include "tests/compiler/compiled_model_fixture.h"
#include "tests/verifier/verifier_test_support.h"

namespace {

// These are all the environment settings the distance code reads in these tests. Settings clears
// every one of them, so no value left in the shell changes a test's defaults.
const char* const settingNames[] = {"QUORVA_DIST_EDGE",   "QUORVA_DIST_PROC", "QUORVA_DIST_PROCL",
                                    "QUORVA_DIST_PROCE",  "QUORVA_DIST_COST", "QUORVA_DIST_XCOST",
                                    "QUORVA_DIST_CLOCKS", "QUORVA_DIST_MAP"};

/// Sets environment variables for one test and removes every QUORVA_DIST_* setting afterwards.
class Settings
{
public:
    // The constructor clears the settings so the test starts from the defaults. The destructor
    // clears them again so that later tests start from the defaults too.
    Settings() { clearAll(); }
    ~Settings() { clearAll(); }
    // The last argument 1 replaces a value the variable already has.
    void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

private:
    static void clearAll()
    {
        // unsetenv succeeds for a name that is not defined, so clearing twice is harmless.
        for (const char* name : settingNames) ::unsetenv(name);
    }
};

// P writes w and receives on c, reading v; Q writes v; S sends on c; E has no edges.
const char* const sharedModel = "int[0,9] v, w;\nchan c;\n"
                                "process P() { state A, B, L; init A;\n"
                                "  trans A -> B { guard v == 1; sync c?; assign w = 1; }, B -> L {}; }\n"
                                "process Q() { state X, Y; init X; trans X -> Y { assign v = 1; }; }\n"
                                "process S() { state M, N; init M; trans M -> N { sync c!; }; }\n"
                                "process E() { state Z; init Z; }\n"
                                "system P, Q, S, E;";

class DistanceModel : public fixtures::CompiledModelFixture
{
protected:
    void load(const char* text)
    {
        ASSERT_NO_FATAL_FAILURE(compile(text));
        // The "#dist" variable is added before the processes are finalized, so that DistUpdates
        // can find it with findVariable.
        system->addDistanceVariable();
        system->finalizeProcesses();
    }

    /// The variable a property names: a location as "P.L", any other variable by its name.
    Variable* target(const std::string& name) const
    {
        // For example, "P.L" has its dot at position 1: "P" names the process and "L" the
        // location. A name without a dot is looked up as an ordinary variable.
        const size_t dot = name.find('.');
        if (dot == std::string::npos) return system->findVariable(name);
        for (Variable* variable : system->getVariables()) {
            const auto* at = dynamic_cast<const LocationVariable*>(variable);
            // The process name is checked as well, because several processes can have locations
            // with the same name; the instances I1 to I5 of mapModel, for example, each have a
            // location Z.
            if (at != nullptr && at->getLocation()->getName() == name.substr(dot + 1) &&
                system->getProcesses()[static_cast<size_t>(at->getLocation()->getProcessNumber())]
                        ->getName() == name.substr(0, dot)) {
                return variable;
            }
        }
        // This records a failure that does not stop the test, and answers null.
        ADD_FAILURE() << "no location " << name;
        return nullptr;
    }

    /// "Process.Location=distance" of every location, -1 for none, in system order.
    std::string distances() const
    {
        std::string text;
        for (const Counted<Process>& process : system->getProcesses()) {
            for (const Location* location : process->getLocations())
                text += process->getName() + "." + location->getName() + "=" +
                        std::to_string(location->getDistance()) + " ";
        }
        return text;
    }

    // Edges are indexed in the order they are declared. For P of sharedModel, index 0 is A -> B
    // and index 1 is B -> L.
    const Edge* edge(const std::string& processName, size_t index)
    {
        return process(processName)->getEdges()[index].get();
    }

    Settings settings;
};

// The env pairs are set before the settings are read. The expected string uses the format that
// distances produces.
struct DistanceCase
{
    const char* name;
    const char* property;
    std::vector<std::pair<const char*, const char*>> env;
    const char* expected;
};

class Distances : public DistanceModel, public ::testing::WithParamInterface<DistanceCase>
{};

// Penalty of P with the defaults is PROC = 1: a variable read by P's edge passes a + 2 and a
// channel it receives on passes a + 1 to the other side.
const DistanceCase distanceCases[] = {
    {"LocationTarget", "P.L", {}, "P.A=4 P.B=1 P.L=-1 Q.X=6 Q.Y=-1 S.M=5 S.N=-1 E.Z=-1 "},
    {"VariableTarget", "w", {}, "P.A=1 P.B=-1 P.L=-1 Q.X=3 Q.Y=-1 S.M=2 S.N=-1 E.Z=-1 "},
    {"EdgeWeight",
     "P.L",
     {{"QUORVA_DIST_EDGE", "10"}},
     "P.A=11 P.B=1 P.L=-1 Q.X=13 Q.Y=-1 S.M=12 S.N=-1 E.Z=-1 "},
    // penalty(P) = 2 + 2 edges * 1 + 3 locations * 5 = 19.
    {"ProcessWeights",
     "w",
     {{"QUORVA_DIST_PROC", "2"}, {"QUORVA_DIST_PROCE", "1"}, {"QUORVA_DIST_PROCL", "5"}},
     "P.A=1 P.B=-1 P.L=-1 Q.X=39 Q.Y=-1 S.M=20 S.N=-1 E.Z=-1 "},
    // Text without digits reads as 0: a step back within P costs nothing.
    {"TextWithoutDigitsReadsAsZero",
     "P.L",
     {{"QUORVA_DIST_EDGE", "many"}},
     "P.A=1 P.B=1 P.L=-1 Q.X=3 Q.Y=-1 S.M=2 S.N=-1 E.Z=-1 "},
};

// The environment is set before distanceSettingsFromEnvironment is called, because that call reads
// the values. Setting them afterwards would leave the defaults in force.
TEST_P(Distances, FollowEdgesVariablesAndChannels)
{
    ASSERT_NO_FATAL_FAILURE(load(sharedModel));
    for (const auto& [name, value] : GetParam().env) settings.set(name, value);
    DistanceAnalysis analysis(system.get(), distanceSettingsFromEnvironment());
    analysis.computeDistances(*target(GetParam().property));
    EXPECT_EQ(distances(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SharedModel, Distances, ::testing::ValuesIn(distanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step back along the chain adds the default edge distance, which is 3 in expectedMap's
// label. S9999 enters T directly and gets 1. S0 is 9999 steps further: 1 + 3 * 9999 = 29998.
TEST_F(DistanceModel, LongChainCountsEveryStep)
{
    // A chain of many locations into the target: the relaxation runs one step per location.
    constexpr int length = 10000;
    std::ostringstream text;
    text << "process P() { state ";
    for (int k = 0; k < length; ++k) text << "S" << k << ", ";
    text << "T; init S0; trans ";
    for (int k = 0; k < length; ++k)
        text << "S" << k << " -> " << (k + 1 < length ? "S" + std::to_string(k + 1) : "T") << " {}, ";
    text << "T -> T {}; }\nsystem P;";
    ASSERT_NO_FATAL_FAILURE(load(text.str().c_str()));
    DistanceAnalysis analysis(system.get(), distanceSettingsFromEnvironment());
    analysis.computeDistances(*target("P.T"));
    const std::vector<Location*>& locations = process("P")->getLocations();
    // Locations are listed in declaration order, S0 to S9999 first, so T sits at index length.
    EXPECT_EQ(locations[length - 1]->getDistance(), 1);
    EXPECT_EQ(locations[0]->getDistance(), 1 + 3 * (length - 1));
    EXPECT_EQ(locations[length]->getDistance(), 1);  // T is the source of its own self-loop
}

// A null cost or factor leaves that setting undefined. The value "before" is what "#dist" holds
// before the step, and "after" is what it holds once the filter has run.
struct DistCase
{
    const char* name;
    const char* cost;
    const char* factor;
    int before;
    const char* transition;  // "P0": P's first edge, "P1": its second, "": no edge
    int after;
};

class DistUpdates : public DistanceModel, public ::testing::WithParamInterface<DistCase>
{};

// With the target P.L: the edge A -> B enters B (distance 1), B -> L enters L (none, 2^32 - 1).
const DistCase distCases[] = {
    {"FirstStepCountsTwice", nullptr, nullptr, 0, "P0", 2},
    {"LaterStepAdds", nullptr, nullptr, 5, "P0", 6},
    {"NoCostIsTheStepDistance", "0", "0", 5, "P0", 1},
    {"CostAndFactor", "2", "3", 5, "P0", 10},
    {"UnknownDistanceFromZeroWrapsNegativeAndStays", nullptr, nullptr, 0, "P1", 0},
    {"UnknownDistanceWrapsToOneLess", nullptr, nullptr, 7, "P1", 6},
    {"EmptyTransitionIsUnknown", nullptr, nullptr, 7, "", 6},
    // "12x" reads as 12; the factor beyond 32 bits falls back to 1: 5 + 12 + 1.
    {"CostReadUpToTextAndFactorBeyondRangeFallsBack", "12x", "99999999999", 5, "P0", 18},
};

// The filter gets its sink and then the system, the target expression and the target order, all
// before init. The settings are also set before init.
TEST_P(DistUpdates, FoldTheStepIntoDist)
{
    const DistCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(sharedModel));
    if (row.cost != nullptr) settings.set("QUORVA_DIST_COST", row.cost);
    if (row.factor != nullptr) settings.set("QUORVA_DIST_XCOST", row.factor);
    DistanceFilter filter;
    verifiertest::AnsweringSink<Successor> sink;
    filter.connect(&sink);
    Counted<Expression> property(target("P.L"));
    pipeline::sendProperty(filter, pipeline::systemKey, system.get());
    pipeline::sendProperty(filter, pipeline::expressionKey, property.get());
    int order = 0;
    pipeline::sendProperty(filter, pipeline::targetOrderKey, &order);
    filter.init();

    // "#dist" exists because load added the distance variable.
    Variable* dist = system->findVariable("#dist");
    Successor successor;
    successor.state = system->makeInitialState();
    ASSERT_TRUE(dist->setValue(successor.state, row.before));
    // The transition is a null-terminated list of edges. An empty transition is just the
    // terminating null, as in the EmptyTransitionIsUnknown case.
    const Edge* tuple[2] = {nullptr, nullptr};
    // The digit after "P" selects the edge: "P1" gives '1' - '0' = 1, the edge B -> L.
    if (row.transition[0] != '\0') tuple[0] = edge("P", static_cast<size_t>(row.transition[1] - '0'));
    successor.transition = tuple;
    EXPECT_TRUE(filter.put(&successor));
    EXPECT_EQ(dist->getValue(successor.state), row.after);
}

INSTANTIATE_TEST_SUITE_P(SharedModel, DistUpdates, ::testing::ValuesIn(distCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null text leaves QUORVA_DIST_EDGE undefined. The flag warns says whether the read must print
// the fallback warning.
struct SettingCase
{
    const char* name;
    const char* text;  // null: not defined
    int32_t expected;
    bool warns;
};

class SettingValues : public ::testing::TestWithParam<SettingCase>
{};

// Undefined and out-of-range texts give the default 7. The smallest value is written as
// -2147483647 - 1 because the literal 2147483648 does not fit in int, so writing -2147483648
// directly would negate a wider type.
const SettingCase settingCases[] = {
    {"Undefined", nullptr, 7, false},
    {"Plain", "12", 12, false},
    {"BlanksAndSign", "  -4 ", -4, false},
    {"Largest", "2147483647", 2147483647, false},
    {"Smallest", "-2147483648", -2147483647 - 1, false},
    {"EmptyReadsAsZero", "", 0, false},
    {"NoDigitsReadAsZero", "abc", 0, false},
    {"TrailingTextIsIgnored", "3km", 3, false},
    {"AboveRange", "2147483648", 7, true},
    {"BelowRange", "-2147483649", 7, true},
    {"FarAboveRange", "99999999999999999999999", 7, true},
};

TEST_P(SettingValues, AreReadAsNumbersAndOnlyOutOfRangeFallsBackWithAWarning)
{
    // This fixture has no Settings member, so the test makes its own. It clears every setting
    // before and after the test.
    Settings settings;
    if (GetParam().text != nullptr) settings.set("QUORVA_DIST_EDGE", GetParam().text);
    ::testing::internal::CaptureStderr();
    // Only the read happens between capturing and fetching stderr, so any warning text comes from
    // readDistanceSetting alone.
    EXPECT_EQ(readDistanceSetting("QUORVA_DIST_EDGE", 7), GetParam().expected);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    if (GetParam().warns) {
        EXPECT_EQ(warning, "Error reading \"QUORVA_DIST_EDGE\" variable: using the default 7\n");
    } else {
        EXPECT_EQ(warning, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, SettingValues, ::testing::ValuesIn(settingCases),
                         [](const auto& info) { return std::string(info.param.name); });

/// The model of the map tests: P sends on c and writes w; five processes without edges.
const char* const mapModel =
    "int[0,9] w;\nchan c;\n"
    "process P() { state A, B; init A; trans A -> B { sync c!; assign w = 1; }, B -> A {}; }\n"
    "process I() { state Z; init Z; }\n"
    "I1 = I(); I2 = I(); I3 = I(); I4 = I(); I5 = I();\n"
    "system P, I1, I2, I3, I4, I5;";

// Each test gets mapModel loaded and an empty folder of its own, which is removed again in
// TearDown.
class DistanceMap : public DistanceModel
{
protected:
    void SetUp() override
    {
        DistanceModel::SetUp();
        ASSERT_NO_FATAL_FAILURE(load(mapModel));
        // The process id and the test name make the folder name different for each test and for
        // each concurrent run of the program.
        folder = std::filesystem::temp_directory_path() /
                 ("quorva-distance-map-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // This removes anything left under the same name by an earlier run before the folder is
        // created.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        DistanceModel::TearDown();
    }

    /// The expected map: irrelevant processes by address, as the map lists them.
    std::string expectedMap() const
    {
        // Every process except P is listed as irrelevant, in the order of their addresses, which
        // is the order the map uses.
        std::vector<const Process*> idle;
        for (const Counted<Process>& p : system->getProcesses()) {
            if (p->getName() != "P") idle.push_back(p.get());
        }
        std::sort(idle.begin(), idle.end());
        std::string names = idle[0]->getName();
        // The names are joined with ", ", and every third one after the first is preceded by ",\n"
        // instead, written as an escaped \n inside the DOT label. For example, with the five
        // instances: "I1, I2, I3,\nI4, I5", in address order.
        for (size_t k = 1; k < idle.size(); ++k) names += (k % 3 == 0 ? ",\\n" : ", ") + idle[k]->getName();
        // The node of w in the DOT graph is named after w's index among the variables.
        const std::string w = std::to_string(system->findVariable("w")->getIndex());
        return "digraph distances {\n"
               "  params[shape=box,label=\"Edge distance       = 3\\nProcess distance   = 1\\nProcess L "
               "distance = 0"
               "\\nProcess E distance = 0\\nAnalysing clocks   : 0\\nIrrelevant processes:\\n" +
               names +
               ".\"];  subgraph cluste_procs {\n"
               "    node [shape=ellipse,style=filled];\n"
               "    proc0[label=\"P\\n(L=2,E=2)\\n[1:4]\"];\n"
               "  }\n"
               "  subgraph cluste_vars {\n"
               "    node [shape=rectangle,color=blue];\n"
               "    var" +
               w +
               "[label=\"w\"];\n"
               "  }\n"
               "  subgraph cluste_chans {\n"
               "    node [shape=diamond,color=red];\n"
               "    chan1[label=\"c\"];\n"
               "  }\n"
               "  edge[style=bold,color=blue,weight=100];\n"
               "    proc0 -> var" +
               w +
               ";\n"
               "    proc0 -> chan1;\n"
               "  edge [style=solid,color=darkgreen,weight=1];\n"
               "}\n";
    }

    // The analysis targets w, the variable that P writes.
    DistanceAnalysis analysed()
    {
        DistanceAnalysis analysis(system.get(), distanceSettingsFromEnvironment());
        analysis.computeDistances(*target("w"));
        return analysis;
    }

    static std::string contents(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
};

TEST_F(DistanceMap, ReplacesARegularFileWithTheGraph)
{
    const std::filesystem::path path = folder / "map.dot";
    // The old file is 5000 bytes long, more than the map. Equal contents therefore show that the
    // file was truncated and not just overwritten from its start.
    std::ofstream(path) << std::string(5000, 'x');
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(writeDistanceMap(analysed(), path.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(contents(path), expectedMap());
}

// init reads QUORVA_DIST_MAP and writes the map to that path. The setting must be in place before
// init is called.
TEST_F(DistanceMap, InitWritesTheFileThatTheSettingNames)
{
    const std::filesystem::path path = folder / "from-init.dot";
    settings.set("QUORVA_DIST_MAP", path.string());
    DistanceFilter filter;
    Counted<Expression> property(target("w"));
    pipeline::sendProperty(filter, pipeline::systemKey, system.get());
    pipeline::sendProperty(filter, pipeline::expressionKey, property.get());
    int order = 0;
    pipeline::sendProperty(filter, pipeline::targetOrderKey, &order);
    filter.init();
    EXPECT_EQ(contents(path), expectedMap());
}

TEST_F(DistanceMap, RefusesALinkAndLeavesItsTargetAlone)
{
    const std::filesystem::path victim = folder / "victim";
    std::ofstream(victim) << "keep";
    const std::filesystem::path link = folder / "link.dot";
    // link.dot points at victim. Writing the map through the link would replace "keep".
    std::filesystem::create_symlink(victim, link);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(writeDistanceMap(analysed(), link.c_str()));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Cannot write the distance map"),
              std::string::npos);
    EXPECT_EQ(contents(victim), "keep");
}

TEST_F(DistanceMap, LeavesAFifoAndADirectoryAlone)
{
    const std::filesystem::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader keeps the open of the FIFO for writing from failing at once: the map must still
    // not be written into it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::filesystem::path directory = folder / "directory";
    std::filesystem::create_directory(directory);
    // Each path gets its own capture, so each refusal must print its own message.
    for (const std::filesystem::path& path : {fifo, directory}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(writeDistanceMap(analysed(), path.c_str())) << path;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Cannot write the distance map"),
                  std::string::npos);
    }
    char byte;
    // Bytes written into the FIFO would stay in the pipe after the writer closed, and read would
    // then return 1. With no writer and nothing buffered, read returns 0.
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the map went into the FIFO";
    ::close(reader);
    // Both paths must still be of their original kind, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
}

}  // namespace
