// Models whose functions stress the compiler's analyses through the real server: each upload is
// answered, and the server goes on serving.
#include <gtest/gtest.h>

#include <string>

#include "server_client.h"

namespace {

/// One template with an edge A -> B whose guard and update both call the last of count
/// functions, each calling the one before: every analysis of the upload meets the whole chain.
std::string callChainModel(int count)
{
    std::string declarations = "int g;\nint f0(int v) { return v; }\n";
    for (int k = 1; k < count; ++k) {
        declarations +=
            "int f" + std::to_string(k) + "(int v) { return f" + std::to_string(k - 1) + "(v); }\n";
    }
    const std::string call = "f" + std::to_string(count - 1) + "(g)";
    const std::string guard = "<label kind=\"guard\">" + call + " == 0</label>\n";
    const std::string update = "<label kind=\"assignment\">g = " + call + "</label>\n";
    const std::string edge =
        "<transition><source ref=\"a\"/><target ref=\"b\"/>\n" + guard + update + "</transition>\n";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + declarations +
           "</declaration>\n<template><name>T</name>\n"
           "<location id=\"a\"><name>A</name></location>\n"
           "<location id=\"b\"><name>B</name></location>\n<init ref=\"a\"/>\n" +
           edge + "</template>\n<instantiation>P = T();</instantiation>\n<system>system P;</system>\n</nta>";
}

// The read-set analysis walked the chain one stack frame per call and the type checker's read
// sets held every function below each one: 5,000 functions overflowed the stack under the
// sanitizer, 20,000 took 9 GB and ended in SIGSEGV.
TEST(HostileFunctions, AChainOfTwentyThousandCallsUploads)
{
    ServerClient client;
    uploadModel(client, callChainModel(20000));
    ASSERT_EQ(client.line(), "ok") << client.transcript();
    ASSERT_EQ(client.line(), ".");  // no warnings
    ASSERT_EQ(client.line(), "1");  // the model is accepted
    skipReplies(client);
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript();
}

}  // namespace
