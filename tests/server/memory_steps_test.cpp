// Replies of megabytes built under an address-space limit stepped a few megabytes at a time,
// through the real server: each reply is whole or the out-of-memory reply, never a part of one,
// and the command after them is answered once.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "server_client.h"

namespace {

constexpr size_t megabytes = size_t{1} << 20;

/// The integer variables of million_integers.xml: the array and the counter.
constexpr size_t integers = 1000001;

const std::string whole = "whole";
const std::string outOfMemory = "out of memory";

/// The blank-separated words of line.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

/// The number of words of line when every one is a decimal integer, else -1.
long integerCount(const std::string& line)
{
    const std::vector<std::string> words = wordsOf(line);
    for (const std::string& word : words)
        if (word.find_first_not_of("-0123456789") != std::string::npos) return -1;
    return static_cast<long>(words.size());
}

/// The value of every integer, "0 " each: 2 MB.
std::string zeroValues()
{
    std::string values;
    for (size_t k = 0; k < integers; ++k) values += "0 ";
    return values;
}

/// The outcome of a reply that did not begin with "ok": the out-of-memory reply or what came.
std::string refusal(ServerClient& client, const std::string& first)
{
    if (first != "error") return "reply beginning " + first.substr(0, 40);
    const std::string message = client.errorMessage();
    return message.rfind("Out of memory. See \n", 0) == 0 ? outOfMemory : "error: " + message.substr(0, 80);
}

/// Reads one symbolic state as the server writes it (one process, a zone, every integer);
/// false when a part of it is missing or cut.
bool readsSymbolicState(ServerClient& client)
{
    if (integerCount(client.line()) != 1 || client.line() != ".") return false;
    for (std::string constraint = client.line(); constraint != "."; constraint = client.line())
        if (integerCount(constraint) != 3 || client.line() != ".") return false;
    return integerCount(client.line()) == static_cast<long>(integers) && client.line() == ".";
}

/// Reads the rest of a transition whose first line was read.
bool readsTransition(ServerClient& client, const std::string& first)
{
    return integerCount(first) == 3 && client.line() == ".";
}

std::string uploadReply(ServerClient& client)
{
    uploadModel(client, readModel("million_integers.xml"));
    const std::string first = client.line();
    if (first != "ok") return refusal(client, first);
    const bool accepted =
        client.line() == "." && client.line() == "1" && wordsOf(client.line()).size() == integers &&
        client.line() == "." && client.line() == "t(0) x " && client.line() == "." && client.line() == "P" &&
        client.line() == "P" && client.line() == "." && client.line() == "0 1 ." && client.line() == ".";
    return accepted ? whole : "cut upload";
}

std::string concreteInitialReply(ServerClient& client)
{
    client.send("concreteGetInitial\n");
    const std::string first = client.line();
    if (first != "ok") return refusal(client, first);
    // The process count and location, the count of values, each integer and its rate, the
    // reference clock, x and its rate, and the delay bound.
    const std::vector<std::string> words = wordsOf(client.line());
    const bool state = words.size() == 3 + 2 * integers + 2 + 2 + 2 &&
                       words[words.size() - 4] == "0.000000" && words[words.size() - 2] == "inf" &&
                       words.back() == "1";
    return state && client.line() == "." ? whole : "cut state of " + std::to_string(words.size()) + " words";
}

std::string traceReply(ServerClient& client)
{
    client.sendPayload("modelCheck", "E<> P.D");
    const std::string first = client.line();
    if (first != "ok") return refusal(client, first);
    if (client.line() != "T" || client.line() != ".") return "cut verdict";
    const std::vector<std::string> sizes = wordsOf(client.line());
    if (sizes.size() != 2 || sizes[0] != "8" || sizes[1] != "0") return "cut trace sizes";
    size_t states = 0;
    for (;;) {
        if (!readsSymbolicState(client)) return "cut trace state " + std::to_string(states);
        ++states;
        const std::string next = client.line();
        if (next.empty()) break;
        if (!readsTransition(client, next)) return "cut trace transition " + std::to_string(states);
    }
    return states == 9 && client.line() == "." ? whole : "cut trace end";
}

/// getTransitions on the initial state: its location, no zone constraint and its values.
std::string transitionsReply(ServerClient& client)
{
    client.sendPayload("getTransitions", "0\n.\n.\n" + zeroValues());
    const std::string first = client.line();
    if (first != "ok") return refusal(client, first);
    // "0" groups only: A to A with its successor.
    for (std::string group = client.line();; group = client.line()) {
        if (group.empty()) return client.line() == "." ? whole : "cut transitions end";
        if (group != "0") return "cut transitions at " + group.substr(0, 40);
        if (!readsSymbolicState(client) || !readsTransition(client, client.line()) ||
            !readsSymbolicState(client))
            return "cut transition group";
    }
}

/// concreteGetSuccessor on the initial state along A to A: an unused number, the process count,
/// its location, the count of values, the values, the two clocks and the transition.
std::string successorReply(ServerClient& client)
{
    client.sendPayload("concreteGetSuccessor",
                       "0 1 0 " + std::to_string(integers + 2) + " " + zeroValues() + "0 0 1 0 0");
    const std::string first = client.line();
    if (first != "ok") return refusal(client, first);
    // The successor as in concreteInitialReply, i = 1, and the second "ok" on its line.
    const std::vector<std::string> words = wordsOf(client.line());
    const bool state = words.size() == 3 + 2 * integers + 2 + 2 + 2 + 1 && words[words.size() - 9] == "1" &&
                       words[words.size() - 3] == "inf" && words.back() == "ok";
    if (!state) return "cut successor of " + std::to_string(words.size()) + " words";
    // A to A again: its mark, two delay windows and its edge.
    return wordsOf(client.line()).size() == 13 && client.line() == "." ? whole : "cut windows";
}

std::string optionsReply(ServerClient& client)
{
    client.sendPayload("setOptions", "trace 1");
    const std::string first = client.line();
    if (first != "ok") return refusal(client, first);
    return client.line() == "." ? whole : "cut options";
}

/// Sends a command and reads its reply: whole, outOfMemory, or what came instead.
using Command = std::string (*)(ServerClient&);

/// One row: the commands of a session, and the limits it runs under.
struct StepRow
{
    std::string name;
    size_t fromMegabytes;
    size_t toMegabytes;
    size_t stepMegabytes;
    std::vector<Command> commands;
};

struct Step
{
    const StepRow* row;
    size_t megabytes;
};

void PrintTo(const Step& step, std::ostream* out)
{
    *out << step.row->name << " " << step.megabytes << " MB";
}

// The ranges cover where each reply is built on the default build: below them the upload or the
// search runs out of memory, above them every reply is whole.
const StepRow rows[] = {
    // A state line of 4 MB stopped after 1 MB or 2 MB, and the next reply's "ok" followed it.
    {"ConcreteInitialState", 56, 68, 2, {uploadReply, concreteInitialReply}},
    // The trace of 18 MB stopped after 4, 8 or 16 MB, without its end. Below 114 MB the search ran
    // out, and freeing its states of a million words ended the server (std::terminate).
    {"Trace", 106, 162, 4, {optionsReply, uploadReply, traceReply}},
    // The state's values ran memory out while read, and their rest ran as commands.
    {"TransitionsOfAStateOfTwoMegabytes", 54, 70, 2, {uploadReply, transitionsReply}},
    // The same for a concrete state and its transition.
    {"SuccessorOfAStateOfTwoMegabytes", 54, 70, 4, {uploadReply, successorReply}},
};

std::vector<Step> allSteps()
{
    std::vector<Step> steps;
    for (const StepRow& row : rows)
        for (size_t limit = row.fromMegabytes; limit <= row.toMegabytes; limit += row.stepMegabytes)
            steps.push_back({&row, limit});
    return steps;
}

class MemorySteps : public ::testing::TestWithParam<Step>
{};

TEST_P(MemorySteps, EachReplyIsWholeOrOutOfMemoryAndTheNextCommandIsAnsweredOnce)
{
#ifdef QUORVA_SANITIZE
    GTEST_SKIP() << "needs an address-space limit, which the sanitizers do not allow";
#endif
    const Step& step = GetParam();
    ServerClient client({}, step.megabytes * megabytes);
    for (Command command : step.row->commands) {
        const std::string outcome = command(client);
        ASSERT_TRUE(outcome == whole || outcome == outOfMemory) << outcome;
        // After an upload that ran out, the commands would only be refused for want of a model.
        if (outcome == outOfMemory) break;
    }
    EXPECT_EQ(servesThenQuits(client), "serving");
}

INSTANTIATE_TEST_SUITE_P(Server, MemorySteps, ::testing::ValuesIn(allSteps()),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             return info.param.row->name + "_" + std::to_string(info.param.megabytes) + "MB";
                         });

}  // namespace
