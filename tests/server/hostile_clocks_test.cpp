// Models with more clocks than a zone can hold, through the real server: the upload is refused
// at the declaration that crosses the limit, a model at the limit is not, and the server goes on.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "server_client.h"

namespace {

constexpr size_t megabytes = size_t{1} << 20;

/// The most clocks a system can have, the reference clock included.
constexpr int maxClocks = 32767;

const std::string tooManyClocks =
    "Too many clocks: a system has at most 32767, the reference clock included";

/// A model with the global declarations global (one per line from line 2 of the document) and
/// the template P: A -> B with the guard c[index] >= 5, B with the invariant c[index] <= 7. With
/// instances above 0 it also has that many processes of Q, each with the local clock x.
std::string clockModel(const std::string& global, int index, int instances = 0)
{
    const std::string c = "c[" + std::to_string(index) + "]";
    std::string xml = "<nta>\n<declaration>\n" + global +
                      "</declaration>\n"
                      "<template><name>P</name>"
                      "<location id='a'><name>A</name></location>"
                      "<location id='b'><name>B</name><label kind='invariant'>" +
                      c +
                      " &lt;= 7</label></location>"
                      "<init ref='a'/>"
                      "<transition><source ref='a'/><target ref='b'/><label kind='guard'>" +
                      c + " &gt;= 5</label></transition></template>\n";
    std::string system = "system P;";
    if (instances > 0) {
        xml += "<template><name>Q</name><parameter>const int[0," + std::to_string(instances - 1) +
               "] id</parameter><declaration>\nclock x;</declaration>"
               "<location id='q'><name>Q0</name></location><init ref='q'/></template>\n";
        system = "system P, Q;";
    }
    return xml + "<system>" + system + "</system>\n</nta>\n";
}

/// Uploads xml and reads the reply in one line (see uploadResult).
std::string uploadOutcome(ServerClient& client, const std::string& xml)
{
    uploadModel(client, xml);
    return uploadResult(client);
}

// The model the rows below enlarge, with few enough clocks to check: B is reachable with c[99] in
// (6, 7].
TEST(ClockLimit, SmallModelGivesTheVerdict)
{
    ServerClient client;
    EXPECT_EQ(uploadOutcome(client, clockModel("clock c[100];\n", 99)), "accepted");
    EXPECT_EQ(verdictOf(client, "E<> P.B and c[99] > 6"), "T") << client.transcript();
    EXPECT_EQ(servesThenQuits(client), "serving");
}

struct ClockLimitCase
{
    std::string name;
    std::string xml;
    std::string outcome;  // as uploadOutcome writes it
};

void PrintTo(const ClockLimitCase& row, std::ostream* out) { *out << row.name; }

class TooManyClocks : public ::testing::TestWithParam<ClockLimitCase>
{};

// Dimension 32769 wrapped to 1 in the zone's 15-bit dimension field: E<> P.B and c[32767] > 6
// answered F. Dimension 32768 wrapped to 0: the query ended the server with SIGSEGV.
TEST_P(TooManyClocks, IsRefusedAtTheDeclarationAndTheServerGoesOn)
{
    // A limit in case the model is accepted: its zones then run out of it instead of taking
    // gigabytes (the sanitizers allow no limit; there the refusal must come before any zone).
    size_t limit = 1024 * megabytes;
#ifdef QUORVA_SANITIZE
    limit = 0;
#endif
    ServerClient client({}, limit);
    EXPECT_EQ(uploadOutcome(client, GetParam().xml), GetParam().outcome) << client.transcript().substr(0, 2000);
    EXPECT_EQ(servesThenQuits(client), "serving");
}

INSTANTIATE_TEST_SUITE_P(
    Server, TooManyClocks,
    ::testing::Values(
        ClockLimitCase{"ArrayOfTwoClocksTooMany", clockModel("clock c[32768];\n", 32767),
                       tooManyClocks + " @ /nta/declaration 2:8"},
        ClockLimitCase{"ArrayOfOneClockTooMany", clockModel("clock c[32767];\n", 32766),
                       tooManyClocks + " @ /nta/declaration 2:8"},
        // The third declaration crosses the limit, not the first two.
        ClockLimitCase{"LastOfThreeArrays", clockModel("clock c[16000];\nclock a[16000];\nclock b[1000];\n", 5),
                       tooManyClocks + " @ /nta/declaration 4:8"},
        ClockLimitCase{"LocalClockOfEachOfManyProcesses", clockModel("clock c[1];\n", 0, maxClocks - 1),
                       tooManyClocks + " @ /nta/template[2]/declaration 2:1"}),
    [](const ::testing::TestParamInfo<ClockLimitCase>& info) { return info.param.name; });

/// Sends the option lines and reads their "ok" and ".".
void setOptions(ServerClient& client, const std::string& lines)
{
    client.send("setOptions\n" + lines + "\n.\n");
    ASSERT_EQ(client.line(), "ok") << client.transcript();
    ASSERT_EQ(client.line(), ".");
}

// A model with every clock a zone can hold compiles; the fastest trace, which needs a clock of
// its own, is refused with its reason (before any zone: a zone of that dimension takes 4 GB),
// and with another trace the zones run out of the memory the server may have. The refused
// upload loads nothing: it stayed loaded, and with "trace 0" the next command built its zones.
TEST(ClockLimit, ModelAtTheLimitUploadsAndAClockMoreForTheFastestTraceIsRefused)
{
    size_t limit = 1024 * megabytes;
#ifdef QUORVA_SANITIZE
    GTEST_SKIP() << "needs an address-space limit, which the sanitizers do not allow";
#endif
    ServerClient client({}, limit);
    const std::string atTheLimit = clockModel("clock c[32766];\n", 32765);
    const std::string refusal = "error: Too many clocks for the fastest trace, which needs a clock of its "
                                "own: a system has at most 32767, the reference clock included";
    setOptions(client, "trace 3");
    EXPECT_EQ(uploadOutcome(client, atTheLimit), refusal);
    setOptions(client, "trace 0");
    client.send("getInitialState\n");
    EXPECT_EQ(client.error(), "No system received") << client.transcript().substr(0, 2000);

    // After an accepted upload, the model before the refused one stays current.
    EXPECT_EQ(uploadOutcome(client, clockModel("clock c[100];\n", 99)), "accepted");
    setOptions(client, "trace 3");
    EXPECT_EQ(uploadOutcome(client, atTheLimit), refusal);
    setOptions(client, "trace 0");
    EXPECT_EQ(verdictOf(client, "E<> P.B and c[99] > 6"), "T") << client.transcript().substr(0, 2000);

    EXPECT_EQ(uploadOutcome(client, atTheLimit).substr(0, 22), "error: Out of memory. ");
    EXPECT_EQ(servesThenQuits(client), "serving");
}

}  // namespace
