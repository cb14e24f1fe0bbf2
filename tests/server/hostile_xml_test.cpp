// Uploads whose XML is broken or built to cost time and memory, through the real server: each is
// refused with its reason at its place, soon, and the server goes on serving.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "server_client.h"

namespace {

/// A model of one template with count locations, instantiated once.
std::string withLocations(int count)
{
    std::string xml = "<nta><template><name>T</name>";
    for (int k = 0; k < count; ++k) xml += "<location id='i" + std::to_string(k) + "'/>";
    return xml + "<init ref='i0'/></template><system>system T;</system></nta>";
}

/// A model whose one location, on the second line, has count attributes.
std::string withAttributes(int count)
{
    std::string location = "<location id='a'";
    for (int k = 1; k < count; ++k) location += " x" + std::to_string(k) + "='1'";
    return "<nta>\n<template><name>T</name>" + location + "/><init ref='a'/></template><system>system T;</system></nta>";
}

struct HostileCase
{
    std::string name;
    std::string xml;
    std::string outcome;  // as uploadResult writes it
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

class HostileXml : public ::testing::TestWithParam<HostileCase>
{};

// Each fault of the XML itself was answered "Unexpected end of XML document", its reason only on
// standard error; 100,000 attributes on one element took 31.5 s; a document of millions of
// locations was read and built in full before it was refused.
TEST_P(HostileXml, IsRefusedWithItsReasonAndTheServerGoesOn)
{
    ServerClient client;
    uploadModel(client, readModel("counter.xml"));
    skipReplies(client);
    uploadModel(client, GetParam().xml);
    EXPECT_EQ(uploadResult(client), GetParam().outcome);
    // The model uploaded before stays in use.
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
    skipReplies(client);
    EXPECT_EQ(servesThenQuits(client), "serving");
}

INSTANTIATE_TEST_SUITE_P(
    Server, HostileXml,
    ::testing::Values(
        HostileCase{"InvalidUtf8", "<nta>\n<declaration>int \xff x;</declaration></nta>",
                    "Input is not proper UTF-8, indicate encoding ! Bytes: 0xFF 0x20 0x78 0x3B @  2:18"},
        HostileCase{"NulByte", std::string("<nta>\n<declaration>int \0 x;</declaration></nta>", 45),
                    "Char 0x0 out of allowed range @  2:18"},
        HostileCase{"CharacterReferenceOutOfRange", "<nta>\n  <declaration>&#1114112;</declaration></nta>",
                    "xmlParseCharRef: character reference out of bounds @  2:26"},
        HostileCase{"HugeTextNode", "<nta><declaration>" + std::string(10000001, 'a') + "</declaration></nta>",
                    "xmlSAX2Characters: huge text node @  1:10000020"},
        HostileCase{"MismatchedEndTag", "<nta><declaration>int a;</declaration\n",
                    "expected '>' @  2:1"},
        // Documents without a root element were answered "Extra content at the end of the
        // document"; content after the root still is. Only blanks, a declaration and comments
        // make an empty document: "hello", text before the root, a CDATA section or an open
        // comment was answered "Document is empty" too.
        HostileCase{"EmptyPayload", "\n", "Document is empty @  1:1"},
        HostileCase{"BlankLines", "\n  \n\t\n", "Document is empty @  1:1"},
        HostileCase{"OnlyADeclarationAndAComment", "<?xml version=\"1.0\"?>\n<!-- <nta> -->\n",
                    "Document is empty @  1:1"},
        HostileCase{"NotXml", "modelCheck", "Start tag expected, '<' not found @  1:1"},
        HostileCase{"TextBeforeTheRoot", "<?xml version=\"1.0\"?>\nhello<nta/>",
                    "Start tag expected, '<' not found @  2:1"},
        HostileCase{"OnlyACdataSection", "<![CDATA[x]]>", "StartTag: invalid element name @  1:2"},
        HostileCase{"OpenComment", "<!-- ", "Comment not terminated @  2:1"},
        HostileCase{"CommentWithADoubleHyphen", "<!-- a -- b -->",
                    "Double hyphen within comment: <!-- a @  1:8"},
        HostileCase{"ContentAfterTheRoot", "<nta/><x/>", "Extra content at the end of the document @  1:7"},
        HostileCase{"ElementWith100000Attributes", withAttributes(100000),
                    "Too many attributes in one element: at most 64 are supported @  2:25"},
        HostileCase{"MoreLocationsThanASystemCanHave", withLocations(70000),
                    "Cannot handle systems with more than 65535 locations @ /nta/template[1]/location[65536] 1:1"},
        // A document that is well formed but ends before the system is still answered so.
        HostileCase{"EndsBeforeTheSystem", "<nta/>", "error: Unexpected end of XML document"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
