// Models that declare sixteen million channels, through the real server: the searches, the
// symbolic transition listing and the concrete step answer as they do with two channels, again
// and again, within memory that holds the model, and the server then serves the next command.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "server_client.h"

namespace {

constexpr size_t megabytes = size_t{1} << 20;

struct ChannelModel
{
    const char* name;
    const char* channels;  ///< the channel declarations
    const char* first;     ///< the channel of edge 0 of both processes
    const char* second;    ///< the channel of edge 1 of both processes
};

void PrintTo(const ChannelModel& row, std::ostream* out) { *out << row.name; }

std::string channelModel(const ChannelModel& row)
{
    std::string xml = readModel("channel_array.xml");
    xml.replace(xml.find("CHANNELS"), 8, row.channels);
    for (size_t at = xml.find("FIRST"); at != std::string::npos; at = xml.find("FIRST"))
        xml.replace(at, 5, row.first);
    for (size_t at = xml.find("SECOND"); at != std::string::npos; at = xml.find("SECOND"))
        xml.replace(at, 6, row.second);
    return xml;
}

/// Sends command and then "version"; the lines of the reply to command, joined by newlines
/// (the reply's own ending included), or what came instead of the banner.
std::string replyTo(ServerClient& client, const std::string& command)
{
    client.send(command + "version\n");
    std::string reply;
    for (std::string line = client.line(); line.rfind("QUORVA version", 0) != 0; line = client.line()) {
        if (line == "<eof>" || line == "<timeout>") return reply + line;
        reply += line + "\n";
    }
    return reply.substr(0, reply.size() - 3);  // the "ok" of version
}

/// The initial state of every row: both processes in A, n = 0, no clock but the reference.
const std::string transitionsOfTheInitialState = "getTransitions\n0 0 \n.\n.\n0 \n.\n";
/// Both transitions of the initial state, each with its successor: edge 0 counts n up.
const std::string bothTransitions = "ok\n"
                                    "0\n0 0 \n.\n.\n0 \n.\n2 0 1 1 1 \n.\n0 0 \n.\n.\n1 \n.\n"
                                    "0\n0 0 \n.\n.\n0 \n.\n2 0 2 1 2 \n.\n0 0 \n.\n.\n0 \n.\n"
                                    "\n.\n";
/// The concrete step on edge 0 of both processes from the initial state.
const std::string stepOnTheFirstChannel = "concreteGetSuccessor\n0 2 0 0 2 0 0\n2 0 0 1 0\n.\n";
/// The successor (n = 1), then both transitions from it with their delay windows.
const std::string successorAndItsTransitions =
    "ok\n2 0 0 2 1 0 0 0 inf 1 ok\n"
    "0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 0 1 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 1 1 1 \n.\n";

class ChannelArrays : public ::testing::TestWithParam<ChannelModel>
{};

TEST_P(ChannelArrays, AnswerEveryCommandAsTwoChannelsDo)
{
    // The upload of sixteen million channels takes some 350 MB; a listing laid out lists for
    // every declared channel and took 1.1 GB, a search 1.7 GB, at every command.
    size_t limit = 768 * megabytes;
#ifdef QUORVA_SANITIZE
    limit = 0;  // the sanitizers reserve terabytes of address space up front
#endif
    ServerClient client({}, limit);
    uploadModel(client, channelModel(GetParam()));
    skipReplies(client);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(verdictOf(client, "E<> n == 2"), "T");
        EXPECT_EQ(verdictOf(client, "A[] not deadlock"), "T");
        EXPECT_EQ(replyTo(client, transitionsOfTheInitialState), bothTransitions);
        EXPECT_EQ(replyTo(client, stepOnTheFirstChannel), successorAndItsTransitions);
    }
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Server, ChannelArrays,
    ::testing::Values(ChannelModel{"TwoChannels", "chan c[2];", "c[0]", "c[1]"},
                      ChannelModel{"SixteenMillionChannels", "chan c[16777216];", "c[1]", "c[16777215]"},
                      ChannelModel{"SixteenMillionBroadcastChannels", "broadcast chan c[16777216];", "c[1]",
                                   "c[16777215]"},
                      ChannelModel{"SixteenMillionChannelsThatNoEdgeUses", "chan c[16777216]; chan d, e;", "d",
                                   "e"},
                      ChannelModel{"SixteenMillionBroadcastChannelsThatNoEdgeUses",
                                   "broadcast chan c[16777216]; broadcast chan d, e;", "d", "e"}),
    [](const ::testing::TestParamInfo<ChannelModel>& info) { return std::string(info.param.name); });

}  // namespace
