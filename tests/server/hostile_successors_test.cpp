// One state with thousands of successors, through the real server: the search reports to the job
// while it generates them, so a client that closes the output ends the server within seconds, and
// the successors of a broadcast to thousands of receivers are not all kept in memory.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <string>

#include "server_client.h"

namespace {

constexpr size_t megabytes = size_t{1} << 20;

/// A model of the templates, each with the parameter i of 0 to n - 1, after the global
/// declarations; system names the templates whose processes make the system.
std::string processesModel(int n, const std::string& global, const std::string& templates,
                           const std::string& system)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>const int N = " +
           std::to_string(n) + ";\ntypedef int[0,N-1] id_t;\n" + global + "</declaration>\n" + templates +
           "<system>system " + system + ";</system>\n</nta>\n";
}

/// A template of one edge from A to B.
std::string oneEdgeTemplate(const std::string& name)
{
    return "<template><name>" + name +
           "</name><parameter>const id_t i</parameter>"
           "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name></location>"
           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/></transition></template>\n";
}

/// 2,000 processes that can each move once, and a state of 12 MB: the initial state has 2,000
/// successors, each a copy of it, and took some 20 seconds before the search looked at its job.
std::string manyLargeSuccessors()
{
    return processesModel(2000, "int big[3000000];\n", oneEdgeTemplate("T"), "T");
}

/// n processes that each send and receive on one broadcast channel, in one location: each of the
/// n transitions of the initial state takes every other process and leads back to that state.
/// Each transition was kept as it was made, 8 bytes a process, for as long as the model lived:
/// 4,000 processes held 128 MB, 32,767 of them grew to gigabytes within a minute.
std::string broadcastToAll(int n)
{
    const std::string loop =
        "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"synchronisation\">";
    return processesModel(n, "broadcast chan c;\nint v;\n",
                          "<template><name>P</name><parameter>const id_t i</parameter>"
                          "<location id=\"a\"><name>A</name></location><init ref=\"a\"/>" +
                              loop + "c!</label></transition>" + loop +
                              "c?</label></transition></template>\n",
                          "P");
}

/// Uploads the model and reads its reply in full.
void upload(ServerClient& client, const std::string& xml)
{
    uploadModel(client, xml);
    skipReplies(client);
}

TEST(HostileSuccessors, ClosedOutputEndsTheServerInsideOneStatesSuccessors)
{
    ServerClient client;
    upload(client, manyLargeSuccessors());
    client.sendPayload("modelCheck", "E<> T(1999).B and T(0).A");
    EXPECT_EQ(client.closeOutputAndWait(10), "signal " + std::to_string(SIGPIPE));
}

TEST(HostileSuccessors, BroadcastToAllAnswersWithinLittleMemory)
{
    size_t limit = 96 * megabytes;  // enough for the search, not for the transitions
#ifdef QUORVA_SANITIZE
    // The sanitizers reserve terabytes of address space up front: no limit can be set.
    limit = 0;
#endif
    ServerClient client({}, limit);
    upload(client, broadcastToAll(4000));
    EXPECT_EQ(verdictOf(client, "E<> v == 1"), "F");
    EXPECT_EQ(servesThenQuits(client), "serving");
}

TEST(HostileSuccessors, ClosedOutputEndsABroadcastToAll)
{
    ServerClient client;
    upload(client, broadcastToAll(32767));
    client.sendPayload("modelCheck", "E<> v == 1");
    EXPECT_EQ(client.closeOutputAndWait(10), "signal " + std::to_string(SIGPIPE));
}

}  // namespace
