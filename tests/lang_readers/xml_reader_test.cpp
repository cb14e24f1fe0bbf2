// The XML model reader: element order, XPaths, names, structural faults, the joining of text
// children, and documents that try to make the reader open other files.

#include "logging_builder.h"
#include "model_files.h"

#include "lang/core/system.h"
#include "lang/readers/system_builder.h"
#include "lang/readers/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testlog::LoggingBuilder;

// The template, location, edge and end operations of a trace, in order.
std::vector<std::string> structure(const LoggingBuilder& builder)
{
    // Instantiation calls such as "process(S)" also begin with "proc", so they are kept alongside
    // the template, location and edge callbacks.
    std::vector<std::string> calls;
    for (const testlog::Call& call : builder.calls) {
        // rfind with a start position of 0 is a starts-with test: it can only match at index 0.
        if (call.text.rfind("proc", 0) == 0 || call.text == "done()") {
            calls.push_back(call.text);
        }
    }
    return calls;
}

// The path of every text the reader started, in order.
std::vector<std::string> textPaths(const LoggingBuilder& builder)
{
    std::vector<std::string> paths;
    for (const testlog::PositionRecord& record : builder.positions) {
        if (record.line == 1 && record.offset == 0) {
            paths.push_back(record.path);
        }
    }
    return paths;
}

// A document with one template named T around the given template body.
std::string withTemplate(const std::string& body)
{
    // The system line instantiates T, so a document built here is complete unless the body itself
    // breaks the template.
    return "<nta><template><name>T</name>" + body + "</template><system>system T;</system></nta>";
}

// Reads the document into a new system through a system builder.
class XmlSystem : public ::testing::Test
{
protected:
    // Each test gets a fresh system, so the globals and errors it checks come only from its own
    // read calls.
    VELK::TimedAutomataSystem system;

    int read(const std::string& xml)
    {
        VELK::SystemBuilder builder(&system);
        // The size is passed with the pointer, so the reader gets the whole string.
        return VELK::parseXMLModelBuffer(xml.data(), xml.size(), &builder, true);
    }

    // getIndexOf gives -1 for a name missing from the global frame, so this is true only when a
    // declaration in the document reached the system.
    bool declaresGlobal(const std::string& name) { return system.getGlobals().frame.getIndexOf(name) != -1; }
};

// Reads the two-template fixture through the logging builder and pins both the callback order and
// the XPath of each text the reader started.
TEST(XmlReader, ReportsElementsInDocumentOrderWithTheirXPaths)
{
    LoggingBuilder builder;
    const std::string xml = modelfiles::modelText("two_templates.xml");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), "");
    // Within each template, locations come first, then the commit and initial markings, then the
    // edges. Each edge's select, guard, sync and update fall between its begin and end.
    // Instantiations and done() follow all templates.
    EXPECT_EQ(structure(builder), (std::vector<std::string>{"procBegin(Sender)",
                                                            "procState(Idle,true)",
                                                            "procState(Sent,false)",
                                                            "procStateCommit(Sent)",
                                                            "procStateInit(Idle)",
                                                            "procEdgeBegin(Idle,Sent,true)",
                                                            "procSelect(i)",
                                                            "procGuard()",
                                                            "procSync(1)",
                                                            "procUpdate()",
                                                            "procEdgeEnd(Idle,Sent)",
                                                            "procEdgeBegin(Sent,Idle,true)",
                                                            "procEdgeEnd(Sent,Idle)",
                                                            "procEnd()",
                                                            "procBegin(Receiver)",
                                                            "procState(Wait,false)",
                                                            "procStateInit(Wait)",
                                                            "procEdgeBegin(Wait,Wait,true)",
                                                            "procSync(0)",
                                                            "procUpdate()",
                                                            "procEdgeEnd(Wait,Wait)",
                                                            "procEnd()",
                                                            "process(S)",
                                                            "process(Receiver)",
                                                            "done()"}));
    // Indices are 1-based and count same-named siblings, e.g. label[1] to label[4] under
    // transition[1]. The bare template path recurs between groups of its children, so the test
    // pins the exact sequence and not merely a set.
    EXPECT_EQ(textPaths(builder), (std::vector<std::string>{"/nta/declaration",
                                                            "/nta/template[1]/name",
                                                            "/nta/template[1]/parameter",
                                                            "/nta/template[1]",
                                                            "/nta/template[1]/declaration",
                                                            "/nta/template[1]/location[1]/name",
                                                            "/nta/template[1]/location[1]/label[1]",
                                                            "/nta/template[1]/location[1]",
                                                            "/nta/template[1]/location[2]/name",
                                                            "/nta/template[1]/location[2]",
                                                            "/nta/template[1]",
                                                            "/nta/template[1]/transition[1]",
                                                            "/nta/template[1]/transition[1]/label[1]",
                                                            "/nta/template[1]/transition[1]/label[2]",
                                                            "/nta/template[1]/transition[1]/label[3]",
                                                            "/nta/template[1]/transition[1]/label[4]",
                                                            "/nta/template[1]/transition[2]",
                                                            "/nta/template[1]",
                                                            "/nta/template[2]/name",
                                                            "/nta/template[2]",
                                                            "/nta/template[2]/location[1]/name",
                                                            "/nta/template[2]/location[1]",
                                                            "/nta/template[2]",
                                                            "/nta/template[2]/transition[1]",
                                                            "/nta/template[2]/transition[1]/label[1]",
                                                            "/nta/template[2]/transition[1]/label[2]",
                                                            "/nta/template[2]",
                                                            "/nta/instantiation",
                                                            "/nta/system"}));
}

// Reads the same fixture from disk and from memory.
TEST(XmlReader, FileAndMemoryReadTheSameModel)
{
    LoggingBuilder fromMemory;
    LoggingBuilder fromFile;
    const std::string xml = modelfiles::modelText("two_templates.xml");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &fromMemory, true), 0);
    ASSERT_EQ(VELK::parseXMLModelFile(modelfiles::modelPath("two_templates.xml").c_str(), &fromFile, true),
              0);
    // The whole trace must match, not just the structural calls, and so must the text paths.
    EXPECT_EQ(fromFile.trace(), fromMemory.trace());
    EXPECT_EQ(textPaths(fromFile), textPaths(fromMemory));
}

// A null buffer, a missing file and a directory each give -1.
TEST(XmlReader, NoReaderMeansMinusOneAndNoCallback)
{
    LoggingBuilder builder;
    EXPECT_EQ(VELK::parseXMLModelBuffer(nullptr, &builder, true), -1);
    EXPECT_EQ(VELK::parseXMLModelFile("/nonexistent/model.xml", &builder, true), -1);
    // TempDir names an existing directory, which cannot be read as a model document.
    EXPECT_EQ(VELK::parseXMLModelFile(::testing::TempDir().c_str(), &builder, true), -1);  // a directory
    // Both record lists stay empty, so each failure happens before any builder callback.
    EXPECT_TRUE(builder.calls.empty());
    EXPECT_TRUE(builder.positions.empty());
}

// One row of the structural-fault table: the test name, the document and the exact text the reader
// must throw.
struct StructureCase
{
    const char* name;
    std::string xml;
    const char* message;
};

class StructuralFaults : public ::testing::TestWithParam<StructureCase>
{};

// Structural faults reach the caller as std::runtime_error and not as model errors.
TEST_P(StructuralFaults, AreThrownWithTheirText)
{
    VELK::TimedAutomataSystem system;
    VELK::SystemBuilder builder(&system);
    try {
        VELK::parseXMLModelBuffer(GetParam().xml.c_str(), &builder, true);
        // Reaching this line means the parse returned normally instead of throwing.
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), GetParam().message);
    }
}

// A valid location with id a and name A, used as the base that the transition and init faults are
// built around.
const char* const locationA = "<location id='a'><name>A</name></location>";

// A root that is a known tag other than nta gets its own message, distinct from an unknown root. A
// document ending without a system element, or a last template without init, is reported as an
// unexpected end. Unresolved refs and absent ref attributes on source, target and init share
// "Missing reference".
INSTANTIATE_TEST_SUITE_P(
    XmlReader, StructuralFaults,
    ::testing::Values(
        StructureCase{"RootOfAnotherKnownTag", "<system>system T;</system>", "Missing nta element"},
        StructureCase{"UnknownRoot", "<model/>", "Unknown tag in XML file"},
        StructureCase{"UnknownTagInside", "<nta><declaration>int x;</declaration><comments/></nta>",
                      "Unknown tag in XML file"},
        StructureCase{"UnknownTagInLocation",
                      withTemplate("<location id='a'><colour/></location><init ref='a'/>"),
                      "Unknown tag in XML file"},
        StructureCase{"EmptyNta", "<nta/>", "Unexpected end of XML document"},
        StructureCase{"MissingSystem", "<nta><declaration>int x;</declaration></nta>",
                      "Unexpected end of XML document"},
        StructureCase{"MissingInitOfLastTemplate",
                      "<nta><template><name>T</name><location id='a'/></template></nta>",
                      "Unexpected end of XML document"},
        StructureCase{"MissingSource",
                      withTemplate(std::string(locationA) +
                                   "<init ref='a'/><transition><target ref='a'/></transition>"),
                      "Missing source element"},
        StructureCase{"MissingTarget",
                      withTemplate(std::string(locationA) +
                                   "<init ref='a'/><transition><source ref='a'/></transition>"),
                      "Missing target element"},
        StructureCase{"UnknownSourceId",
                      withTemplate(std::string(locationA) + "<init ref='a'/><transition><source ref='b'/>"
                                                            "<target ref='a'/></transition>"),
                      "Missing reference"},
        StructureCase{"TargetWithoutRef",
                      withTemplate(std::string(locationA) + "<init ref='a'/><transition><source ref='a'/>"
                                                            "<target/></transition>"),
                      "Missing reference"},
        StructureCase{"UnknownInitId", withTemplate(std::string(locationA) + "<init ref='z'/>"),
                      "Missing reference"}),
    [](const ::testing::TestParamInfo<StructureCase>& info) { return info.param.name; });

// A document with the given number of locations in each of its templates; every template is
// instantiated.
std::string withLocations(const std::vector<int>& perTemplate)
{
    // Builds the document as text, one template after another, while the system line collects the
    // template names.
    std::string xml = "<nta>";
    std::string system = "system";
    // Location ids run across all templates, so {2, 1} gives i0 and i1 in T0 and i2 in T1.
    int id = 0;
    for (size_t t = 0; t < perTemplate.size(); ++t) {
        const std::string name = "T" + std::to_string(t);
        xml += "<template><name>" + name + "</name>";
        // Each template's init names its own first location, so every template is valid on its
        // own.
        const int first = id;
        for (int k = 0; k < perTemplate[t]; ++k) {
            xml += "<location id='i" + std::to_string(id++) + "'/>";
        }
        xml += "<init ref='i" + std::to_string(first) + "'/></template>";
        // For two templates this yields "system T0, T1".
        system += (t == 0 ? " " : ", ") + name;
    }
    return xml + "<system>" + system + ";</system></nta>";
}

// One row of the document-fault table. The expected text is the single model error the reader
// records, with its place.
struct DocumentFaultCase
{
    const char* name;
    std::string xml;
    const char* diagnostic;  // as modelfiles::describe writes it, columns from 0
};

// gtest prints parameter values through PrintTo; printing only the name keeps a failing
// HugeTextNode row from dumping its ten-million-character document.
void PrintTo(const DocumentFaultCase& row, std::ostream* out) { *out << row.name; }

class DocumentFaults : public ::testing::TestWithParam<DocumentFaultCase>
{};

// The faults of the XML itself were all thrown as "Unexpected end of XML document", the reason
// only on standard error. Now each is the one error of the model, at the document's line and
// column (the empty path names the document) or at the element that passes a limit.
TEST_P(DocumentFaults, AreTheOneErrorOfTheModelAtTheirPlace)
{
    // The system builder stores faults as model errors that describe can render with their place.
    VELK::TimedAutomataSystem system;
    VELK::SystemBuilder builder(&system);
    const std::string& xml = GetParam().xml;
    // Document faults do not throw: the read returns 0 and the fault is left as a model error. The
    // explicit size lets the NulByte row keep the bytes after its embedded NUL.
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.data(), xml.size(), &builder, true), 0);
    // Exactly one error is expected, so a fault must not also produce follow-up errors.
    EXPECT_EQ(modelfiles::describe(system.getErrors()), std::vector<std::string>{GetParam().diagnostic});
}

// A model whose one location, on the second line, has count attributes.
std::string withAttributes(int count)
{
    // The id counts as one attribute, so the loop adds count - 1 more: 65 gives id plus a1 to a64.
    std::string location = "<location id='a'";
    for (int k = 1; k < count; ++k) {
        location += " a" + std::to_string(k) + "='1'";
    }
    return "<nta>\n<template><name>T</name>" + location + "/><init ref='a'/></template><system>system T;</system></nta>";
}

// Library positions are a 1-based line and a 0-based column after the empty path. The two location
// rows instead name the XPath of the 65536th location, with 1:0 as the start of its text. {65535,
// 1} fails in template 2 because the limit counts locations over all templates.
INSTANTIATE_TEST_SUITE_P(
    XmlReader, DocumentFaults,
    ::testing::Values(
        // Read in pieces, the library reports a text without a root element as extra content
        // at its end, and any text before the root as an empty document.
        DocumentFaultCase{"EmptyDocument", "", "Document is empty @  1:0"},
        DocumentFaultCase{"BlankLines", "\n\n", "Document is empty @  1:0"},
        DocumentFaultCase{"OnlyADeclaration", "<?xml version='1.0'?>\n", "Document is empty @  1:0"},
        DocumentFaultCase{"OnlyComments", "<!-- a -->\n<!-- <nta/> -->", "Document is empty @  1:0"},
        DocumentFaultCase{"OnlyText", "hello", "Start tag expected, '<' not found @  1:0"},
        DocumentFaultCase{"TextBeforeTheRoot", "<!-- a -->\n  hello<nta/>",
                          "Start tag expected, '<' not found @  2:2"},
        DocumentFaultCase{"OnlyACdataSection", "<![CDATA[x]]>", "StartTag: invalid element name @  1:1"},
        DocumentFaultCase{"OpenComment", "<!-- ", "Comment not terminated @  1:5"},
        DocumentFaultCase{"OnlyALessThanSign", "<", "StartTag: invalid element name @  1:1"},
        DocumentFaultCase{"OnlyAProcessingInstruction", "<?xml-model href='m'?>",
                          "Start tag expected, '<' not found @  1:22"},
        DocumentFaultCase{"UnsupportedVersion", "<?xml version='2.0'?>", "Unsupported version '2.0' @  1:19"},
        DocumentFaultCase{"DuplicateAttributeOnTheRoot", "<nta a='1' a='2'/>",
                          "Attribute a redefined @  1:16"},
        DocumentFaultCase{"ContentAfterTheRoot", "<nta/><x/>", "Extra content at the end of the document @  1:6"},
        DocumentFaultCase{"MismatchedEndTag", "<nta><declaration>int x;</nta>",
                          "Opening and ending tag mismatch: declaration line 1 and nta @  1:30"},
        DocumentFaultCase{"InvalidUtf8", "<nta>\n<declaration>int \xff x;</declaration></nta>",
                          "Input is not proper UTF-8, indicate encoding ! Bytes: 0xFF 0x20 0x78 0x3B @  2:17"},
        DocumentFaultCase{"NulByte", std::string("<nta>\n<declaration>int \0 x;</declaration></nta>", 45),
                          "Char 0x0 out of allowed range @  2:17"},
        DocumentFaultCase{"CharacterReferenceOutOfRange", "<nta>\n  <declaration>&#1114112;</declaration></nta>",
                          "xmlParseCharRef: character reference out of bounds @  2:25"},
        DocumentFaultCase{"HugeTextNode", "<nta><declaration>" + std::string(10000001, 'a') + "</declaration></nta>",
                          "xmlSAX2Characters: huge text node @  1:10000019"},
        DocumentFaultCase{"TooManyAttributes", withAttributes(65),
                          "Too many attributes in one element: at most 64 are supported @  2:24"},
        DocumentFaultCase{"TooManyLocationsInOneTemplate", withLocations({65536}),
                          "Cannot handle systems with more than 65535 locations @ "
                          "/nta/template[1]/location[65536] 1:0"},
        DocumentFaultCase{"TooManyLocationsInAllTemplates", withLocations({65535, 1}),
                          "Cannot handle systems with more than 65535 locations @ "
                          "/nta/template[2]/location[1] 1:0"}),
    [](const ::testing::TestParamInfo<DocumentFaultCase>& info) { return info.param.name; });

// Each limit is read without error exactly at its edge.
TEST(XmlReader, ElementsAndLocationsAtTheLimitsAreRead)
{
    // 64 attributes on one element, and 65534 + 1 = 65535 locations split over two templates.
    for (const std::string& xml : {withAttributes(64), withLocations({65534, 1})}) {
        VELK::TimedAutomataSystem system;
        VELK::SystemBuilder builder(&system);
        ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
        EXPECT_EQ(modelfiles::describe(system.getErrors()), std::vector<std::string>{});
    }
}

// The file entry applies the same attribute limit, and reports it before any template callback.
TEST(XmlReader, FileEntryRefusesACrowdedElementToo)
{
    const std::string path = ::testing::TempDir() + "crowded.xml";
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // read.
    std::ofstream(path) << withAttributes(65);
    LoggingBuilder builder;
    // The read still returns 0, with the limit kept as the model's error.
    ASSERT_EQ(VELK::parseXMLModelFile(path.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), "Too many attributes in one element: at most 64 are supported");
    // No builder call is logged, so the fault stops reading before the first template is reported.
    EXPECT_TRUE(builder.calls.empty());
}

// An imports element ends the template sequence, so the system element after it is never seen.
TEST(XmlReader, ImportsEndTheDocumentWithMissingSystemTag)
{
    LoggingBuilder builder;
    const std::string xml = "<nta><template><name>T</name>" + std::string(locationA) +
                            "<init ref='a'/></template><imports/><system>system T;</system></nta>";
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), "Missing system tag");
    // With the system element unseen, T is not instantiated, yet done() is still called.
    EXPECT_EQ(builder.find("process(T)"), nullptr);
    EXPECT_NE(builder.find("done()"), nullptr);
    // The last text started is the root's, so the missing-system error is placed at /nta.
    EXPECT_EQ(builder.positions.back().path, "/nta");
}

// An empty system element is still handed on as text, with nothing in it.
TEST_F(XmlSystem, EmptySystemElementIsParsedAsEmptyText)
{
    ASSERT_EQ(read("<nta><system/></nta>"), 0);
    // The system parser then reports a syntax error at the end of input, instead of the reader
    // reporting a missing tag.
    EXPECT_EQ(modelfiles::messages(system.getErrors()),
              (std::vector<std::string>{"syntax error, unexpected $end"}));
}

// Without an init element the template is still completed: its edge is reported and it is
// instantiated.
TEST(XmlReader, TemplateWithoutInitStillReadsItsTransitions)
{
    LoggingBuilder builder;
    const std::string xml =
        withTemplate(std::string(locationA) + "<transition><source ref='a'/><target ref='a'/>"
                                              "</transition>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), "Missing initial state");
    // Only the missing initial state is reported, and no procStateInit call appears.
    EXPECT_EQ(structure(builder),
              (std::vector<std::string>{"procBegin(T)", "procState(A,false)", "procEdgeBegin(A,A,true)",
                                        "procEdgeEnd(A,A)", "procEnd()", "process(T)", "done()"}));
}

// An init with no ref gives the same error as no init at all.
TEST(XmlReader, InitWithoutRefIsReportedAndPassed)
{
    LoggingBuilder builder;
    const std::string xml = withTemplate(
        std::string(locationA) + "<init/><transition><source ref='a'/><target ref='a'/></transition>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), "Missing initial state");
    // Reading goes on past the faulty init to the transition.
    EXPECT_NE(builder.find("procEdgeBegin(A,A,true)"), nullptr);
}

// One row of the location-name table: the name text, the name the builder receives, and the
// expected error text.
struct NameCase
{
    const char* name;
    const char* text;
    const char* location;  // the name the location gets
    const char* error;     // "" when none
};

class LocationNames : public ::testing::TestWithParam<NameCase>
{};

// An invalid or blank name is replaced by the location id with an underscore prefix, so id7 yields
// _id7, both for the state and for its init.
TEST_P(LocationNames, AreCheckedAsIdentifiers)
{
    LoggingBuilder builder;
    const std::string xml = withTemplate(std::string("<location id='id7'><name>") + GetParam().text +
                                         "</name></location><init ref='id7'/>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), GetParam().error);
    EXPECT_NE(builder.find(std::string("procState(") + GetParam().location + ",false)"), nullptr)
        << builder.trace();
    EXPECT_NE(builder.find(std::string("procStateInit(") + GetParam().location + ")"), nullptr);
    // For a refused name, the name's own text must have been started at its path, so the error can
    // be placed there.
    if (*GetParam().error != '\0') {
        const std::vector<std::string> paths = textPaths(builder);
        EXPECT_NE(std::find(paths.begin(), paths.end(), "/nta/template[1]/location[1]/name"), paths.end());
    }
}

// Blanks around a name are trimmed, $ and # are accepted, and while is accepted. int, commit and
// inf are refused as keywords. A name of only blanks falls back to _id7 with no error.
INSTANTIATE_TEST_SUITE_P(
    XmlReader, LocationNames,
    ::testing::Values(NameCase{"Plain", "Idle", "Idle", ""}, NameCase{"BlanksAround", "  _x1 \n ", "_x1", ""},
                      NameCase{"DollarAndHash", "a$#1", "a$#1", ""},
                      NameCase{"NewSyntaxKeyword", "while", "while", ""},
                      NameCase{"OnlyBlanks", "   ", "_id7", ""},
                      NameCase{"DigitFirst", "1x", "_id7", "Invalid identifier"},
                      NameCase{"TwoWords", "a b", "_id7", "Invalid identifier"},
                      NameCase{"Punctuation", "a-b", "_id7", "Invalid identifier"},
                      NameCase{"NonAscii", "\xc3\xa9t\xc3\xa9", "_id7", "Invalid identifier"},
                      NameCase{"Keyword", "int", "_id7", "Keywords are not allowed here"},
                      NameCase{"OldSyntaxKeyword", "commit", "_id7", "Keywords are not allowed here"},
                      NameCase{"QueryKeyword", "inf", "_id7", "Keywords are not allowed here"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// The first template is named with a keyword; the second has no name and no init element.
TEST(XmlReader, TemplateNamesAreCheckedToo)
{
    LoggingBuilder builder;
    const std::string xml = "<nta><template><name>system</name>" + std::string(locationA) +
                            "<init ref='a'/></template><template>" + locationA + "</template><system/></nta>";
    // The second template reuses the id of the first: ids are global, so init resolves.
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    // A template named with a keyword is begun with an empty name, not with an id-based fallback
    // as locations get.
    EXPECT_EQ(structure(builder).at(0), "procBegin()");
    EXPECT_EQ(builder.errors.at(0).message, "Keywords are not allowed here");
    // The second template has no init element, which gives the second error.
    EXPECT_EQ(builder.errors.at(1).message, "Missing initial state");
}

// One row: the test name, the attribute text put on the transition, and the controllable flag
// expected on procEdgeBegin.
struct ControllableCase
{
    const char* name;
    const char* attribute;
    bool controllable;
};

class Controllable : public ::testing::TestWithParam<ControllableCase>
{};

// The flag is the third argument of procEdgeBegin.
TEST_P(Controllable, IsTrueUnlessGivenOtherwise)
{
    LoggingBuilder builder;
    const std::string xml =
        withTemplate(std::string(locationA) + "<init ref='a'/><transition " + GetParam().attribute +
                     "><source ref='a'/><target ref='a'/></transition>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    const std::string expected =
        std::string("procEdgeBegin(A,A,") + (GetParam().controllable ? "true" : "false") + ")";
    EXPECT_NE(builder.find(expected), nullptr) << builder.trace();
}

// Only a missing attribute or the exact value 'true' gives true; 'True' is read as false, so the
// match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(XmlReader, Controllable,
                         ::testing::Values(ControllableCase{"Absent", "", true},
                                           ControllableCase{"True", "controllable='true'", true},
                                           ControllableCase{"False", "controllable='false'", false},
                                           ControllableCase{"Capitalised", "controllable='True'", false}),
                         [](const ::testing::TestParamInfo<ControllableCase>& info) {
                             return info.param.name;
                         });

// Comment labels are not parsed, so their unbalanced "(" raises no error. The label without a kind
// raises none either. Nails are skipped, and reading goes on to the end of the transition.
TEST(XmlReader, LabelsAreReadByKindAndNailsPassedOver)
{
    LoggingBuilder builder;
    const std::string xml =
        withTemplate("<location id='a'><name>A</name><label kind='comments'>not parsed (</label>"
                     "<label kind='invariant'>x</label><label kind='invariant'>y</label></location>"
                     "<init ref='a'/><transition><source ref='a'/><target ref='a'/>"
                     "<label kind='comments'>(</label><label>(</label><label kind='guard'>g</label>"
                     "<nail x='1' y='2'/><nail x='3' y='4'/></transition>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    EXPECT_EQ(builder.errorTexts(), "");
    // With its invariant labels, the location is reported with true as the second argument of
    // procState.
    EXPECT_NE(builder.find("procState(A,true)"), nullptr);
    const std::vector<std::string> paths = textPaths(builder);
    // Both invariant labels and the transition's guard each start a text at their own path.
    for (const char* path : {"/nta/template[1]/location[1]/label[2]", "/nta/template[1]/location[1]/label[3]",
                             "/nta/template[1]/transition[1]/label[3]"}) {
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    }
    // The location's comments label is never started as a text.
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "/nta/template[1]/location[1]/label[1]"), paths.end());
}

// A label after a nail breaks the expected order inside the transition.
TEST(XmlReader, LabelAfterNailEndsTheTemplates)
{
    LoggingBuilder builder;
    const std::string xml =
        withTemplate(std::string(locationA) + "<init ref='a'/><transition><source ref='a'/>"
                                              "<target ref='a'/><nail/><label kind='guard'>g</label>"
                                              "</transition>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    // The template sequence ends at the out-of-order label, so the system element is never
    // reached.
    EXPECT_EQ(builder.errorTexts(), "Missing system tag");
    // The guard label after the nail is never reported.
    EXPECT_EQ(builder.find("procGuard()"), nullptr);
}

// Both templates hit the same failing call at their init.
TEST(XmlReader, AnExceptionInATemplateStillEndsIt)
{
    LoggingBuilder builder;
    // failingCalls makes the logging builder fail the named callback each time it is made.
    builder.failingCalls = {"procStateInit"};
    const std::string xml =
        "<nta><template><name>T</name>" + std::string(locationA) +
        "<init ref='a'/></template><template><name>U</name><location id='b'/><init ref='b'/>"
        "<transition><source ref='b'/><target ref='b'/></transition></template>"
        "<system>system T;</system></nta>";
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    // Each template is abandoned at its init, yet ended, so that no later part nests in it;
    // the abandoned transition then ends the template sequence.
    EXPECT_EQ(builder.errorTexts(), "procStateInit failed | procStateInit failed | Missing system tag");
    // U's nameless location b reaches the builder as _b, the id-based fallback. No process call
    // appears, because the system element is never read.
    EXPECT_EQ(structure(builder),
              (std::vector<std::string>{"procBegin(T)", "procState(A,false)", "procStateInit(A)", "procEnd()",
                                        "procBegin(U)", "procState(_b,false)", "procStateInit(_b)",
                                        "procEnd()", "done()"}));
}

// Both edges hit the same failing call at their end.
TEST(XmlReader, AnExceptionInATransitionIsReportedOnce)
{
    LoggingBuilder builder;
    builder.failingCalls = {"procEdgeEnd"};
    const std::string xml =
        withTemplate(std::string(locationA) + "<init ref='a'/>"
                                              "<transition><source ref='a'/><target ref='a'/></transition>"
                                              "<transition><source ref='a'/><target ref='a'/></transition>");
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true), 0);
    // Each failure is reported once per edge. Unlike a failure at init, reading goes on with the
    // next transition, and the template is still instantiated.
    EXPECT_EQ(builder.errorTexts(), "procEdgeEnd failed | procEdgeEnd failed");
    EXPECT_EQ(
        structure(builder),
        (std::vector<std::string>{"procBegin(T)", "procState(A,false)", "procStateInit(A)",
                                  "procEdgeBegin(A,A,true)", "procEdgeEnd(A,A)", "procEdgeBegin(A,A,true)",
                                  "procEdgeEnd(A,A)", "procEnd()", "process(T)", "done()"}));
}

// Reads the same declaration once in each syntax, with the final argument choosing which.
TEST(XmlReader, FragmentsAreParsedInTheChosenSyntax)
{
    // "assert" is a keyword of the new syntax only.
    const std::string xml = "<nta><declaration>int assert;</declaration><system/></nta>";
    LoggingBuilder oldSyntax;
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &oldSyntax, false), 0);
    // In the old syntax, assert is declared as an ordinary variable.
    EXPECT_NE(oldSyntax.find("declVar(assert,false)"), nullptr);
    LoggingBuilder newSyntax;
    ASSERT_EQ(VELK::parseXMLModelBuffer(xml.c_str(), &newSyntax, true), 0);
    // In the new syntax, no variable named assert reaches declVar.
    EXPECT_EQ(newSyntax.find("declVar(assert,false)"), nullptr);
}

// The comments split the declaration into several text children; all are joined, so a, b and c are
// declared and &lt; becomes a stray "<".
TEST_F(XmlSystem, EveryTextChildOfAnElementIsRead)
{
    ASSERT_EQ(read("<nta><declaration>int a; <!-- first\n note --> int b;<!-- second -->\n"
                   "int c; &lt;</declaration><system>system;</system></nta>"),
              0);
    EXPECT_TRUE(declaresGlobal("a"));
    EXPECT_TRUE(declaresGlobal("b"));
    EXPECT_TRUE(declaresGlobal("c"));
    // The comment's line break is kept: the stray "<" stands on the third line of the text.
    ASSERT_FALSE(system.getErrors().empty());
    const std::string first = modelfiles::describe(system.getErrors().front());
    EXPECT_EQ(first.substr(first.find(" @ ")), " @ /nta/declaration 3:7");
}

// CDATA content is passed on as text, so the literal "<" in the initializer needs no escaping.
TEST_F(XmlSystem, CdataIsText)
{
    ASSERT_EQ(read("<nta><declaration><![CDATA[int a = 1 < 2;]]></declaration>"
                   "<system>system;</system></nta>"),
              0);
    EXPECT_TRUE(declaresGlobal("a"));
}

// Entities are never loaded nor expanded: a document that declares any is refused before its
// first element is read.
TEST_F(XmlSystem, DocumentDeclaringEntitiesIsRefusedBeforeItIsRead)
{
    // leak.txt beside the model would declare "leaked" if it were ever read.
    VELK::SystemBuilder builder(&system);
    // The refusal is a thrown runtime_error, so reaching ADD_FAILURE means the document was read.
    try {
        VELK::parseXMLModelFile(modelfiles::modelPath("external_entity.xml").c_str(), &builder, true);
        ADD_FAILURE() << "the document was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "XML documents that declare entities are not supported");
    }
    // Because the refusal comes before the first element, not even the declaration of before
    // reaches the system.
    EXPECT_FALSE(declaresGlobal("before"));
    EXPECT_FALSE(declaresGlobal("leaked"));
}

// An entity declaration is refused even when the entity is internal and used only inside attribute
// values.
TEST_F(XmlSystem, SmallEntityInAnAttributeIsRefused)
{
    EXPECT_THROW(read("<!DOCTYPE nta [<!ENTITY l 'p0'>]><nta><template><name>P</name>"
                      "<location id='&l;'/><init ref='&l;'/></template><system>system P;</system></nta>"),
                 std::runtime_error);
}

// A DOCTYPE with an empty internal subset declares no entity, so the document is read normally.
TEST_F(XmlSystem, EmptyInternalSubsetIsAccepted)
{
    ASSERT_EQ(read("<!DOCTYPE nta []><nta><declaration>int a;</declaration><system>system;</system></nta>"),
              0);
    EXPECT_TRUE(declaresGlobal("a"));
}

// The DTD path points beside the model files, so &inner; could only be defined by loading that
// file.
TEST_F(XmlSystem, ExternalDtdIsNotLoaded)
{
    const std::string xml = "<!DOCTYPE nta SYSTEM '" + modelfiles::modelPath("leak.dtd") +
                            "'><nta><declaration>int a; &inner;</declaration>"
                            "<system>system;</system></nta>";
    ASSERT_EQ(read(xml), 0);
    // The text before the undefined reference is still declared.
    EXPECT_TRUE(declaresGlobal("a"));
    EXPECT_FALSE(declaresGlobal("leaked"));
    // leaked stays undeclared, and some error is recorded for the reference.
    EXPECT_TRUE(system.hasErrors());
}

// A parameter entity that names a file is not refused outright as general entities are, but the
// file is not loaded.
TEST_F(XmlSystem, ParameterEntityIsNotLoaded)
{
    const std::string xml = "<!DOCTYPE nta [<!ENTITY % ext SYSTEM '" + modelfiles::modelPath("leak.dtd") +
                            "'> %ext;]><nta><declaration>&inner;</declaration>"
                            "<system>system;</system></nta>";
    // Without the external declarations the reference is undefined, so the document is
    // malformed.
    EXPECT_EQ(read(xml), 0);
    // The read returns 0 and the only model error is the undefined entity.
    EXPECT_EQ(modelfiles::messages(system.getErrors()), std::vector<std::string>{"Entity 'inner' not defined"});
    EXPECT_FALSE(declaresGlobal("leaked"));
}

}  // namespace
