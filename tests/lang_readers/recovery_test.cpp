// Texts cut short inside a construct: every construct begun on the builder is ended however the
// parse ends, nothing a text leaves pending reaches the next one, no fault of a text leaves the
// entries, and every diagnostic has a position inside its own text.

#include "logging_builder.h"
#include "model_files.h"

#include "lang/core/position.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "lang/readers/parser.h"
#include "lang/readers/statement_builder.h"
#include "lang/readers/system_builder.h"
#include "lang/readers/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using modelfiles::describe;
using testlog::LoggingBuilder;

// The end of every operation that begins a construct on the builder.
const std::map<std::string, std::string> endOfBegin = {
    {"declFuncBegin", "declFuncEnd"},     {"blockBegin", "blockEnd"},
    {"iterationBegin", "iterationEnd"},   {"procBegin", "procEnd"},
    {"procEdgeBegin", "procEdgeEnd"},     {"instantiationBegin", "instantiationEnd"},
    {"exprForAllBegin", "exprForAllEnd"}, {"exprExistsBegin", "exprExistsEnd"},
    {"ssQueryBegin", "ssQueryEnd"},
};

// The first fault in the nesting of begins and ends of the trace, or "" when every begin is
// followed by its end, innermost first.
std::string nestingFault(const LoggingBuilder& builder)
{
    std::vector<std::string> open;
    for (const testlog::Call& call : builder.calls) {
        const std::string operation = call.text.substr(0, call.text.find('('));
        const auto begin = endOfBegin.find(operation);
        if (begin != endOfBegin.end()) {
            open.push_back(begin->second);
            continue;
        }
        const bool isEnd = std::any_of(endOfBegin.begin(), endOfBegin.end(),
                                       [&](const auto& pair) { return pair.second == operation; });
        if (isEnd) {
            if (open.empty() || open.back() != operation) {
                return call.text + " does not end the innermost construct";
            }
            open.pop_back();
        }
    }
    return open.empty() ? "" : open.back() + " missing";
}

struct CutShortCase
{
    const char* name;
    const char* text;
    VELK::ModelPart part;
    bool newSyntax;
    int result;
};

class CutShortConstructs : public ::testing::TestWithParam<CutShortCase>
{};

TEST_P(CutShortConstructs, AreEndedOnTheBuilderInnermostFirst)
{
    const CutShortCase& c = GetParam();
    LoggingBuilder builder;
    EXPECT_EQ(VELK::parseModelFragment(c.text, &builder, c.newSyntax, c.part, ""), c.result);
    EXPECT_FALSE(builder.errors.empty());
    EXPECT_EQ(nestingFault(builder), "") << builder.trace();
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, CutShortConstructs,
    ::testing::Values(
        // Recovery inside the function goes on after the inner block was dropped.
        CutShortCase{"BlockInLoopBody", "void f(){for(j:int){{int;}}}", VELK::PART_DECLARATIONS, true, -1},
        CutShortCase{"BlockAfterStatementInLoopBody", "void f(){for(j:int){;{int;}}}",
                     VELK::PART_DECLARATIONS, true, -1},
        CutShortCase{"BlockInElse", "void f(){if(1){}else{{int;}", VELK::PART_DECLARATIONS, true, -1},
        CutShortCase{"LoopBodyLost", "void f(){ for (i : int[0,2]) x = ; }", VELK::PART_DECLARATIONS, true,
                     0},
        CutShortCase{"TextEndsInABlock", "int u(){{", VELK::PART_DECLARATIONS, true, -1},
        CutShortCase{"TextEndsInAnEdge", "process P(){ state A; init A; trans A -> A { guard x",
                     VELK::PART_DECLARATIONS, true, -1},
        CutShortCase{"TextEndsInAShorthandEdge",
                     "process P(){ state A; init A; trans A -> A {}, -u-> A { sync", VELK::PART_DECLARATIONS,
                     true, -1},
        CutShortCase{"InstantiationArguments", "P1 = P(1 2); int x;", VELK::PART_DECLARATIONS, true, 0},
        CutShortCase{"QuantifierBody", "int a = forall (i : int[0,2]) ; int b;", VELK::PART_DECLARATIONS,
                     true, 0},
        CutShortCase{"NestedQuantifiers", "exists (i : int[0,2]) forall (j : int[0,2]) (",
                     VELK::PART_EXPRESSION, true, -1},
        CutShortCase{"OldProcessEdge", "process P { state A; init A; trans A -> A { guard x",
                     VELK::PART_MODEL, false, -1},
        CutShortCase{"StateSetQuery", "E<> p init int i; trans", VELK::PART_PROPERTY, true, -1}),
    [](const ::testing::TestParamInfo<CutShortCase>& info) { return info.param.name; });

TEST(CutShortConstructs, LostLoopBodyBecomesTheEmptyStatement)
{
    LoggingBuilder builder;
    VELK::parseModelFragment("void f(){ for (i : int[0,2]) x = ; }", &builder, true, VELK::PART_DECLARATIONS,
                             "");
    EXPECT_EQ(builder.errorTexts(), "syntax error, unexpected ';'");
    EXPECT_EQ(builder.trace(), "typeVoid() declFuncBegin(f) exprNar(0) exprNar(2) typeBoundedInt(0) "
                               "iterationBegin(i) exprId(x) iterationEnd(i) declFuncEnd()");
}

// The model of a text or an XML document read through the model entries, or the text of the
// exception that left them.
struct ModelRead
{
    VELK::TimedAutomataSystem system;
    std::string escaped;

    std::vector<std::string> errors() const { return modelfiles::messages(system.getErrors()); }
};

void readText(ModelRead& read, const std::string& text)
{
    try {
        VELK::parseTextSystem(text.c_str(), &read.system, true);
    } catch (const std::exception& e) {
        read.escaped = e.what();
    }
}

void readXml(ModelRead& read, const std::string& xml)
{
    try {
        VELK::parseXMLSystem(xml.c_str(), &read.system, true);
    } catch (const std::exception& e) {
        read.escaped = e.what();
    }
}

std::string inDeclaration(const std::string& text)
{
    return "<nta><declaration>" + text +
           "</declaration>"
           "<template><name>P</name><location id='a'/><init ref='a'/></template>"
           "<system>system P;</system></nta>";
}

struct EntryCase
{
    const char* name;
    const char* declarations;
    std::vector<std::string> errors;
};

class SyntaxErrorsInFunctions : public ::testing::TestWithParam<EntryCase>
{};

// These made the builders' block stack and the parser part ways: a std::logic_error ("back on
// an empty block", "iteration end without its loop", "popStatement on an empty block") left
// the entries.
TEST_P(SyntaxErrorsInFunctions, GiveTheModelItsSyntaxErrorOnly)
{
    ModelRead text;
    readText(text, std::string(GetParam().declarations) + " process P(){state A; init A;} "
                                                          "system P;");
    EXPECT_EQ(text.escaped, "");
    EXPECT_EQ(text.errors(), GetParam().errors);

    ModelRead xml;
    readXml(xml, inDeclaration(GetParam().declarations));
    EXPECT_EQ(xml.escaped, "");
    EXPECT_EQ(xml.errors(), GetParam().errors);
}

const char* const unexpectedSemicolon = "syntax error, unexpected ';'";

INSTANTIATE_TEST_SUITE_P(
    Recovery, SyntaxErrorsInFunctions,
    ::testing::Values(
        // Recovery drops the inner "{" with the faulty declaration, so one "}" less closes
        // the function.
        EntryCase{"BlockInLoopBody", "void f(){for(j:int[0,1]){{int;}}", {unexpectedSemicolon}},
        EntryCase{
            "BlockAfterStatementInLoopBody", "void f(){for(j:int[0,1]){;{int;}}", {unexpectedSemicolon}},
        EntryCase{"BlockInElse", "void f(){if(1){}else{{int;}}", {unexpectedSemicolon}},
        EntryCase{"LoopBodyLost", "int f(){ for (i : int[0,2]) i = ; return 1; }", {unexpectedSemicolon}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

TEST(TemplateDeclarations, ProcessInsideATemplateIsAnErrorOfTheModel)
{
    ModelRead read;
    readXml(read, "<nta><template><name>T</name>"
                  "<declaration>process Q(){state B;init B;}</declaration>"
                  "<location id='a'><name>A</name></location><init ref='a'/></template>"
                  "<system>system T;</system></nta>");
    EXPECT_EQ(read.escaped, "");
    EXPECT_EQ(read.errors(), std::vector<std::string>{"Templates cannot be declared inside a template"});
    // The template goes on after the process declared in it.
    const VELK::template_t& outer = read.system.getTemplates().front();
    ASSERT_EQ(outer.locations.size(), 1u);
    EXPECT_EQ(outer.locations.front().uid.getName(), "A");
    EXPECT_EQ(outer.initialLocation.getName(), "A");
}

struct LeakCase
{
    const char* name;
    const char* declarations;
    std::string error;
};

class FragmentLeaks : public ::testing::TestWithParam<LeakCase>
{};

// The global declaration is cut short; the template that follows declares a clock and has no
// parameters. Nothing of the first text may reach it.
TEST_P(FragmentLeaks, NothingOfACutShortTextReachesTheNext)
{
    ModelRead read;
    readXml(read, "<nta><declaration>" + std::string(GetParam().declarations) +
                      "</declaration><template><name>P</name>"
                      "<declaration>clock x;</declaration><location id='a'/><init ref='a'/>"
                      "</template><system>system P;</system></nta>");
    EXPECT_EQ(read.escaped, "");
    EXPECT_EQ(read.errors(), std::vector<std::string>{GetParam().error});
    const VELK::template_t& templ = read.system.getTemplates().back();
    EXPECT_EQ(templ.uid.getName(), "P");
    EXPECT_EQ(templ.parameters.getSize(), 0u);
    EXPECT_NE(templ.frame.getIndexOf("x"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, FragmentLeaks,
    ::testing::Values(
        // Left the function and its block open: "Type is not allowed in functions" on x.
        LeakCase{"OpenFunction", "int u(){{", "syntax error, unexpected $end"},
        LeakCase{"PendingParameter", "void f(int a", "syntax error, unexpected $end, expecting ')' or ','"},
        LeakCase{"OpenEdgeOfAProcess", "process Q(){state A; init A; trans A -> A {",
                 "syntax error, unexpected $end, expecting '}'"},
        LeakCase{"OpenQuantifier", "bool b = forall (i : int[0,1]) (", "syntax error, unexpected $end"}),
    [](const ::testing::TestParamInfo<LeakCase>& info) { return info.param.name; });

// Queries read the way the verifier reads them: a statement builder on a model.
class QueryBuilder : public VELK::StatementBuilder
{
public:
    using StatementBuilder::StatementBuilder;

    VELK::variable_t* addVariable(VELK::type_t type, const char* name,
                                  VELK::expression_t initialiser) override
    {
        return system->addVariable(&system->getGlobals(), type, name, initialiser);
    }
    bool addFunction(VELK::type_t, const char*) override { return false; }
    void property() override { properties.push_back(popExpression()); }

    std::vector<VELK::expression_t> properties;
};

TEST(PositionsOfEarlierModels, QueryAfterAnotherModelIsPlacedAfterItsModel)
{
    // The first model holds more positions than the second, which restarted the counter.
    std::string longModel;
    for (int i = 0; i < 50; ++i) {
        longModel += "int v" + std::to_string(i) + ";\n";
    }
    longModel += "process P() { state A; init A; }\nsystem P;";
    VELK::TimedAutomataSystem first;
    ASSERT_TRUE(VELK::parseTextSystem(longModel.c_str(), &first, true));
    ModelRead rejected;
    readXml(rejected, inDeclaration("int"));
    ASSERT_FALSE(rejected.errors().empty());

    QueryBuilder queries(&first);
    EXPECT_EQ(VELK::parsePropertyText("E<> v49 == 1\nA[] v0 ==", &queries, true), -1);
    EXPECT_EQ(queries.properties.size(), 1u);
    EXPECT_EQ(describe(first.getErrors()), std::vector<std::string>{"syntax error, unexpected $end @  2:7"});
}

struct PlacedCase
{
    const char* name;
    const char* xml;  // a text model when it does not start with "<"
    std::string diagnostic;
};

class DiagnosticPlaces : public ::testing::TestWithParam<PlacedCase>
{};

// An empty text reported its syntax error at a stale range: "in /nta/template[1]/name at
// line 1 column -1 to line 1 column 4294967294".
TEST_P(DiagnosticPlaces, TextWithoutTokensIsReportedAtItsOwnStart)
{
    ModelRead read;
    const std::string input = GetParam().xml;
    if (input.rfind('<', 0) == 0) {
        readXml(read, input);
    } else {
        readText(read, input);
    }
    EXPECT_EQ(read.escaped, "");
    ASSERT_EQ(read.system.getErrors().size(), 1u);
    const VELK::error_t& error = read.system.getErrors().front();
    EXPECT_EQ(describe(error), GetParam().diagnostic);
    EXPECT_EQ(error.start, error.end);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, DiagnosticPlaces,
    ::testing::Values(PlacedCase{"EmptySystemElement",
                                 "<nta><template><name>P</name><location id='a'/><init ref='a'/></template>"
                                 "<system/></nta>",
                                 "syntax error, unexpected $end @ /nta/system 1:0"},
                      PlacedCase{
                          "EmptySystemAfterInstantiation",
                          "<nta><declaration>int v;</declaration><instantiation/><system></system></nta>",
                          "syntax error, unexpected $end @ /nta/system 1:0"},
                      PlacedCase{"EmptyTextModel", "", "syntax error, unexpected $end @  1:0"}),
    [](const ::testing::TestParamInfo<PlacedCase>& info) { return info.param.name; });

TEST(DiagnosticPlaces, EmptyExpressionIsReportedAtItsOwnStart)
{
    VELK::TimedAutomataSystem system;
    ASSERT_TRUE(VELK::parseTextSystem("process P() { state A; init A; }\nsystem P;", &system, true));
    EXPECT_TRUE(VELK::parseExpression("", &system, true).empty());
    EXPECT_EQ(describe(system.getErrors()), std::vector<std::string>{"syntax error, unexpected $end @  1:0"});
}

}  // namespace
