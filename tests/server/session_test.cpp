// Whole sessions through the real server: upload, queries with verdicts and traces, progress,
// symbolic simulation with states written back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server_client.h"

namespace {

/// A server with counter.xml uploaded and its description checked.
class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uploadModel(client, readModel("counter.xml"));
        ASSERT_EQ(client.line(), "ok");
        ASSERT_EQ(client.line(), ".");  // no warnings
        ASSERT_EQ(client.line(), "1");
    }

    /// Reads the rest of the acceptance reply of counter.xml in protocol version 3.
    void expectDescription()
    {
        EXPECT_EQ(client.group(), std::vector<std::string>{"rounds "});
        const std::vector<std::string> clocks = client.group();
        ASSERT_EQ(clocks.size(), 1u);
        EXPECT_NE(clocks[0].find("W.x "), std::string::npos) << clocks[0];
        EXPECT_EQ(client.line(), "W");
        EXPECT_EQ(client.line(), "Worker");
        EXPECT_EQ(client.line(), "limit");
        EXPECT_EQ(client.quoted(), "2");
        EXPECT_EQ(client.line(), ".");
        EXPECT_EQ(client.line(), "0 1 .");  // edge numbers
        EXPECT_EQ(client.line(), "Listener");
        EXPECT_EQ(client.line(), "Listener");
        EXPECT_EQ(client.line(), ".");  // no parameters
        EXPECT_EQ(client.line(), "0 .");
        EXPECT_EQ(client.line(), ".");
    }

    /// Sends a query and reads "ok" and the letter; "error: message" for an error reply.
    std::string check(const std::string& query)
    {
        client.sendPayload("modelCheck", query);
        const std::string first = client.line();
        if (first == "error") return "error: " + client.errorMessage();
        if (first != "ok") return "<unexpected " + first + ">";
        const std::string letter = client.line();
        EXPECT_EQ(client.line(), ".");
        return letter;
    }

    ServerClient client;
};

TEST_F(Session, ModelIsDescribedWithVariablesClocksAndProcesses) { expectDescription(); }

TEST(Upload, RejectionListsDiagnosticsAndKeepsThePreviousModel)
{
    ServerClient client;
    uploadModel(client, readModel("counter.xml"));
    skipReplies(client);
    uploadModel(client, readModel("type_error.xml"));
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), "error");
    EXPECT_EQ(client.quoted(), "/nta/template[2]/transition[1]/label[2]");
    EXPECT_EQ(client.line(), "1 10 1 23");
    EXPECT_EQ(client.quoted(), "Unknown identifier: undefinedName");
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "0");
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
}

struct QueryCase
{
    const char* name;
    const char* query;
    const char* letter;
};

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

class Queries : public Session, public ::testing::WithParamInterface<QueryCase>
{};

TEST_P(Queries, AnswerTheLetterAndNoTrace)
{
    expectDescription();
    EXPECT_EQ(check(GetParam().query), GetParam().letter) << client.transcript();
    EXPECT_EQ(client.line(), "-1 0 ");
    EXPECT_EQ(check("E<> W.Done"), "T");  // the server still serves
}

INSTANTIATE_TEST_SUITE_P(NineTypes, Queries,
                         ::testing::Values(QueryCase{"Invariant", "A[] rounds <= 2", "T"},
                                           QueryCase{"InvariantFails", "A[] rounds < 2", "F"},
                                           QueryCase{"Reachability", "E<> W.Done && rounds == 2", "T"},
                                           QueryCase{"Unreachable", "E<> rounds == 3", "F"},
                                           QueryCase{"AlwaysPath", "E[] rounds <= 2", "T"},
                                           QueryCase{"Eventually", "A<> W.Done", "T"},
                                           QueryCase{"LeadsTo", "rounds == 1 --> W.Done", "T"},
                                           QueryCase{"RobustInvariant", "A[]* rounds <= 2", "T"},
                                           QueryCase{"RobustReachability", "E<>* W.Done", "T"},
                                           QueryCase{"DriftInvariant", "A[]+ rounds <= 2", "T"},
                                           QueryCase{"DriftReachability", "E<>+ W.Done", "T"}),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

/// A query on loop.xml under an approximating representation and the letter that rests on it.
struct ApproximateCase
{
    const char* name;
    int representation;  ///< 2 bit-state hashing (under), 3 convex hull (over)
    const char* query;
    const char* letter;
};

void PrintTo(const ApproximateCase& c, std::ostream* out) { *out << c.name; }

class ApproximateVerdicts : public ::testing::TestWithParam<ApproximateCase>
{};

// Over the convex hull a path or counter-example found may be spurious: "M" for the checkers
// that look for a witness, "N" for those that look for a counter-example. Under bit-state hashing
// one not found may have been missed: the other way round.
TEST_P(ApproximateVerdicts, AnswerMayLetters)
{
    ServerClient client;
    ASSERT_TRUE(startSession(client, "loop.xml",
                             "representation " + std::to_string(GetParam().representation) + "\n"))
        << client.transcript();
    client.sendPayload("modelCheck", GetParam().query);
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), GetParam().letter) << client.transcript();
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "-1 0 ");
}

INSTANTIATE_TEST_SUITE_P(
    Representations, ApproximateVerdicts,
    ::testing::Values(ApproximateCase{"HullAlwaysPath", 3, "E[] P.A || P.B", "M"},
                      ApproximateCase{"HullEventually", 3, "A<> P.C", "N"},
                      ApproximateCase{"HullLeadsTo", 3, "P.B --> P.C", "N"},
                      ApproximateCase{"HullRobustInvariant", 3, "A[]* P.A", "N"},
                      ApproximateCase{"HullRobustReachability", 3, "E<>* P.B", "M"},
                      ApproximateCase{"BitStateAlwaysPath", 2, "E[] P.C", "N"},
                      ApproximateCase{"BitStateEventually", 2, "A<> P.A || P.B", "M"},
                      ApproximateCase{"BitStateLeadsTo", 2, "P.A --> P.B", "M"},
                      ApproximateCase{"BitStateRobustInvariant", 2, "A[]* P.A || P.B", "M"},
                      ApproximateCase{"BitStateRobustReachability", 2, "E<>* P.C", "N"}),
    [](const ::testing::TestParamInfo<ApproximateCase>& info) { return info.param.name; });

/// A symbolic state read back from the wire: locations, constraints (i j w) and values.
struct WireState
{
    std::vector<std::string> locations;
    std::vector<std::string> constraints;
    std::vector<std::string> values;
};

WireState readState(ServerClient& client)
{
    WireState state;
    state.locations = client.group();
    for (std::string line = client.line(); line != "."; line = client.line()) {
        if (line == "<eof>" || line == "<timeout>") break;
        state.constraints.push_back(line);
        EXPECT_EQ(client.line(), ".");
    }
    state.values = client.group();
    return state;
}

/// The state in the form the server reads: each constraint's first clock on a line of its own.
std::string stateToSend(const WireState& state)
{
    std::ostringstream text;
    for (const std::string& line : state.locations) text << line << "\n";
    text << ".\n";
    for (const std::string& c : state.constraints) {
        std::istringstream numbers(c);
        std::string i, j, w;
        numbers >> i >> j >> w;
        text << i << "\n" << j << " " << w << "\n.\n";
    }
    text << ".\n";
    for (const std::string& line : state.values) text << line << "\n";
    text << ".\n";
    return text.str();
}

TEST_F(Session, TraceIsReadBackStateByState)
{
    expectDescription();
    client.send("setOptions\ntrace 1\n.\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(check("E<> W.Done"), "T");
    std::istringstream sizes(client.line());
    int size = -1, loop = -1;
    sizes >> size >> loop;
    ASSERT_EQ(size, 3) << client.transcript();  // two rounds, then the move to Done
    EXPECT_EQ(loop, 0);
    std::vector<WireState> states{readState(client)};
    for (int k = 0; k < size; ++k) {
        const std::vector<std::string> transition = client.group();
        ASSERT_EQ(transition.size(), 1u);
        EXPECT_EQ(transition[0].substr(0, 2), k < 2 ? "2 " : "1 ") << transition[0];
        states.push_back(readState(client));
    }
    EXPECT_EQ(client.line(), "");
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(states.front().values, std::vector<std::string>{"0 "});
    EXPECT_EQ(states.back().locations, std::vector<std::string>{"1 0 "});
    EXPECT_EQ(states.back().values, std::vector<std::string>{"2 "});
}

/// Reads a trace of size states after its sizes line: the states and the transitions between them.
std::vector<WireState> readTrace(ServerClient& client, int size, std::vector<std::string>* transitions)
{
    std::vector<WireState> states{readState(client)};
    for (int k = 0; k < size; ++k) {
        const std::vector<std::string> edges = client.group();
        EXPECT_EQ(edges.size(), 1u) << client.transcript();
        if (transitions != nullptr && !edges.empty()) transitions->push_back(edges[0]);
        states.push_back(readState(client));
    }
    EXPECT_EQ(client.line(), "");
    EXPECT_EQ(client.line(), ".");
    return states;
}

// A path that ends in a loop: "n m" with m > 0 counts the loop's transitions, which end where
// the loop began.
TEST(Traces, LoopIsReadBackStateByState)
{
    ServerClient client;
    ASSERT_TRUE(startSession(client, "loop.xml", "trace 1\n")) << client.transcript();
    client.sendPayload("modelCheck", "E[] P.A || P.B");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
    EXPECT_EQ(client.line(), ".");
    std::istringstream sizes(client.line());
    int size = -1, loop = -1;
    sizes >> size >> loop;
    ASSERT_GT(loop, 0) << client.transcript();
    ASSERT_GE(size, loop);
    std::vector<std::string> transitions;
    const std::vector<WireState> states = readTrace(client, size, &transitions);
    ASSERT_EQ(states.size(), static_cast<size_t>(size) + 1);
    EXPECT_EQ(states.front().locations, std::vector<std::string>{"0 "});
    // Only the edges between A and B are taken, and the loop's last state is at the location
    // where the loop began.
    for (const std::string& edge : transitions) EXPECT_TRUE(edge == "1 0 1 " || edge == "1 0 2 ") << edge;
    EXPECT_EQ(states.back().locations, states[static_cast<size_t>(size - loop)].locations);
    client.sendPayload("modelCheck", "E<> P.B");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
}

// From A the edge to C is enabled, but C's invariant x <= 0 cannot hold when x >= 1: the
// transition comes as a "2" group, with its source state and no successor.
TEST(Simulation, TransitionWithoutSuccessorIsAGroupTwo)
{
    ServerClient client;
    startSession(client, "loop.xml");
    client.send("getInitialState\n");
    ASSERT_EQ(client.line(), "ok");
    const WireState initial = readState(client);
    client.send("getTransitions\n" + stateToSend(initial));
    ASSERT_EQ(client.line(), "ok");
    std::vector<std::string> dropped, taken;
    for (std::string kind = client.line(); kind != ""; kind = client.line()) {
        ASSERT_TRUE(kind == "0" || kind == "1" || kind == "2") << kind << client.transcript();
        const WireState source = readState(client);
        if (kind == "1") continue;
        EXPECT_EQ(source.locations, std::vector<std::string>{"0 "});
        const std::vector<std::string> edges = client.group();
        ASSERT_EQ(edges.size(), 1u);
        (kind == "2" ? dropped : taken).push_back(edges[0]);
        if (kind == "0") readState(client);
    }
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(dropped, std::vector<std::string>{"1 0 3 "}) << client.transcript();
    EXPECT_EQ(taken, std::vector<std::string>{"1 0 1 "}) << client.transcript();
    client.send("version\n");
    EXPECT_EQ(client.line(), "ok");
}

TEST_F(Session, ProgressBlocksSurroundTheRun)
{
    expectDescription();
    client.send("getSystemInfo\n");
    EXPECT_EQ(client.line(), "ok");
    std::istringstream figures(client.line());
    unsigned long long total = 0, memory = 0, swap = 0;
    figures >> total >> memory >> swap;
    EXPECT_EQ(total, memory + swap);
    EXPECT_EQ(client.line(), ".");
    client.sendPayload("modelCheck", "A[] rounds <= 2");
    EXPECT_EQ(client.line(), "progress");
    const std::string first = client.line();
    EXPECT_EQ(first.rfind("0 ", 0), 0u) << first;  // the first line of a run reports load 0
    EXPECT_EQ(first.substr(first.size() - 2), " .");
    std::string line = client.line();
    int blocks = 1;
    for (; line == "progress"; line = client.line()) {
        ++blocks;
        const std::string figures = client.line();
        EXPECT_EQ(figures.substr(figures.size() - 2), " .") << figures;
    }
    EXPECT_GE(blocks, 2);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(client.line(), "T");
}

TEST_F(Session, SimulationStepsWithStatesWrittenBack)
{
    expectDescription();
    client.send("getInitialState\n");
    ASSERT_EQ(client.line(), "ok");
    WireState state = readState(client);
    EXPECT_EQ(state.locations, std::vector<std::string>{"0 0 "});
    EXPECT_EQ(state.values, std::vector<std::string>{"0 "});
    // Two rounds of W synchronising with the Listener, then the move to Done.
    const char* const expected[] = {"2 0 1 1 1 ", "2 0 1 1 1 ", "1 0 2 "};
    for (const char* transition : expected) {
        client.send("getTransitions\n" + stateToSend(state));
        ASSERT_EQ(client.line(), "ok") << client.transcript();
        bool found = false;
        for (std::string kind = client.line(); kind != ""; kind = client.line()) {
            ASSERT_TRUE(kind == "0" || kind == "1" || kind == "2") << kind << client.transcript();
            readState(client);
            if (kind == "1") continue;
            const std::vector<std::string> edges = client.group();
            if (kind == "2") continue;
            WireState successor = readState(client);
            if (!found && edges.size() == 1 && edges[0] == transition) {
                found = true;
                state = successor;
            }
        }
        EXPECT_EQ(client.line(), ".");
        EXPECT_TRUE(found) << transition << "\n" << client.transcript();
    }
    EXPECT_EQ(state.locations, std::vector<std::string>{"1 0 "});
    EXPECT_EQ(state.values, std::vector<std::string>{"2 "});
    // In Done nothing is enabled: only the deadlocked part of the state is answered.
    client.send("getTransitions\n" + stateToSend(state));
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), "1");
    readState(client);
    EXPECT_EQ(client.line(), "");
    EXPECT_EQ(client.line(), ".");
}

TEST_F(Session, FullZoneFormatListsEveryFiniteEntry)
{
    expectDescription();
    client.send("setOptions\nzoneFormat 0\n.\ngetInitialState\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "ok");
    const WireState state = readState(client);
    EXPECT_EQ(state.constraints, (std::vector<std::string>{"0 0 0", "0 1 0", "1 0 6", "1 1 0"}));
}

TEST_F(Session, ConcreteSimulationAnswersStatesAndDelayWindows)
{
    expectDescription();
    client.send("concreteGetInitial\n");
    EXPECT_EQ(client.line(), "ok");
    // Two processes in locations 0 0; rounds 0; clock x at 0 running; time may pass up to x <= 3.
    EXPECT_EQ(client.line(), "2 0 0 3 0 0 0 0 0.000000 1 3.000000 0 ");
    EXPECT_EQ(client.line(), ".");

    // W ticks with the Listener at x = 1.5: x is reset and the next round's guard x >= 1 opens
    // after one time unit, until the invariant x <= 3 closes it.
    client.send("concreteGetSuccessor\n0 2 0 0 3 0 0 1.5\n2 0 0 1 0\n.\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), "2 0 0 3 1 0 0 0 0.000000 1 3.000000 0 ok");
    EXPECT_EQ(client.line(), "0 1.000000 0 3.000000 0 1.000000 0 3.000000 0 0 2 0 0 1 0 ");
    EXPECT_EQ(client.line(), ".");

    // In Done no edge leaves and no invariant bounds the delay.
    client.send("concreteGetSuccessor\n0 2 0 0 3 2 0 0.5\n1 0 1\n.\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), "2 1 0 3 2 0 0 0 0.500000 1 inf 1 ok");
    EXPECT_EQ(client.line(), "");
    EXPECT_EQ(client.line(), ".");
}

// An upload that runs out of memory while it compiles leaves no model behind, as a compile error
// does: later queries answer "No system received", not the out-of-memory reply again.
TEST(Memory, UploadThatRunsOutLeavesNoModel)
{
#ifdef QUORVA_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    ServerClient client({}, size_t{400} << 20);
    uploadModel(client, readModel("counter.xml"));
    skipReplies(client);
    uploadModel(client, readModel("large_array.xml"));
    EXPECT_EQ(client.error().rfind("Out of memory. See \n", 0), 0u) << client.transcript();
    client.sendPayload("modelCheck", "E<> true");
    EXPECT_EQ(client.error(), "No system received") << client.transcript();
    uploadModel(client, readModel("counter.xml"));
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "1");
}

TEST(Memory, ExhaustionIsAnsweredAndTheServerGoesOn)
{
#ifdef QUORVA_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // The bit-state table of 2^32 bits takes 512 MiB: more than the server may have.
    ServerClient client({}, size_t{400} << 20);
    uploadModel(client, readModel("counter.xml"));
    skipReplies(client);
    client.send("setOptions\nrepresentation 2\nhashsize 32\n.\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), ".");
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.error().rfind("Out of memory. See \n", 0), 0u) << client.transcript();
    client.send("setOptions\nhashsize 16\n.\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), ".");
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");  // a state reached under bit-state hashing is reached
}

// A client that closes the server's output while a long search runs without progress reports:
// the server notices within about a second, as a write would, instead of searching on.
TEST(ClosedOutput, EndsTheSearchingServer)
{
    ServerClient client;
    startSession(client, "long_count.xml");
    client.sendPayload("modelCheck", "E<> i < 0");
    EXPECT_EQ(client.closeOutputAndWait(20), "signal " + std::to_string(SIGPIPE));
}

// The distance heuristic's settings are read as numbers up to their first non-digit; the map
// written for a closest-to-target search shows the weights taken.
TEST(DistanceSettings, AreReadUpToTheFirstNonDigit)
{
    const std::string map =
        ::testing::TempDir() + "quorva-distance-settings-" + std::to_string(getpid()) + ".dot";
    ServerClient client({"QUORVA_DIST_EDGE=3km", "QUORVA_DIST_PROC=many", "QUORVA_DIST_MAP=" + map});
    ASSERT_TRUE(startSession(client, "counter.xml", "order 6\n")) << client.transcript();
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
    std::ifstream file(map);
    std::ostringstream text;
    text << file.rdbuf();
    std::remove(map.c_str());
    EXPECT_NE(text.str().find("Edge distance       = 3\\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Process distance   = 0\\n"), std::string::npos) << text.str();
}

/// The zone of a client state from constraints (i, j, wire bound), one location, no values.
std::string clientState(const std::vector<std::array<long long, 3>>& constraints)
{
    std::ostringstream text;
    text << "0 \n.\n";
    for (const auto& c : constraints) text << c[0] << "\n" << c[1] << " " << c[2] << "\n.\n";
    text << ".\n\n.\n";
    return text.str();
}

// A cycle of bounds within the model limit L around all eleven clocks and the reference clock:
// five steps of L, six of -L, one of L - 1, so the zone is empty (the cycle sums to -1). In this
// order, added one at a time, the paths that show it sum beyond 32 bits: saturated to "no
// bound", they were dropped, and the empty zone was answered with its transitions.
TEST(ClientZone, EmptyOnlyThroughSumsBeyondThirtyTwoBitsIsRefused)
{
    ServerClient client;
    ASSERT_TRUE(startSession(client, "eleven_clocks.xml")) << client.transcript();
    const long long limit = 268435455;
    client.send("getTransitions\n" + clientState({{2, 3, -2 * limit},
                                                   {4, 7, 2 * limit},
                                                   {11, 6, 2 * limit},
                                                   {7, 11, 2 * limit},
                                                   {10, 9, -2 * limit},
                                                   {8, 5, -2 * limit},
                                                   {6, 1, 2 * limit},
                                                   {3, 8, -2 * limit},
                                                   {9, 2, -2 * limit},
                                                   {1, 0, 2 * limit},
                                                   {5, 4, 2 * (limit - 1)},
                                                   {0, 10, -2 * limit}}));
    EXPECT_EQ(client.error(), "State inconsistent with current system") << client.transcript();
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript();
}

/// The successor along the model's one edge that getTransitions answers for state.
WireState onlySuccessor(ServerClient& client, const WireState& state)
{
    client.send("getTransitions\n" + stateToSend(state));
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "0") << client.transcript();
    readState(client);
    client.group();  // the transition
    WireState successor = readState(client);
    for (std::string line = client.line(); line != "."; line = client.line())
        if (line == "<eof>" || line == "<timeout>") break;
    return successor;
}

// growing_difference.xml adds the model limit L to y - x at each step. The server's own states
// hold bounds of 2L and 3L, beyond the model limit, and read back; from the state with y - x = 3L
// the next successor needs y <= 5L, beyond the raw range: an error, never a saturated bound.
TEST(ClientZone, StatesTheServerWritesReadBackUntilABoundLeavesTheRange)
{
    ServerClient client;
    ASSERT_TRUE(startSession(client, "growing_difference.xml")) << client.transcript();
    client.send("getInitialState\n");
    ASSERT_EQ(client.line(), "ok") << client.transcript();
    WireState state = readState(client);
    for (int step = 1; step <= 3; ++step) state = onlySuccessor(client, state);
    const std::string threeLimits = std::to_string(2 * 3 * 268435455LL);
    EXPECT_TRUE(std::any_of(state.constraints.begin(), state.constraints.end(), [&](const std::string& c) {
        return c.find(" " + threeLimits) != std::string::npos;
    })) << client.transcript();
    client.send("getTransitions\n" + stateToSend(state));
    EXPECT_EQ(client.error(), "Clock bound out of range") << client.transcript();
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript();
}

}  // namespace
