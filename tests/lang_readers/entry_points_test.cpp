// The entry points of the model-language library: XML and textual models read and then
// type-checked only when reading left no errors, and single expressions.

#include "model_files.h"

#include "lang/core/expression.h"
#include "lang/core/records.h"
#include "lang/core/system.h"
#include "lang/core/type.h"
#include "lang/readers/parse_entry_points.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using modelfiles::describe;
using modelfiles::messages;

// The empty list that diagnostics are compared with when none are expected.
const std::vector<std::string> none;

// A valid model in the textual syntax.
const char* const textModel = "chan c; int v; clock x;\n"
                              "process P() { state A { x <= 4 }, B; init A;\n"
                              "  trans A -> B { guard x >= 1; sync c!; assign v = 1, x = 0; },\n"
                              "  B -> A { sync c?; }; }\n"
                              "system P;";

// An expression counts as typed when it exists and was given a kind other than unknown; the tests
// here use an unknown kind as the sign that the checker did not run or failed on it.
bool isTyped(const VELK::expression_t& e)
{
    return !e.empty() && e.getType().getKind() != VELK::TypeKind::UNKNOWN;
}

// The guard of the first edge of the first template.
const VELK::expression_t& firstGuard(VELK::TimedAutomataSystem& system)
{
    // Callers pass only models with at least one template and one edge, since front() on an empty
    // list is undefined.
    return system.getTemplates().front().edges.front().guard;
}

struct XmlModelCase
{
    const char* name;
    const char* file;
    // Each expected entry is the describe text: the message, @, the XML path of the element, then
    // line:column.
    std::vector<std::string> errors;
};

class XmlModels : public ::testing::TestWithParam<XmlModelCase>
{};

TEST_P(XmlModels, ReadFromMemoryAndFileWithTheirExactDiagnostics)
{
    VELK::TimedAutomataSystem fromMemory;
    const std::string xml = modelfiles::modelText(GetParam().file);
    // A return of 0 means a reader ran; the diagnostics go into the system, not into the return
    // value.
    ASSERT_EQ(VELK::parseXMLSystem(xml.c_str(), &fromMemory, true), 0);
    EXPECT_EQ(describe(fromMemory.getErrors()), GetParam().errors);
    EXPECT_EQ(describe(fromMemory.getWarnings()), none);

    VELK::TimedAutomataSystem fromFile;
    // Reading the same model by path must yield the same errors as reading its text from memory.
    ASSERT_EQ(VELK::parseXMLSystemFile(modelfiles::modelPath(GetParam().file).c_str(), &fromFile, true), 0);
    EXPECT_EQ(describe(fromFile.getErrors()), GetParam().errors);
}

// The last argument names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, XmlModels,
    ::testing::Values(XmlModelCase{"CleanTwoTemplates", "two_templates.xml", {}},
                      XmlModelCase{
                          "ErrorDeepInATemplate",
                          "deep_error.xml",
                          {"Unknown identifier: missing @ /nta/template[2]/location[3]/label[1] 2:3"}},
                      XmlModelCase{"TypeError",
                                   "type_error.xml",
                                   {"Left hand side value expected @ /nta/template[1]/transition[1]/label[1] "
                                    "2:2"}},
                      // The type error above is not reported once reading failed.
                      XmlModelCase{"SyntaxErrorStopsTheCheck",
                                   "syntax_and_type_error.xml",
                                   {"syntax error, unexpected $end, expecting ';' or ',' @ /nta/declaration "
                                    "2:4"}}),
    [](const ::testing::TestParamInfo<XmlModelCase>& info) { return info.param.name; });

TEST(EntryPoints, CleanXmlModelIsTypeChecked)
{
    VELK::TimedAutomataSystem system;
    const std::string xml = modelfiles::modelText("two_templates.xml");
    ASSERT_EQ(VELK::parseXMLSystem(xml.c_str(), &system, true), 0);
    ASSERT_FALSE(system.hasErrors());
    ASSERT_EQ(system.getTemplates().size(), 2u);
    EXPECT_EQ(system.getProcesses().size(), 2u);
    // The first edge carries a guard, an assignment and one select symbol; a known type on guard
    // and assignment shows the checker ran.
    const VELK::edge_t& sent = system.getTemplates().front().edges.front();
    EXPECT_TRUE(isTyped(sent.guard));
    EXPECT_TRUE(isTyped(sent.assign));
    EXPECT_EQ(sent.select.getSize(), 1u);
    EXPECT_FALSE(system.getTemplates().front().locations.front().invariant.empty());
}

TEST(EntryPoints, NoXmlReaderLeavesTheSystemUntouched)
{
    VELK::TimedAutomataSystem system;
    // A return of -1 covers a missing file and a null text; in both the system gets no errors and
    // no templates.
    EXPECT_EQ(VELK::parseXMLSystemFile("/nonexistent/model.xml", &system, true), -1);
    EXPECT_EQ(VELK::parseXMLSystem(nullptr, &system, true), -1);
    EXPECT_FALSE(system.hasErrors());
    EXPECT_TRUE(system.getTemplates().empty());
    EXPECT_EQ(system.getGlobals().frame.getSize(), 1u);  // only the built-in clock
}

TEST(EntryPoints, StructuralFaultsLeaveTheEntry)
{
    VELK::TimedAutomataSystem system;
    try {
        // Reference b names no location, so reading stops with a runtime_error carrying the
        // message instead of a recorded error.
        VELK::parseXMLSystem("<nta><declaration>int v;</declaration>"
                             "<template><name>P</name><location id='a'/><init ref='a'/>"
                             "<transition><source ref='b'/><target ref='a'/></transition>"
                             "</template></nta>",
                             &system, true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Missing reference");
    }
    // What was read before the fault stays.
    EXPECT_NE(system.getGlobals().frame.getIndexOf("v"), -1);
}

TEST(EntryPoints, SystemWithErrorsIsNotCheckedAgain)
{
    VELK::TimedAutomataSystem system;
    // The system already holds an error, so parseXMLSystem returns 0 but neither checks nor adds
    // diagnostics, and the guard stays untyped.
    system.addPosition(0, 0, 1, "");
    system.addError(0, 1, "earlier");
    const std::string xml = modelfiles::modelText("two_templates.xml");
    EXPECT_EQ(VELK::parseXMLSystem(xml.c_str(), &system, true), 0);
    EXPECT_EQ(messages(system.getErrors()), std::vector<std::string>{"earlier"});
    EXPECT_FALSE(isTyped(firstGuard(system)));

    VELK::TimedAutomataSystem text;
    text.addPosition(0, 0, 1, "");
    text.addError(0, 1, "earlier");
    // For a text model the entry point returns false when the system has errors, here only the
    // earlier one.
    EXPECT_FALSE(VELK::parseTextSystem(textModel, &text, true));
    EXPECT_EQ(messages(text.getErrors()), std::vector<std::string>{"earlier"});
}

TEST(EntryPoints, TextModelIsReadAndChecked)
{
    VELK::TimedAutomataSystem system;
    ASSERT_TRUE(VELK::parseTextSystem(textModel, &system, true));
    EXPECT_EQ(messages(system.getErrors()), none);
    EXPECT_TRUE(isTyped(firstGuard(system)));
}

TEST(EntryPoints, TextModelWithACheckErrorIsRefused)
{
    VELK::TimedAutomataSystem system;
    EXPECT_FALSE(VELK::parseTextSystem("int a; int b = a;\nprocess P() { state A; init A; }\n"
                                       "system P;",
                                       &system, true));
    // The text model has no element path, so the describe text has nothing between @ and the
    // line:column.
    EXPECT_EQ(describe(system.getErrors()),
              std::vector<std::string>{"Must be computable at compile time @  1:15"});
}

TEST(EntryPoints, TextModelWithASyntaxErrorIsRefused)
{
    VELK::TimedAutomataSystem system;
    // The missing ; after int a yields exactly one error, and no check errors are added after it.
    EXPECT_FALSE(VELK::parseTextSystem("int a\nsystem P;", &system, true));
    EXPECT_EQ(system.getErrors().size(), 1u);
}

TEST(EntryPoints, TextModelFromAStreamThatStaysOpen)
{
    // The model is written to a temporary file and rewound so the reader starts at its beginning.
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs(textModel, stream);
    std::rewind(stream);
    VELK::TimedAutomataSystem system;
    EXPECT_TRUE(VELK::parseTextSystemFile(stream, &system, true));
    EXPECT_EQ(messages(system.getErrors()), none);
    // fseek succeeding afterwards shows parseTextSystemFile left the stream open; closing it stays
    // with the caller.
    EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
    std::fclose(stream);
}

class Expressions : public ::testing::Test
{
protected:
    VELK::TimedAutomataSystem system;

    void SetUp() override
    {
        // Each test gets a system with the globals a and x to parse expressions against.
        ASSERT_TRUE(VELK::parseTextSystem("int a; clock x;\nprocess P() { state A; init A; }\n"
                                          "system P;",
                                          &system, true));
    }
};

TEST_F(Expressions, OverGlobalsAreTyped)
{
    // Parsing against the system resolves a and x to its globals and type-checks the result;
    // toString prints the text back unchanged.
    const VELK::expression_t e = VELK::parseExpression("a + 1 < 3 && x > 2", &system, true);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.toString(), "a + 1 < 3 && x > 2");
    EXPECT_TRUE(isTyped(e));
    EXPECT_EQ(messages(system.getErrors()), none);
}

TEST_F(Expressions, WithATypeErrorStayUntyped)
{
    // The checker refuses the product of two clocks; the expression is still returned but keeps
    // the unknown type, and one Type error is recorded.
    const VELK::expression_t e = VELK::parseExpression("x * x", &system, true);
    ASSERT_FALSE(e.empty());
    EXPECT_FALSE(isTyped(e));
    EXPECT_EQ(messages(system.getErrors()), std::vector<std::string>{"Type error"});
}

TEST(EntryPoints, ExpressionParsedAfterAnotherModelRestartedThePositions)
{
    // A model read later restarts the position counter below the first model's positions; an
    // expression parsed against the first model must still be placed after all of them.
    std::string longModel = "clock x;\n";
    for (int i = 0; i < 50; ++i) longModel += "int v" + std::to_string(i) + ";\n";
    longModel += "process P() { state A; init A; }\nsystem P;";
    VELK::TimedAutomataSystem first;
    ASSERT_TRUE(VELK::parseTextSystem(longModel.c_str(), &first, true));
    VELK::TimedAutomataSystem second;
    ASSERT_EQ(VELK::parseXMLSystem(modelfiles::modelText("two_templates.xml").c_str(), &second, true), 0);

    // v49 exists only in the first model; the single Type error shows the expression was read and
    // checked against that model.
    const VELK::expression_t e = VELK::parseExpression("x * v49", &first, true);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(messages(first.getErrors()), std::vector<std::string>{"Type error"});
}

TEST_F(Expressions, TextThatFormsNoExpressionGivesTheEmptyOne)
{
    // A lone + forms no expression: the empty expression comes back and one error is recorded.
    EXPECT_TRUE(VELK::parseExpression("+", &system, true).empty());
    EXPECT_EQ(system.getErrors().size(), 1u);
}

}  // namespace
