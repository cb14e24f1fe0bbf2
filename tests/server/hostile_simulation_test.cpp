// Sessions of a hostile client through the real server: robust queries, symbolic and concrete
// steps on a model whose guard or update fails while it runs, and concrete states with clock
// values no model can give. Each gets its answer, and the server serves the next command and
// quits with status 0.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "server_client.h"

namespace {

/// faulty_edge.xml with guard and update (XML-escaped) on its edge A -> B.
std::string faultyEdgeModel(const std::string& guard, const std::string& update)
{
    std::string xml = readModel("faulty_edge.xml");
    xml.replace(xml.find("GUARD"), 5, guard);
    xml.replace(xml.find("UPDATE"), 6, update);
    return xml;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// Sends command and then "version"; the message of the error reply that comes before the
/// banner, "<none>" when none does. Everything up to the banner is read. An error reply may
/// follow part of the reply on its line, after the windows of a concrete transition say.
std::string errorOf(ServerClient& client, const std::string& command)
{
    client.send(command + "version\n");
    std::string message = "<none>";
    for (std::string line = client.line(); line.rfind("QUORVA version", 0) != 0; line = client.line()) {
        if (line == "<eof>" || line == "<timeout>") return message + " then " + line;
        if (message == "<none>" && (line == "error" || endsWith(line, " error"))) message = client.errorMessage();
    }
    return message;
}

/// "getTransitions" on a state of faulty_edge.xml in A with its initial values, as a client sends it.
const std::string transitionsOfA = "getTransitions\n0 \n.\n0\n1 0\n.\n.\n0 0 -2147483648 1500000000 \n.\n";

/// A concrete step from A with the values of faulty_edge.xml, the clock values clocks (the
/// reference clock first) and the transition of edge.
std::string concreteStep(const std::string& clocks, const std::string& edge)
{
    return "concreteGetSuccessor\n0 1 0 6 0 0 -2147483648 1500000000 " + clocks + "\n1 0 " + edge + "\n.\n";
}

/// The self-loop of A, after which the transitions from A are listed.
const std::string selfLoop = "0";
/// The edge A -> B with the guard and update of the row.
const std::string faultyEdge = "1";

const std::string loopMessage = "Loop does not end: more than 500000000 steps in one evaluation";
const std::string inconsistent = "State inconsistent with current system";

struct HostileCase
{
    std::string name;
    std::string guard;   // of A -> B, XML-escaped
    std::string update;  // of A -> B
    std::string (*ask)(ServerClient&, const std::string&);
    std::string command;
    std::string answer;  // the verdict letter or the error message
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

class HostileSession : public ::testing::TestWithParam<HostileCase>
{};

TEST_P(HostileSession, AnswersAndServesTheNextCommand)
{
    const HostileCase& row = GetParam();
    ServerClient client;
    uploadModel(client, faultyEdgeModel(row.guard, row.update));
    ASSERT_EQ(client.line(), "ok");
    ASSERT_EQ(client.line(), ".") << client.transcript();  // no warnings
    ASSERT_EQ(client.line(), "1") << client.transcript();
    skipReplies(client);
    EXPECT_EQ(row.ask(client, row.command), row.answer) << client.transcript();
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Server, HostileSession,
    ::testing::Values(
        // The robust search gave the state of a failing transition listing back twice: once
        // while unwinding the listing, once more when it forgot its path.
        HostileCase{"RobustReachabilityWithAGuardDividingByZero", "1 / z == 1", "z = 0", verdictOf,
                    "E<>* P.B", "E"},
        HostileCase{"RobustInvarianceWithAClockBoundOutOfRange", "x &lt;= far", "z = 0", verdictOf,
                    "A[]* not P.B", "E"},

        // Faults of the model's code met by a simulation step ended the server. A loop spends
        // seconds on its budget, so one row stands for the loops.
        HostileCase{"TransitionsWithAGuardDividingByZero", "1 / z == 1", "z = 0", errorOf, transitionsOfA,
                    "Division by zero"},
        HostileCase{"TransitionsWithAGuardDividingIntMinByMinusOne", "least / -1 == 0", "z = 0", errorOf,
                    transitionsOfA, "Integer overflow: -2147483648 divided by -1"},
        HostileCase{"TransitionsWithAGuardThatLoopsForEver", "spin()", "z = 0", errorOf, transitionsOfA,
                    loopMessage},
        HostileCase{"TransitionsWithAClockBoundOutOfRange", "x &lt;= far", "z = 0", errorOf, transitionsOfA,
                    "Clock bound out of range"},
        HostileCase{"TransitionsWithAnAssignmentOutOfRange", "true", "small = far", errorOf, transitionsOfA,
                    "Assignment is out of range"},
        HostileCase{"ConcreteStepWithAGuardDividingByZero", "1 / z == 1", "z = 0", errorOf,
                    concreteStep("0 0", faultyEdge), "Division by zero"},
        HostileCase{"ConcreteStepWithAnAssignmentOutOfRange", "true", "small = far", errorOf,
                    concreteStep("0 0", faultyEdge), "Assignment is out of range"},
        HostileCase{"ConcreteTransitionsWithAClockBoundOutOfRange", "x &lt;= far", "z = 0", errorOf,
                    concreteStep("0 0", selfLoop), "Clock bound out of range"},
        HostileCase{"ConcreteTransitionsWithAnUpdateDividingIntMinByMinusOne", "true", "z = least / -1",
                    errorOf, concreteStep("0 0", selfLoop), "Integer overflow: -2147483648 divided by -1"},

        // Clock values no model can give were taken, and their replies cut by fixed buffers.
        HostileCase{"ConcreteClockOf1e300", "true", "z = 0", errorOf, concreteStep("0 1e300", selfLoop),
                    inconsistent},
        HostileCase{"ConcreteClockOf1e308", "true", "z = 0", errorOf, concreteStep("0 1e308", selfLoop),
                    inconsistent},
        HostileCase{"ConcreteClockJustBeyondTheLimit", "true", "z = 0", errorOf,
                    concreteStep("0 268435455.5", selfLoop), inconsistent},
        HostileCase{"NegativeConcreteClock", "true", "z = 0", errorOf, concreteStep("0 -7", selfLoop),
                    inconsistent},
        HostileCase{"NonzeroReferenceClock", "true", "z = 0", errorOf, concreteStep("5 0", selfLoop),
                    inconsistent}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

struct ConcreteStepCase
{
    std::string name;
    std::string locations;   // of S and R in handshake.xml
    std::string transition;  // the edge count, then process and edge pairs
    std::string answer;      // the error message, or "ok"
};

void PrintTo(const ConcreteStepCase& row, std::ostream* out) { *out << row.name; }

class ConcreteStepOnHandshake : public ::testing::TestWithParam<ConcreteStepCase>
{};

// A step along edges that do not leave the current locations was answered with a successor,
// although no listing of transitions offers it.
TEST_P(ConcreteStepOnHandshake, TakesOnlyEdgesLeavingTheCurrentLocations)
{
    const ConcreteStepCase& row = GetParam();
    ServerClient client;
    uploadModel(client, readModel("handshake.xml"));
    skipReplies(client);
    const std::string step =
        "concreteGetSuccessor\n0 2 " + row.locations + " 1 0\n" + row.transition + "\n.\n";
    if (row.answer == "ok") {
        client.send(step);
        EXPECT_EQ(client.line(), "ok") << client.transcript();
        skipReplies(client);
    } else {
        EXPECT_EQ(errorOf(client, step), row.answer) << client.transcript();
    }
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript();
}

const std::string notEnabled = "State does not satisfy guards of transition";

INSTANTIATE_TEST_SUITE_P(
    Server, ConcreteStepOnHandshake,
    ::testing::Values(ConcreteStepCase{"HandshakeFromItsSources", "0 0", "2 0 0 1 0", "ok"},
                      ConcreteStepCase{"UnsynchronisedEdgeFromTheOtherLocation", "0 0", "1 1 1", notEnabled},
                      ConcreteStepCase{"SenderAlreadyPast", "1 0", "2 0 0 1 0", notEnabled},
                      ConcreteStepCase{"ReceiverAlreadyPast", "0 1", "2 0 0 1 0", notEnabled},
                      ConcreteStepCase{"OneProcessTakingTwoEdges", "0 1", "2 1 1 1 1", notEnabled}),
    [](const ::testing::TestParamInfo<ConcreteStepCase>& info) { return info.param.name; });

}  // namespace
