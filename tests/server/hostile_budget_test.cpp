// Models that would keep the server busy for minutes or hours: deep unrolled quantifiers, long
// loops of every form, expansions that grow past what a model may compile to. Each session gets
// an answer or a clear error within seconds, and the server goes on serving.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "server_client.h"

namespace {

/// The text with &, < and > written as XML entities.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

struct Edge
{
    std::string select;
    std::string guard;
};

/// A model of one process P with locations A and B and the edges from A to B.
std::string model(const std::string& declarations, const std::vector<Edge>& edges)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + escaped(declarations) +
                      "</declaration>\n<template><name>T</name><location id=\"a\"><name>A</name></location>"
                      "<location id=\"b\"><name>B</name></location><init ref=\"a\"/>\n";
    for (const Edge& edge : edges) {
        xml += "<transition><source ref=\"a\"/><target ref=\"b\"/>";
        if (!edge.select.empty()) xml += "<label kind=\"select\">" + escaped(edge.select) + "</label>";
        if (!edge.guard.empty()) xml += "<label kind=\"guard\">" + escaped(edge.guard) + "</label>";
        xml += "</transition>\n";
    }
    return xml + "</template>\n<instantiation>P = T();</instantiation>\n<system>system P;</system>\n</nta>\n";
}

/// term joined count times by op.
std::string repeated(const std::string& term, const std::string& op, int count)
{
    std::string out = term;
    for (int k = 1; k < count; ++k) out += op + term;
    return out;
}

struct HostileCase
{
    std::string name;
    std::string xml;
    std::string query;     // empty: the upload itself must be refused
    std::string expected;  // the verdict letter, or a text of the upload's error reply
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

/// What the server answered to the upload, up to its closing "0" (refused) or "1" (accepted).
std::string uploadReply(ServerClient& client)
{
    std::string reply;
    for (std::string line = client.line(); line != "0" && line != "1"; line = client.line()) {
        reply += line + "\n";
        if (line == "<eof>" || line == "<timeout>") break;
    }
    return reply;
}

std::vector<HostileCase> hostileCases()
{
    const std::string functions = "bool f0(int[0,65535] j) { return j < 0; }\n"
                                  "bool f1() { return exists (j : int[0,65535]) f0(j); }\n"
                                  "bool f2() { return exists (j : int[0,65535]) f1(); }\n"
                                  "bool f3() { return exists (j : int[0,65535]) f2(); }\n";
    const std::string loopOverAForall =
        "bool f() { int v = 0; int[0,2] i = 0; while (i >= 0) { i = 1 - i;"
        " if (forall (k : int[0,65535]) v != k + 1) { v = 0; } } return true; }\n";
    std::vector<Edge> sixtyFourSelects(64, Edge{"i : int[0,65535]", ""});
    return {
        // 2^48 calls of f0: nothing counted calls, two levels took 145 s for one guard.
        {"QuantifiersThreeFunctionsDeep", model(functions, {{"", "!f3()"}}), "E<> P.B", "E"},
        // Each round runs 65,536 instances: 27 hours before the loop budget was spent.
        {"LoopOverAnUnrolledForall", model(loopOverAForall, {{"", "f()"}}), "E<> P.B", "E"},
        // One round more than the loop budget, in the two forms whose last round went uncounted.
        {"DoWhilePastTheLoopBudget",
         model("bool f() { int[0,200000000] i = 0; do { i++; } while (i < 100000001); return true; }\n",
               {{"", "f()"}}),
         "E<> P.B", "E"},
        {"RangeLoopPastTheLoopBudget",
         model("bool f() { int[0,200000000] n = 0; for (i : int[0,100000000]) { n = i; } return true; }\n",
               {{"", "f()"}}),
         "E<> P.B", "E"},
        // 34 s and 2.1 GB to compile.
        {"SixtyFourSelectsOfEveryValue", model("", sixtyFourSelects), "",
         "The select brings the model's expansions to 2621440 parts, more than the 2097152 supported"},
        // 190 s and 2.7 GB to compile.
        {"ForallOverALongBody",
         model("int a[10];\n", {{"", "forall (k : int[0,65535]) " + repeated("a[k % 10]", " + ", 500) + " > 0"}}),
         "", "The quantifier brings the model's expansions to"},
    };
}

class HostileBudget : public ::testing::TestWithParam<HostileCase>
{};

TEST_P(HostileBudget, AnswersWithinSecondsAndServesOn)
{
    const HostileCase& row = GetParam();
    ServerClient client;
    uploadModel(client, row.xml);
    if (row.query.empty()) {
        const std::string reply = uploadReply(client);
        EXPECT_NE(reply.find(row.expected), std::string::npos) << reply;
    } else {
        ASSERT_EQ(client.line(), "ok") << client.transcript();
        ASSERT_EQ(client.line(), ".") << client.transcript();
        ASSERT_EQ(client.line(), "1") << client.transcript();
        skipReplies(client);
        EXPECT_EQ(verdictOf(client, row.query), row.expected) << client.transcript();
    }
    EXPECT_EQ(servesThenQuits(client), "serving");
}

INSTANTIATE_TEST_SUITE_P(Server, HostileBudget, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
