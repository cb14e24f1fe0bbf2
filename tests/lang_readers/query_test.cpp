// Query texts: every query form, one per line, with and without a state-set block.

#include "logging_builder.h"

#include "lang/readers/parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testlog::LoggingBuilder;

// A query text paired with the exact builder trace its parse must produce: each callback with its
// arguments, in call order.
struct QueryCase
{
    const char* text;
    const char* trace;
};

// Lets gtest print a failing parameter as its query text.
std::ostream& operator<<(std::ostream& os, const QueryCase& c) { return os << c.text; }

// AF, AG, EF and EG are binary operators whose first operand is the braced set, or exprTrue() when
// there are no braces. In exprTernary, the flag is true without braces and false with them. E<>
// binds tighter than -->: "a and b" (10) is wrapped by 60 before c is joined by 64. In the forall
// case, the bound type is built before the quantifier begins, and imply is binary 11.
const QueryCase queryForms[] = {
    {"E<> p", "exprId(p) exprUnary(60) property()"},
    {"A[] p", "exprId(p) exprUnary(63) property()"},
    {"E[] p", "exprId(p) exprUnary(61) property()"},
    {"A<> p", "exprId(p) exprUnary(62) property()"},
    {"p --> q", "exprId(p) exprId(q) exprBinary(64) property()"},
    {"A[]+ p", "exprId(p) exprUnary(74) property()"},
    {"E<>+ p", "exprId(p) exprUnary(73) property()"},
    {"A[]* p", "exprId(p) exprUnary(71) property()"},
    {"E<>* p", "exprId(p) exprUnary(72) property()"},
    {"AF p", "exprTrue() exprId(p) exprBinary(69) property()"},
    {"AG p", "exprTrue() exprId(p) exprBinary(70) property()"},
    {"EF p", "exprTrue() exprId(p) exprBinary(67) property()"},
    {"EG p", "exprTrue() exprId(p) exprBinary(68) property()"},
    {"AF{x} p", "exprId(x) exprId(p) exprBinary(69) property()"},
    {"EG{x} p", "exprId(x) exprId(p) exprBinary(68) property()"},
    {"A[p U q]", "exprId(p) exprId(q) exprTernary(65,true) property()"},
    {"A[p W q]", "exprId(p) exprId(q) exprTernary(66,true) property()"},
    {"A{x}[p U q]", "exprId(x) exprId(p) exprId(q) exprTernary(65,false) property()"},
    {"A{x}[p W q]", "exprId(x) exprId(p) exprId(q) exprTernary(66,false) property()"},
    {"E<> deadlock", "exprDeadlock() exprUnary(60) property()"},
    {"E<> a and b --> c",
     "exprId(a) exprId(b) exprBinary(10) exprUnary(60) exprId(c) exprBinary(64) property()"},
    {"A[] forall (i : int[0,1]) p[i] imply q",
     "exprNar(0) exprNar(1) typeBoundedInt(0) exprForAllBegin(i) exprId(p) exprId(i) "
     "exprArray() exprUnary(30) exprId(q) exprBinary(11) exprForAllEnd(i) exprUnary(63) "
     "property()"},
};

// property() comes first, before the block is opened. The init declarations and trans statements
// follow, and the resultset expressions are joined with exprComma(). An empty init or trans emits
// nothing between the begin and the end.
const QueryCase stateSetForms[] = {
    {"E<> p init int i; trans i = 1; resultset i, p;",
     "exprId(p) exprUnary(60) property() ssQueryBegin() typeInt(0) typeDuplicate() "
     "declVar(i,false) typePop() exprId(i) exprNar(1) exprAssignment(40) exprStatement() "
     "exprId(i) exprId(p) exprComma() ssQueryEnd()"},
    {"A[] q init trans resultset q;",
     "exprId(q) exprUnary(63) property() ssQueryBegin() exprId(q) ssQueryEnd()"},
    {"A[p U q] init trans while (i) i--; resultset i;",
     "exprId(p) exprId(q) exprTernary(65,true) property() ssQueryBegin() whileBegin() "
     "exprId(i) exprId(i) exprPostDecrement() exprStatement() whileEnd() exprId(i) "
     "ssQueryEnd()"},
};

// The result is checked against expectedResult (0 by default, -1 for a failed parse), and the
// query text is attached to any failure message. The builder is returned so its trace can be
// inspected.
LoggingBuilder parseQueries(const std::string& text, bool newSyntax, int expectedResult = 0)
{
    LoggingBuilder builder;
    EXPECT_EQ(VELK::parsePropertyText(text.c_str(), &builder, newSyntax), expectedResult) << text;
    return builder;
}

class QueryForms : public testing::TestWithParam<QueryCase>
{};

TEST_P(QueryForms, NewSyntax)
{
    LoggingBuilder builder = parseQueries(GetParam().text, true);
    EXPECT_EQ(builder.errorTexts(), "");
    EXPECT_EQ(builder.trace(), GetParam().trace);
}

// Every plain form reads the same under the old syntax. State-set forms are tested only with the
// new syntax, because the old one rejects the block.
TEST_P(QueryForms, OldSyntax)
{
    LoggingBuilder builder = parseQueries(GetParam().text, false);
    EXPECT_EQ(builder.errorTexts(), "");
    EXPECT_EQ(builder.trace(), GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryForms, testing::ValuesIn(queryForms));

class StateSetForms : public testing::TestWithParam<QueryCase>
{};

TEST_P(StateSetForms, NewSyntax)
{
    LoggingBuilder builder = parseQueries(GetParam().text, true);
    EXPECT_EQ(builder.errorTexts(), "");
    EXPECT_EQ(builder.trace(), GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(Queries, StateSetForms, testing::ValuesIn(stateSetForms));

TEST(QueryList, OneQueryPerLine)
{
    std::string text;
    std::string trace;
    for (const QueryCase& c : queryForms) {
        text += std::string(c.text) + "\n";
        trace += (trace.empty() ? "" : " ") + std::string(c.trace);
    }
    for (const QueryCase& c : stateSetForms) {
        // Ending each state-set query with "\r\n\n" checks that CRLF line ends and blank lines
        // separate queries just as "\n" does. The expected trace is the per-case traces joined by
        // single spaces.
        text += std::string(c.text) + "\r\n\n";
        trace += " " + std::string(c.trace);
    }
    LoggingBuilder builder = parseQueries(text, true);
    EXPECT_EQ(builder.errorTexts(), "");
    EXPECT_EQ(builder.trace(), trace);
}

TEST(QueryList, EmptyLinesAndCommentsProduceNothing)
{
    EXPECT_EQ(parseQueries("", true).trace(), "");
    EXPECT_EQ(parseQueries("\n\n", true).trace(), "");
    // Comments produce nothing under the old syntax as well.
    EXPECT_EQ(parseQueries("// only a comment\n/* and\n another */\n", false).trace(), "");
    EXPECT_EQ(parseQueries("E<> p\n// comment\n\nA[] q\n", true).trace(),
              "exprId(p) exprUnary(60) property() exprId(q) exprUnary(63) property()");
}

TEST(QueryErrors, NoRecoveryOutsideParentheses)
{
    // The error at b ends the whole list: the parse returns -1, and the second line never reaches
    // the builder.
    LoggingBuilder builder = parseQueries("E<> a b\nA[] c", true, -1);
    EXPECT_EQ(builder.errorTexts(), "syntax error, unexpected T_ID, expecting $end");
    EXPECT_EQ(builder.find("exprId(c)"), nullptr);
}

TEST(QueryErrors, OldSyntaxHasNoStateSetBlock)
{
    LoggingBuilder builder = parseQueries("E<> p init trans resultset p;", false, -1);
    EXPECT_EQ(builder.errorTexts(), "syntax error, unexpected T_ID, expecting $end");
}

TEST(QueryErrors, NewlineInsideParenthesesIsReportedByItsPrintedName)
{
    // Inside parentheses a newline is a token, and its error names it '\n'. Recovery replaces the
    // parenthesised expression with exprFalse(), so the query still completes, the next line is
    // read, and the result is 0.
    LoggingBuilder builder = parseQueries("E<> (a\nb)\nA[] c", true);
    EXPECT_EQ(builder.errorTexts(), "syntax error, unexpected '\\n'");
    EXPECT_EQ(builder.trace(),
              "exprId(a) exprFalse() exprUnary(60) property() exprId(c) exprUnary(63) property()");
}

}  // namespace
