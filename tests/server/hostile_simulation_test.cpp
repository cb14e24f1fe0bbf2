// Sessions of a hostile client through the real server: robust queries, symbolic and concrete
// steps on a model whose guard or update fails while it runs, concrete states with clock values
// no model can give, and concrete steps along edges that are no transition of the model. Each
// gets its answer, and the server serves the next command and quits with status 0.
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

const std::string notEnabled = "Transition is not enabled in state";
const std::string guardsFail = "State does not satisfy guards of transition";

INSTANTIATE_TEST_SUITE_P(
    Server, ConcreteStepOnHandshake,
    ::testing::Values(ConcreteStepCase{"HandshakeFromItsSources", "0 0", "2 0 0 1 0", "ok"},
                      ConcreteStepCase{"UnsynchronisedEdgeFromTheOtherLocation", "0 0", "1 1 1", notEnabled},
                      ConcreteStepCase{"SenderAlreadyPast", "1 0", "2 0 0 1 0", notEnabled},
                      ConcreteStepCase{"ReceiverAlreadyPast", "0 1", "2 0 0 1 0", notEnabled},
                      ConcreteStepCase{"OneProcessTakingTwoEdges", "0 1", "2 1 1 1 1", notEnabled}),
    [](const ::testing::TestParamInfo<ConcreteStepCase>& info) { return info.param.name; });

struct ModelStepCase
{
    std::string name;
    std::string model;       // a file of the server models folder
    std::string state;       // the concrete state as a client sends it
    std::string transition;  // the edge count, then process and edge pairs in the client's order
    std::string answer;      // the error message, or the reply's lines up to its "."
};

void PrintTo(const ModelStepCase& row, std::ostream* out) { *out << row.name; }

class ConcreteStepOnModels : public ::testing::TestWithParam<ModelStepCase>
{};

// A concrete step checked each edge's guards alone: half a synchronisation, two unrelated edges,
// a step that a committed location or a priority forbids were answered with a successor that the
// model cannot reach, and the receiver's update ran first when its edge was named first.
TEST_P(ConcreteStepOnModels, FiresOnlyATransitionOfTheModelInItsOrder)
{
    const ModelStepCase& row = GetParam();
    ServerClient client;
    uploadModel(client, readModel(row.model));
    skipReplies(client);
    const std::string step = "concreteGetSuccessor\n" + row.state + "\n" + row.transition + "\n.\n";
    if (row.answer.rfind("ok\n", 0) == 0) {
        client.send(step);
        std::string reply;
        for (const std::string& line : client.group()) reply += line + "\n";
        EXPECT_EQ(reply, row.answer) << client.transcript();
    } else {
        EXPECT_EQ(errorOf(client, step), row.answer) << client.transcript();
    }
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript();
}

// The states below are written as a client sends them: a number the server does not use, the
// process count, the locations, the count of values, then the variables and the clocks (the
// reference clock first).
const std::string synchronisations = "synchronisations.xml";
/// Every process of synchronisations.xml in A, v = 0.
const std::string allInA = "0 3 0 0 0 2 0 0";
/// After the synchronisation on c (v = 12) or on b with both receivers (v = 0) nothing but the
/// internal edges of the processes still in A is enabled.
const std::string afterC = "ok\n3 1 1 0 2 12 0 0 0 inf 1 ok\n0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 2 2 \n";
const std::string afterB = "ok\n3 1 1 1 2 0 0 0 0 inf 1 ok\n\n";
const std::string committed = "committed.xml";
/// K in its committed location A, O and Q in A.
const std::string committedK = "0 3 0 0 0 1 0";
const std::string timedPriorities = "priorities_timed.xml";
/// Both processes in A, x = 1 (the guard x >= 2 of the send on c still false) or x = 3.
const std::string beforeCOpens = "0 2 0 0 2 0 1";
const std::string afterCOpens = "0 2 0 0 2 0 3";
const std::string untimedPriorities = "priorities_untimed.xml";
/// Both processes in A.
const std::string untimedInA = "0 2 0 0 1 0";

INSTANTIATE_TEST_SUITE_P(
    Server, ConcreteStepOnModels,
    ::testing::Values(
        ModelStepCase{"LoneSender", synchronisations, allInA, "1 0 0", notEnabled},
        ModelStepCase{"LoneReceiver", synchronisations, allInA, "1 1 0", notEnabled},
        ModelStepCase{"TwoInternalEdges", synchronisations, allInA, "2 0 2 1 2", notEnabled},
        ModelStepCase{"BroadcastWithoutAnEnabledReceiver", synchronisations, allInA, "2 0 1 1 1", notEnabled},
        ModelStepCase{"BroadcastWithoutItsReceivers", synchronisations, allInA, "1 0 1", notEnabled},
        ModelStepCase{"BinarySenderWithBroadcastReceiver", synchronisations, allInA, "2 0 0 1 1", notEnabled},
        ModelStepCase{"BroadcastSenderWithBinaryReceiver", synchronisations, allInA, "2 0 1 1 0", notEnabled},
        ModelStepCase{"BinarySenderWithTwoReceivers", synchronisations, allInA, "3 0 0 1 0 2 0", notEnabled},
        ModelStepCase{"NoEdge", synchronisations, allInA, "0", notEnabled},
        ModelStepCase{"ReceiverNamedBeforeSender", synchronisations, allInA, "2 1 0 0 0", afterC},
        ModelStepCase{"InternalEdgeWhoseGuardFails", synchronisations, "0 3 0 0 0 2 5 0", "1 0 2",
                      guardsFail},
        ModelStepCase{"BinarySynchronisation", synchronisations, allInA, "2 0 0 1 0", afterC},
        ModelStepCase{"BroadcastWithEveryEnabledReceiver", synchronisations, allInA, "3 0 1 1 1 2 1", afterB},
        ModelStepCase{"BroadcastReceiversNamedFirst", synchronisations, allInA, "3 2 1 1 1 0 1", afterB},
        ModelStepCase{"OtherProcessWhileOneIsCommitted", committed, committedK, "1 1 0", notEnabled},
        ModelStepCase{"SynchronisationOfOthersWhileOneIsCommitted", committed, committedK, "2 1 1 2 0",
                      notEnabled},
        ModelStepCase{
            "CommittedProcessSteps", committed, committedK, "1 0 0",
            "ok\n3 1 0 0 1 0 0 inf 1 ok\n0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 1 0 0 0.000000 0 inf 1 "
            "0.000000 0 inf 1 0 2 1 1 2 0 \n"},
        ModelStepCase{"LowerPriorityWhileHigherIsEnabled", timedPriorities, afterCOpens, "2 0 0 1 0",
                      notEnabled},
        ModelStepCase{"LowerPriorityBeforeHigherOpens", timedPriorities, beforeCOpens, "2 0 0 1 0",
                      "ok\n2 1 1 2 0 0 1.000000 1 inf 1 ok\n\n"},
        ModelStepCase{"HigherPriority", timedPriorities, afterCOpens, "2 0 1 1 1",
                      "ok\n2 2 2 2 0 0 3.000000 1 inf 1 ok\n\n"},
        ModelStepCase{"HigherPriorityWhoseClockGuardFails", timedPriorities, beforeCOpens, "2 0 1 1 1",
                      guardsFail},
        ModelStepCase{"LowerPriorityWithoutClocks", untimedPriorities, untimedInA, "2 0 0 1 0", notEnabled},
        ModelStepCase{"HigherPriorityWithoutClocks", untimedPriorities, untimedInA, "2 0 1 1 1",
                      "ok\n2 2 2 1 0 0 inf 1 ok\n\n"}),
    [](const ::testing::TestParamInfo<ModelStepCase>& info) { return info.param.name; });

}  // namespace
