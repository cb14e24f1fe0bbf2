// Syntax errors: their messages and ranges, recovery, the stack limit, and exceptions thrown
// by builder calls.

#include "logging_builder.h"

#include "lang/readers/abstract_builder.h"
#include "lang/readers/grammar.hpp"
#include "lang/readers/not_supported_exception.h"
#include "lang/readers/parse_state.h"
#include "lang/readers/parser.h"
#include "lang/readers/scanner.h"
#include "lang/readers/syntax_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testlog::LoggingBuilder;

// Holds one parse's outcome; the logging builder records the calls, positions and errors that the
// tests compare with expected strings.
struct Parse
{
    LoggingBuilder builder;
    // Return code of parseModelFragment; the cases below expect 0 for some texts with errors and
    // -1 for others, so the tests check the logged errors as well as this code.
    int result = 0;
    int base = 0;  // global position of the first character of the text
};

Parse parse(const std::string& text, VELK::ModelPart part, bool newSyntax = true)
{
    Parse p;
    p.result = VELK::parseModelFragment(text.c_str(), &p.builder, newSyntax, part, "");
    // at(0) throws std::out_of_range if the builder logged no position. Subtracting base from a
    // logged range gives offsets into text: in "int x = 1 int y;" the second int spans 10 to 13.
    p.base = p.builder.positions.at(0).position;
    return p;
}

struct ErrorCase
{
    const char* text;
    VELK::ModelPart part;
    int result;
    // Compared whole with errorTexts(), while start and end check only errors[0].
    const char* errors;
    int start;  // range of the first error, relative to the text
    int end;
};

// Lets gtest print a failing case as its text instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.text; }

class SyntaxErrors : public testing::TestWithParam<ErrorCase>
{};

TEST_P(SyntaxErrors, MessageAndRange)
{
    const ErrorCase& c = GetParam();
    Parse p = parse(c.text, c.part);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.builder.errorTexts(), c.errors);
    // Stops the test before errors[0] would be read from an empty vector.
    ASSERT_FALSE(p.builder.errors.empty());
    EXPECT_EQ(p.builder.errors[0].start - p.base, c.start);
    EXPECT_EQ(p.builder.errors[0].end - p.base, c.end);
}

// When the unexpected token is $end, the range is that of the last real token: "int x" reports 4
// to 5, the x, and "x +" reports 2 to 3, the +.
INSTANTIATE_TEST_SUITE_P(
    Messages, SyntaxErrors,
    testing::Values(
        ErrorCase{"int x = 1 int y;", VELK::PART_DECLARATIONS, 0,
                  "syntax error, unexpected T_INT, expecting ';' or ','", 10, 13},
        ErrorCase{"int x; ;", VELK::PART_DECLARATIONS, -1, "syntax error, unexpected ';', expecting $end", 7,
                  8},
        ErrorCase{"int ;", VELK::PART_DECLARATIONS, 0, "syntax error, unexpected ';'", 4, 5},
        ErrorCase{"int x ~;", VELK::PART_DECLARATIONS, 0,
                  "Unknown symbol | syntax error, unexpected T_ERROR, expecting ';' or ','", 6, 7},
        ErrorCase{"int x", VELK::PART_DECLARATIONS, -1, "syntax error, unexpected $end, expecting ';' or ','",
                  4, 5},
        ErrorCase{"x +", VELK::PART_GUARD, -1, "syntax error, unexpected $end", 2, 3},
        ErrorCase{"A[pUq]", VELK::PART_EXPRESSION, -1, "syntax error, unexpected ']'", 5, 6},
        ErrorCase{"int ';", VELK::PART_DECLARATIONS, 0, "syntax error, unexpected '''", 4, 5},
        ErrorCase{"x y", VELK::PART_EXPRESSION, -1, "syntax error, unexpected T_ID, expecting $end", 2, 3}));

TEST(SyntaxRecovery, DeclarationRecoversAtTheNextSemicolon)
{
    // The parser discards tokens up to the next ';', so y is never declared, yet z after it is.
    Parse p = parse("int x = 1 int y; int z;", VELK::PART_DECLARATIONS);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.builder.errors.size(), 1u);
    EXPECT_EQ(p.builder.find("declVar(y,false)"), nullptr);
    EXPECT_NE(p.builder.find("declVar(z,false)"), nullptr);
}

TEST(SyntaxRecovery, StatementRecoversAndTheFunctionIsClosed)
{
    // The broken assignment is dropped. exprId(x) stays logged, but only y = 1 becomes an
    // assignment and a statement, and declFuncEnd still closes f.
    Parse p = parse("void f() { x = ; y = 1; }", VELK::PART_DECLARATIONS);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.builder.errorTexts(), "syntax error, unexpected ';'");
    EXPECT_EQ(p.builder.trace(),
              "typeVoid() declFuncBegin(f) exprId(x) exprId(y) exprNar(1) exprAssignment(40) "
              "exprStatement() declFuncEnd()");
}

TEST(SyntaxRecovery, ThreeTokensMustBeShiftedBeforeTheNextMessage)
{
    // The recovery shifts the ";" and one empty statement: the ")" is the third token.
    Parse quiet = parse("void f() { x = ; ; ) ; }", VELK::PART_DECLARATIONS);
    EXPECT_EQ(quiet.builder.errors.size(), 1u);
    // One more empty statement moves the ) to the fourth token after the first error, so its error
    // is logged as a second one.
    Parse reported = parse("void f() { x = ; ; ; ) ; }", VELK::PART_DECLARATIONS);
    EXPECT_EQ(reported.builder.errors.size(), 2u);
}

TEST(SyntaxRecovery, ParenthesesAndBracketsLeaveFalseInPlaceOfTheLostExpression)
{
    // Each bracketed error leaves exprFalse() in place of the lost expression, so the + still gets
    // two operands; the 1 read before each error stays logged.
    Parse paren = parse("(1 2) + a[1 2]", VELK::PART_EXPRESSION);
    EXPECT_EQ(paren.result, 0);
    EXPECT_EQ(paren.builder.trace(), "exprNar(1) exprFalse() exprId(a) exprNar(1) exprFalse() exprBinary(0)");
    EXPECT_EQ(paren.builder.errors.size(), 2u);
}

TEST(SyntaxRecovery, CallIsClosedWithZeroArgumentsAfterAnErrorInside)
{
    // The call is closed with a count of 0 even though its first argument 1 was pushed before the
    // error.
    Parse p = parse("f(1 2) + 3", VELK::PART_EXPRESSION);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.builder.trace(),
              "exprId(f) exprCallBegin() exprNar(1) exprCallEnd(0) exprNar(3) exprBinary(0)");
    const testlog::Call* end = p.builder.find("exprCallEnd(0)");
    ASSERT_NE(end, nullptr);
    // The call's range still covers all of "f(1 2)", offsets 0 to 6.
    EXPECT_EQ(end->start - p.base, 0);
    EXPECT_EQ(end->end - p.base, 6);
}

TEST(SyntaxRecovery, MalformedSynchronisationStillReportsItsDirection)
{
    // The sync label "c 1 !" is malformed; one error is logged, yet procSync(1) is still called
    // and the process is still ended.
    Parse p = parse("process P() { state s; init s; trans s -> s { sync c 1 !; }; }", VELK::PART_PROCESS);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.builder.errors.size(), 1u);
    EXPECT_NE(p.builder.find("procSync(1)"), nullptr);
    EXPECT_NE(p.builder.find("procEnd()"), nullptr);
}

TEST(SyntaxRecovery, OldProcessWithoutReadableNameIsBegunAsUnderscore)
{
    // false selects the old syntax. The unreadable name 1 makes the process begin as _, and
    // parsing still reaches done() at the end of the model.
    Parse p = parse("process 1 { state s; init s; } system P;", VELK::PART_MODEL, false);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.builder.errors.size(), 1u);
    EXPECT_NE(p.builder.find("procBegin(_)"), nullptr);
    EXPECT_NE(p.builder.find("done()"), nullptr);
}

// For example, nested(2) is "((x))": depth parentheses on each side of x.
std::string nested(int depth) { return std::string(depth, '(') + "x" + std::string(depth, ')'); }

// velk_parse itself, to see its result code.
int rawParse(const std::string& text, LoggingBuilder& builder)
{
    // Fills the shared parse state by hand so that velk_parse's own return code can be seen.
    VELK::ParseState& state = VELK::parseState();
    state.builder = &builder;
    state.syntax = VELK::SYNTAX_NEW_MODEL_TEXT;
    state.startToken = T_EXPRESSION;
    // Kept alive until velk_parse returns, because the scanner reads its characters from it.
    VELK::ScannerInput input(text.c_str());
    const int result = velk_parse();
    // Reset so the shared state does not keep a pointer to a builder that goes out of scope after
    // the return.
    state.builder = nullptr;
    return result;
}

TEST(StackLimit, NestingDeeperThanTheStackEndsWithMemoryExhausted)
{
    LoggingBuilder fits;
    // 195 levels fit on the parser stack. At 196 levels velk_parse returns 2, which is Bison's
    // code for memory exhausted.
    EXPECT_EQ(rawParse(nested(195), fits), 0);
    EXPECT_TRUE(fits.errors.empty());

    LoggingBuilder exhausted;
    EXPECT_EQ(rawParse(nested(196), exhausted), 2);
    ASSERT_EQ(exhausted.errorTexts(), "memory exhausted");
    // Reported at the range of the token that did not fit: the first ")".
    EXPECT_EQ(exhausted.errors[0].end - exhausted.errors[0].start, 1);

    // Through the entry point the same overflow gives -1. The error starts at 197: the 196 ( fill
    // offsets 0 to 195, x is at 196, and the first ) is at 197.
    Parse entry = parse(nested(196), VELK::PART_EXPRESSION);
    EXPECT_EQ(entry.result, -1);
    EXPECT_EQ(entry.builder.errors[0].start - entry.base, 197);
}

TEST(BuilderExceptions, TypeExceptionIsReportedAtTheActionsRangeAndParsingGoesOn)
{
    LoggingBuilder builder;
    // Makes the logging builder throw from each exprId call. The error is logged as "exprId
    // failed" at y's range, 8 to 9, and parsing goes on to the + and to z.
    builder.failingCalls = {"exprId"};
    ASSERT_EQ(VELK::parseModelFragment("int x = y + 1; int z;", &builder, true, VELK::PART_DECLARATIONS, ""),
              0);
    const int base = builder.positions.at(0).position;
    ASSERT_EQ(builder.errorTexts(), "exprId failed");
    EXPECT_EQ(builder.errors[0].start - base, 8);
    EXPECT_EQ(builder.errors[0].end - base, 9);
    EXPECT_NE(builder.find("exprBinary(0)"), nullptr);
    EXPECT_NE(builder.find("declVar(z,false)"), nullptr);
}

// Implements only what every builder must.
class MinimalBuilder : public VELK::AbstractBuilder
{
public:
    // Only these three are overridden. Any other builder call reaches AbstractBuilder, which
    // throws NotSupportedException naming the call, as typeInt does below.
    void addPosition(int, int, int, const std::string&) override {}
    void handleError(const std::string&) override {}
    void handleWarning(const std::string&) override {}
};

TEST(BuilderExceptions, NotSupportedLeavesTheParseAndTheNextParseWorks)
{
    MinimalBuilder minimal;
    try {
        VELK::parseModelFragment("int x;", &minimal, true, VELK::PART_DECLARATIONS, "");
        FAIL() << "expected NotSupportedException";
    } catch (const VELK::NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "typeInt is not supported");
    }
    // The builder pointer in the shared parse state is reset even though the exception left the
    // parse, and the next parse below succeeds.
    EXPECT_EQ(VELK::parseState().builder, nullptr);

    LoggingBuilder builder;
    EXPECT_EQ(VELK::parseModelFragment("int x;", &builder, true, VELK::PART_DECLARATIONS, ""), 0);
    EXPECT_EQ(builder.trace(), "typeInt(0) typeDuplicate() declVar(x,false) typePop()");
}

}  // namespace
