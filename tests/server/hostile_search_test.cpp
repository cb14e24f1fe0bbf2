// Searches a client can make endless or long through the real server: every one ends in bounded
// time. A client that closes the server's output during any search ends the server within
// seconds (as a write would), whichever checker runs, also inside the widening of one cycle;
// a robust query with the fastest trace answers like one with some trace, and a fastest-trace
// search ends under every extrapolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "server_client.h"

namespace {

/// What a session must see after its query.
enum class Outcome
{
    EndsOnClosedOutput,     ///< the server ends by SIGPIPE once the client closes its output
    ReportsThenEndsOnClose, ///< with progress on: a progress block during the search, then as above
    Answers,                ///< the verdict letter within the client's watchdog, then more commands
};

struct HostileSession
{
    const char* name;
    const char* model;
    const char* options;  ///< setOptions lines, each ending in a newline
    const char* query;
    Outcome outcome;
    const char* letter;  ///< for Answers: the verdict
    bool trace;          ///< for Answers: whether a trace comes with it
};

void PrintTo(const HostileSession& row, std::ostream* out) { *out << row.name; }

// endless_clock.xml without extrapolation: a clock that is never reset makes every state new.
// fischer_5.xml with the fastest trace: its clock "#tau" is never reset either.
// handover_clocks.xml without extrapolation: the first cycle's widening alone runs until its
// clock that is never reset passes the largest bound, minutes inside one cycle.
// periodic_tick.xml with the fastest trace: "#tau" would make every zone of the period new.
const char* const noExtrapolation = "extrapolation 1\n";
const char* const fastestTrace = "trace 3\n";
const char* const fastestWithoutExtrapolation = "trace 3\nextrapolation 1\n";
const char* const fastestWithDifferenceExtrapolation = "trace 3\nextrapolation 2\n";

const HostileSession sessions[] = {
    {"ClosedDuringAlwaysPath", "endless_clock.xml", noExtrapolation, "E[] P.A", Outcome::EndsOnClosedOutput,
     nullptr, false},
    {"ClosedDuringEventually", "endless_clock.xml", noExtrapolation, "A<> v == 1",
     Outcome::EndsOnClosedOutput, nullptr, false},
    {"ClosedDuringLeadsTo", "endless_clock.xml", noExtrapolation, "P.A --> v == 1",
     Outcome::EndsOnClosedOutput, nullptr, false},
    {"ClosedDuringRobustInvariant", "endless_clock.xml", noExtrapolation, "A[]* v == 0",
     Outcome::EndsOnClosedOutput, nullptr, false},
    {"ClosedDuringRobustReachability", "endless_clock.xml", noExtrapolation, "E<>* v == 1",
     Outcome::EndsOnClosedOutput, nullptr, false},
    {"ProgressDuringAlwaysPath", "endless_clock.xml", noExtrapolation, "E[] P.A",
     Outcome::ReportsThenEndsOnClose, nullptr, false},
    {"ProgressDuringLeadsTo", "endless_clock.xml", noExtrapolation, "P.A --> v == 1",
     Outcome::ReportsThenEndsOnClose, nullptr, false},
    {"ProgressDuringRobustReachability", "endless_clock.xml", noExtrapolation, "E<>* v == 1",
     Outcome::ReportsThenEndsOnClose, nullptr, false},
    {"ClosedDuringRobustInvariantWidening", "handover_clocks.xml", noExtrapolation, "A[]* not P.Never",
     Outcome::EndsOnClosedOutput, nullptr, false},
    {"ClosedDuringRobustReachabilityWidening", "handover_clocks.xml", noExtrapolation, "E<>* P.Never",
     Outcome::EndsOnClosedOutput, nullptr, false},
    {"ProgressDuringRobustWidening", "handover_clocks.xml", noExtrapolation, "E<>* P.Never",
     Outcome::ReportsThenEndsOnClose, nullptr, false},
    {"FastestUnreachableWithoutExtrapolation", "periodic_tick.xml", fastestWithoutExtrapolation, "E<> P.Never",
     Outcome::Answers, "F", false},
    {"FastestUnreachableWithDifferenceExtrapolation", "periodic_tick.xml", fastestWithDifferenceExtrapolation,
     "E<> P.Never", Outcome::Answers, "F", false},
    {"FastestUnreachableDepthFirstWithDifferenceExtrapolation", "periodic_tick.xml",
     "trace 3\nextrapolation 2\norder 1\n", "E<> P.Never", Outcome::Answers, "F", false},
    {"FastestRobustReachability", "fischer_5.xml", fastestTrace, "E<>* P1.cs", Outcome::Answers, "T", true},
    {"FastestRobustInvariant", "fischer_5.xml", fastestTrace, "A[]* not (P1.cs and P2.cs)", Outcome::Answers,
     "T", false},
    {"FastestRobustReachabilityCompact", "fischer_5.xml", "trace 3\nrepresentation 1\n", "E<>* P1.cs",
     Outcome::Answers, "T", true},
    {"FastestRobustReachabilityBitState", "fischer_5.xml", "trace 3\nrepresentation 2\n", "E<>* P1.cs",
     Outcome::Answers, "T", true},
    // Without extrapolation only a clock that is never reset ("#tau") could make this one endless.
    {"FastestRobustWithoutExtrapolation", "round_clock.xml", "trace 3\nextrapolation 1\n", "E<>* v == 1",
     Outcome::Answers, "F", false},
    {"FastestRobustInvariantConvexHull", "fischer_5.xml", "trace 3\nrepresentation 3\n",
     "A[]* not (P1.cs and P2.cs)", Outcome::Answers, "T", false},
};

/// Reads one progress block: "progress" and its figures line.
::testing::AssertionResult readsProgressBlock(ServerClient& client)
{
    const std::string first = client.line();
    if (first != "progress") return ::testing::AssertionFailure() << "not a progress block: " << first;
    const std::string figures = client.line();
    if (figures.size() < 2 || figures.compare(figures.size() - 2, 2, " .") != 0)
        return ::testing::AssertionFailure() << "progress figures: " << figures;
    return ::testing::AssertionSuccess();
}

class HostileSearch : public ::testing::TestWithParam<HostileSession>
{};

TEST_P(HostileSearch, EndsInBoundedTime)
{
    const HostileSession& row = GetParam();
    ServerClient client;
    ASSERT_TRUE(startSession(client, row.model, row.options)) << client.transcript();
    if (row.outcome == Outcome::ReportsThenEndsOnClose) {
        client.send("getSystemInfo\n");
        skipReplies(client);
    }
    client.sendPayload("modelCheck", row.query);
    switch (row.outcome) {
    case Outcome::ReportsThenEndsOnClose:
        ASSERT_TRUE(readsProgressBlock(client)) << "the block before the search";
        ASSERT_TRUE(readsProgressBlock(client)) << "a block while the search runs";
        [[fallthrough]];
    case Outcome::EndsOnClosedOutput:
        // The client goes once the search is under way, past its first states: a search that
        // watches the output only while it explores states would see it go before a long
        // stretch of other work, and not after.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(client.closeOutputAndWait(10), "signal " + std::to_string(SIGPIPE));
        break;
    case Outcome::Answers:
        ASSERT_EQ(client.line(), "ok") << client.transcript();
        EXPECT_EQ(client.line(), row.letter);
        EXPECT_EQ(client.line(), ".");
        EXPECT_EQ(client.line() != "-1 0 ", row.trace);
        skipReplies(client);
        EXPECT_EQ(servesThenQuits(client), "serving");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Server, HostileSearch, ::testing::ValuesIn(sessions),
                         [](const ::testing::TestParamInfo<HostileSession>& info) { return info.param.name; });

/// The reply lines after the verdict of a fastest-trace query of "E<> P.Goal" on
/// periodic_fastest.xml with the extrapolation option line, up to the reply to "version".
std::vector<std::string> fastestTraceWith(const std::string& extrapolation)
{
    ServerClient client;
    if (!startSession(client, "periodic_fastest.xml", fastestTrace + extrapolation))
        return {"<options refused>"};
    client.sendPayload("modelCheck", "E<> P.Goal");
    if (client.line() != "ok" || client.line() != "T" || client.line() != ".") return {"<no T verdict>"};
    client.send("version\n");
    std::vector<std::string> lines;
    for (std::string line = client.line(); line != "ok"; line = client.line()) {
        if (line == "<eof>" || line == "<timeout>") return {line};
        lines.push_back(line);
    }
    return lines;
}

// Beside a process that ticks for ever, the fastest trace to Goal goes through Mid (time 4, not
// 7 on the direct edge) under every extrapolation, and it is the same trace whichever bounds the
// search's own clock.
TEST(FastestTraceBesidePeriod, IsTheSameUnderEveryExtrapolation)
{
    const std::vector<std::string> automatic = fastestTraceWith("extrapolation 0\n");
    ASSERT_FALSE(automatic.empty());
    EXPECT_EQ(automatic.front(), "3 0") << "three transitions: to Mid, the tick, to Goal";
    EXPECT_NE(std::find(automatic.begin(), automatic.end(), "0 1 "), automatic.end()) << "passes Mid";
    for (const char* kind : {"1", "2", "3", "4"}) {
        EXPECT_EQ(fastestTraceWith(std::string("extrapolation ") + kind + "\n"), automatic)
            << "extrapolation " << kind;
    }
}

}  // namespace
