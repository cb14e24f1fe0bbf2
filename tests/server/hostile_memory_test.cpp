// Sessions that exhaust memory or send hostile command lines, through the real server: each gets
// exactly one clear reply, and the server then answers the next command and quits with status 0.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "server_client.h"

namespace {

constexpr size_t megabytes = size_t{1} << 20;

const std::string outOfMemory = "Out of memory. See \n";

/// declarations.xml with its global and template-local declarations filled in.
std::string declarationsModel(const std::string& global, const std::string& local = "")
{
    std::string xml = readModel("declarations.xml");
    xml.replace(xml.find("GLOBAL"), 6, global);
    xml.replace(xml.find("LOCAL"), 5, local);
    return xml;
}

/// Sends a model and reads the reply to its upload: "accepted" with the first variable name
/// listed, the first line of an error message, or what came instead.
std::string uploadOutcome(ServerClient& client, const std::string& xml)
{
    uploadModel(client, xml);
    const std::string first = client.line();
    if (first == "error") return "error: " + client.errorMessage().substr(0, outOfMemory.size());
    if (first != "ok") return "reply: " + first;
    const std::string errors = client.line();
    if (errors != ".") return "rejected: " + errors;
    if (client.line() != "1") return "not accepted";
    const std::string variables = client.line();
    client.group();  // the rest of the variable names, then the clocks
    client.group();
    for (std::string process = client.line(); process != "."; process = client.line()) {
        client.group();  // its template and parameter bindings
        client.line();   // its edge numbers
    }
    return "accepted " + variables.substr(0, variables.find(' '));
}

/// An upload of a model whose text is one line of size bytes.
std::string hugeUpload(ServerClient& client, size_t size)
{
    const std::string chunk(megabytes, ' ');
    client.send("newXMLSystem3\n<nta>");
    for (size_t sent = 0; sent < size; sent += chunk.size()) client.send(chunk);
    client.send("</nta>\n.\n");
    const std::string first = client.line();
    if (first != "error") return "reply: " + first;
    return "error: " + client.errorMessage().substr(0, outOfMemory.size());
}

/// An unknown command line and the message of its error reply.
std::string unknownCommand(ServerClient& client, const std::string& line)
{
    client.send(line + "\n");
    return client.error();
}

struct HostileSession
{
    std::string name;
    /// Address-space limit of the server, 0 for none.
    size_t memoryLimit;
    /// Whether the session only shows its fault when the limit is reached.
    bool needsLimit;
    std::function<std::string(ServerClient&)> session;
    std::string expected;
};

void PrintTo(const HostileSession& row, std::ostream* out) { *out << row.name; }

class Hostile : public ::testing::TestWithParam<HostileSession>
{};

TEST_P(Hostile, GetsOneClearReplyAndTheServerGoesOn)
{
    const HostileSession& row = GetParam();
    size_t limit = row.memoryLimit;
#ifdef QUORVA_SANITIZE
    // The sanitizers reserve terabytes of address space up front, so no address-space limit can
    // be set: a session that needs memory to run out cannot run, the others run without limit.
    if (row.needsLimit) GTEST_SKIP() << "needs an address-space limit, which the sanitizers do not allow";
    limit = 0;
#endif
    ServerClient client({}, limit);
    EXPECT_EQ(row.session(client), row.expected) << client.transcript().substr(0, 2000);
    EXPECT_EQ(servesThenQuits(client), "serving");
}

const std::string nulByte(1, '\0');

/// An upload of a model with a large array that must be accepted within 768 MB.
HostileSession arrayUpload(const std::string& name, const std::string& global, const std::string& local,
                           const std::string& expected)
{
    return HostileSession{name, 768 * megabytes, false,
                          [global, local](ServerClient& client) {
                              return uploadOutcome(client, declarationsModel(global, local));
                          },
                          expected};
}

/// An upload of a model that declares ten million array elements, within 512 MB, and the
/// verdict of query: the upload's outcome, and unless query is empty a blank and the verdict.
HostileSession tenMillionElements(const std::string& name, const std::string& global, const std::string& local,
                                  const std::string& query, const std::string& expected)
{
    return HostileSession{name, 512 * megabytes, true,
                          [global, local, query](ServerClient& client) {
                              const std::string outcome = uploadOutcome(client, declarationsModel(global, local));
                              return query.empty() ? outcome : outcome + " " + verdictOf(client, query);
                          },
                          expected};
}

/// Uploads a model whose function has a local array of ten million elements and asks a query
/// that calls it: each step answers or gets the out-of-memory reply.
std::string localArraySession(ServerClient& client)
{
    const std::string outcome = uploadOutcome(
        client, declarationsModel("int n; int f() { int a[10000000]; a[9999999] = 1; return a[9999999]; }"));
    if (outcome != "accepted n") return outcome == "error: " + outOfMemory ? "answered" : outcome;
    const std::string verdict = verdictOf(client, "E<> f() == 1");
    return verdict == "T" || verdict.rfind("<error " + outOfMemory, 0) == 0 ? "answered" : verdict;
}

/// Address-space limits at which memory runs out in different places of the upload and the
/// query (and one where it does not).
class OutOfMemory : public ::testing::TestWithParam<size_t>
{};

// Under 1.5 GB the upload answered "ok", then the server ended in std::terminate (SIGABRT).
TEST_P(OutOfMemory, AnUploadOrQueryGetsAnAnswerAndTheServerGoesOn)
{
#ifdef QUORVA_SANITIZE
    GTEST_SKIP() << "needs an address-space limit, which the sanitizers do not allow";
#endif
    ServerClient client({}, GetParam() * megabytes);
    EXPECT_EQ(localArraySession(client), "answered") << client.transcript().substr(0, 2000);
    EXPECT_EQ(servesThenQuits(client), "serving");
}

INSTANTIATE_TEST_SUITE_P(Server, OutOfMemory, ::testing::Values(64, 96, 128, 160, 176, 1536),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::to_string(info.param) + "MB";
                         });

INSTANTIATE_TEST_SUITE_P(
    Server, Hostile,
    ::testing::Values(
        // The clean-up of the failed set-up made the table of transitions on first use, while
        // unwinding from the exhausted memory: std::terminate.
        HostileSession{"FirstUploadRunsOutWhileCompiling", 512 * megabytes, true,
                       [](ServerClient& client) {
                           return uploadOutcome(client, readModel("large_array.xml"));
                       },
                       "error: " + outOfMemory},
        // Sixteen million channels do not fit in 160 MB; the clean-up of the half-built system
        // queued each variable's release in a growing list: std::terminate.
        HostileSession{"ChannelsRunOutWhileCompiling", 160 * megabytes, true,
                       [](ServerClient& client) {
                           return uploadOutcome(client, declarationsModel("broadcast chan c[16000000]; int n;", ""));
                       },
                       "error: " + outOfMemory},
        // The payload was read into one growing string; its rest then ran as commands.
        HostileSession{"PayloadRunsOutWhileRead", 160 * megabytes, true,
                       [](ServerClient& client) { return hugeUpload(client, 100 * megabytes); },
                       "error: " + outOfMemory},
        HostileSession{"CarriageReturnInACommand", 0, false,
                       [](ServerClient& client) { return unknownCommand(client, "ver\rsion"); },
                       "ver\\rsion: Unknown command"},
        HostileSession{"NulByteAfterACommand", 0, false,
                       [](ServerClient& client) { return unknownCommand(client, "version" + nulByte); },
                       "version\\x00: Unknown command"},
        HostileSession{"ControlCharactersAndBackslash", 0, false,
                       [](ServerClient& client) { return unknownCommand(client, "a\tb\x1b\\r\x7f"); },
                       "a\\tb\\x1B\\\\r\\x7F: Unknown command"},
        HostileSession{"LongestLineOfNulBytesIsWrittenWhole", 0, false,
                       [](ServerClient& client) { return unknownCommand(client, std::string(120, '\0')); },
                       [] {
                           std::string escaped;
                           for (int k = 0; k < 99; ++k) escaped += "\\x00";
                           return escaped + ": Unknown command";
                       }()},
        // At about 300 bytes an element the four million elements of these rows took 1.2 GB.
        arrayUpload("FourMillionIntegers", "int a[4000000];", "", "accepted a[0]"),
        arrayUpload("FourMillionMetaIntegers", "meta int a[4000000]; int n;", "", "accepted n"),
        arrayUpload("FourMillionTemplateLocalIntegers", "", "int a[4000000];", "accepted P.a[0]"),
        arrayUpload("TwoMillionBroadcastChannels", "broadcast chan c[2000000]; int n;", "", "accepted n"),
        arrayUpload("FourMillionBooleans", "bool a[4000000]; const int k = 1;", "", "accepted a[0]"),
        // At about 80 bytes an element (a record per element) ten million elements needed 1 GB
        // and ran out of these 512 MB; one record per array leaves a few words an element.
        tenMillionElements("TenMillionIntegers", "int a[10000000];", "", "E<> a[9999999] == 0",
                           "accepted a[0] T"),
        tenMillionElements("TenMillionMetaIntegers", "meta int[0,3] a[10000000]; int n;", "",
                           "E<> a[9999999] == 0", "accepted n T"),
        tenMillionElements("TenMillionTemplateLocalIntegers", "", "int a[10000000];", "E<> P.a[9999999] == 0",
                           "accepted P.a[0] T"),
        tenMillionElements("TenMillionBooleans", "bool b[10000000];", "", "E<> !b[9999999]", "accepted b[0] T"),
        // A channel took about 200 bytes: 2 GB. A search then laid out tables of some 60 bytes
        // for every declared channel, which these 512 MB did not hold; now only for those that
        // edges use.
        tenMillionElements("TenMillionBroadcastChannels", "broadcast chan c[10000000]; int n;", "",
                           "E<> n == 0", "accepted n T"),
        // A function's local array took a record and a name per element, and its initialisation
        // a push per element: 26.9 s and 3 GB.
        tenMillionElements("TenMillionFunctionLocalIntegers",
                           "int n; int f() { int a[10000000]; a[9999999] = 1; return a[9999999] + a[0]; }", "",
                           "E<> f() == 1", "accepted n T"),
        tenMillionElements("FunctionLocalRecordArray",
                           "int n; int f() { struct { int[0,3] x; bool y; } s[4000000]; s[3999999].x = 2; "
                           "return s[3999999].x + s[0].x + s[0].y; }",
                           "", "E<> f() == 2", "accepted n T"),
        // An array of records took a record per field of every element: 31.7 s and 3.3 GB.
        tenMillionElements("FiveMillionRecords", "struct { int a; int b; } s[5000000];", "",
                           "E<> s[4999999].b == 0 && s[0].a == 0", "accepted s[0].a T"),
        tenMillionElements("FiveMillionRecordsOfRangedFields", "struct { int[1,3] a; bool b; } s[5000000];",
                           "", "E<> s[4999999].a == 1 && !s[4999999].b", "accepted s[0].a T")),
    [](const ::testing::TestParamInfo<HostileSession>& info) { return info.param.name; });

}  // namespace
