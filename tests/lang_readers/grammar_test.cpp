// The builder calls that the grammar makes for declarations, processes, the system line,
// statements and expressions, in new and old syntax.

#include "logging_builder.h"

#include "lang/readers/parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testlog::LoggingBuilder;
using VELK::ModelPart;

// One grammar case: the source text, which fragment to parse, which syntax to use, and the
// space-separated builder calls expected in order.
struct TraceCase
{
    const char* text;
    ModelPart part;
    bool newSyntax;
    const char* trace;
};

// Lets gtest print the source text of a failing case instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TraceCase& c) { return os << c.text; }

class GrammarTrace : public testing::TestWithParam<TraceCase>
{};

// The logging builder records each callback. typeNames makes T and S answer as type names, which
// decides how "a[T]" and "const T t" parse. Success needs a zero return, no logged errors, and an
// exact trace.
TEST_P(GrammarTrace, CallsInOrder)
{
    const TraceCase& c = GetParam();
    LoggingBuilder builder;
    builder.typeNames = {"T", "S"};
    EXPECT_EQ(VELK::parseModelFragment(c.text, &builder, c.newSyntax, c.part, ""), 0);
    EXPECT_EQ(builder.errorTexts(), "");
    EXPECT_EQ(builder.trace(), c.trace);
}

// Named values for the newSyntax flag, so each case reads as new or old syntax.
const bool newText = true;
const bool oldText = false;

// Declarators that share a base type get a typeDuplicate each and one typePop after the last.
// declVar's flag is true when an initializer was parsed. In the initializer list, declFieldInit
// takes the field name when one is given and is empty otherwise.
INSTANTIATE_TEST_SUITE_P(
    Declarations, GrammarTrace,
    testing::Values(
        TraceCase{"int x = 1, y[2];", VELK::PART_DECLARATIONS, newText,
                  "typeInt(0) typeDuplicate() exprNar(1) declVar(x,true) typeDuplicate() exprNar(2) "
                  "typeArrayOfSize(0) declVar(y,false) typePop()"},
        TraceCase{"urgent broadcast chan c; const int[0,5] n; meta bool m; scalar[3] s; clock x;",
                  VELK::PART_DECLARATIONS, newText,
                  "typeChannel(6) typeDuplicate() declVar(c,false) typePop() "
                  "exprNar(0) exprNar(5) typeBoundedInt(1) typeDuplicate() declVar(n,false) typePop() "
                  "typeBool(8) typeDuplicate() declVar(m,false) typePop() "
                  "exprNar(3) typeScalar(0) typeDuplicate() declVar(s,false) typePop() "
                  "typeClock() typeDuplicate() declVar(x,false) typePop()"},
        TraceCase{"const T t; S s = { a: 1, 2 };", VELK::PART_DECLARATIONS, newText,
                  "typeName(1,T) typeDuplicate() declVar(t,false) typePop() "
                  "typeName(0,S) typeDuplicate() exprNar(1) declFieldInit(a) exprNar(2) declFieldInit() "
                  "declInitialieserList(2) declVar(s,true) typePop()"},
        TraceCase{"typedef int[0,3] R, A2[2];", VELK::PART_DECLARATIONS, newText,
                  "exprNar(0) exprNar(3) typeBoundedInt(0) typeDuplicate() declTypeDef(R) "
                  "typeDuplicate() exprNar(2) typeArrayOfSize(0) declTypeDef(A2) typePop()"},
        TraceCase{"before_update { x = 1 } after_update { y }", VELK::PART_DECLARATIONS, newText,
                  "exprId(x) exprNar(1) exprAssignment(40) beforeUpdate() exprId(y) afterUpdate()"}));

// Dimensions are applied innermost first. The argument counts the type-named dimensions at or left
// of the one applied: in a[T][S], S gets 2 and T gets 1; in a[2][T], T gets 1 and 2 gets 0. A
// struct's own declarator starts a count of its own.
INSTANTIATE_TEST_SUITE_P(
    Arrays, GrammarTrace,
    testing::Values(TraceCase{"int a[2][3];", VELK::PART_DECLARATIONS, newText,
                              "typeInt(0) typeDuplicate() exprNar(2) exprNar(3) typeArrayOfSize(0) "
                              "typeArrayOfSize(0) declVar(a,false) typePop()"},
                    TraceCase{"int a[T][2];", VELK::PART_DECLARATIONS, newText,
                              "typeInt(0) typeDuplicate() typeName(0,T) exprNar(2) typeArrayOfSize(1) "
                              "typeArrayOfType(1) declVar(a,false) typePop()"},
                    TraceCase{"int a[2][T];", VELK::PART_DECLARATIONS, newText,
                              "typeInt(0) typeDuplicate() exprNar(2) typeName(0,T) typeArrayOfType(1) "
                              "typeArrayOfSize(0) declVar(a,false) typePop()"},
                    TraceCase{"int a[T][S];", VELK::PART_DECLARATIONS, newText,
                              "typeInt(0) typeDuplicate() typeName(0,T) typeName(0,S) typeArrayOfType(2) "
                              "typeArrayOfType(1) declVar(a,false) typePop()"},
                    // The declarator inside the struct counts its own dimensions; one shared counter made the
                    // outer ones typeArrayOfType(1) and typeArrayOfType(0).
                    TraceCase{
                        "int a[T][struct{int b[S][2];}];", VELK::PART_DECLARATIONS, newText,
                        "typeInt(0) typeDuplicate() typeName(0,T) typeInt(0) typeDuplicate() "
                        "typeName(0,S) exprNar(2) typeArrayOfSize(1) typeArrayOfType(1) structField(b) "
                        "typePop() typeStruct(0,1) typeArrayOfType(2) typeArrayOfType(1) declVar(a,false) "
                        "typePop()"}));

// Each field declarator duplicates its group's type and is named by structField, with one typePop
// per group. typeStruct takes the prefix code (0 plain, 8 meta) and the field count, here 3 for a,
// b and c.
INSTANTIATE_TEST_SUITE_P(
    Structs, GrammarTrace,
    testing::Values(TraceCase{"typedef struct { int a; bool b, c[2]; } P;", VELK::PART_DECLARATIONS, newText,
                              "typeInt(0) typeDuplicate() structField(a) typePop() "
                              "typeBool(0) typeDuplicate() structField(b) typeDuplicate() exprNar(2) "
                              "typeArrayOfSize(0) structField(c) typePop() typeStruct(0,3) typeDuplicate() "
                              "declTypeDef(P) typePop()"},
                    TraceCase{"meta struct { clock x; } r;", VELK::PART_DECLARATIONS, newText,
                              "typeClock() typeDuplicate() structField(x) typePop() typeStruct(8,1) "
                              "typeDuplicate() declVar(r,false) typePop()"}));

// Parameter types are built before declFuncBegin, and the & on b sets the reference flag. In the
// nested if, the else binds to the inner if, so the inner ends with ifEnd(true) and the outer with
// ifEnd(false). Loop parts and the do-while condition are reported before forBegin and after the
// body.
INSTANTIATE_TEST_SUITE_P(
    Functions, GrammarTrace,
    testing::Values(
        TraceCase{"int f(int a, int &b[2]) { int c; c = a; return c; }", VELK::PART_LOCAL_DECLARATIONS,
                  newText,
                  "typeInt(0) typeInt(0) declParameter(a,false) typeInt(0) exprNar(2) typeArrayOfSize(0) "
                  "declParameter(b,true) declFuncBegin(f) typeInt(0) typeDuplicate() declVar(c,false) "
                  "typePop() exprId(c) exprId(a) exprAssignment(40) exprStatement() exprId(c) "
                  "returnStatement(true) declFuncEnd()"},
        TraceCase{"void f() { if (a) if (b) x; else y; }", VELK::PART_DECLARATIONS, newText,
                  "typeVoid() declFuncBegin(f) ifBegin() exprId(a) ifBegin() exprId(b) exprId(x) "
                  "exprStatement() ifElse() exprId(y) exprStatement() ifEnd(true) ifEnd(false) "
                  "declFuncEnd()"},
        TraceCase{"void f() { for (i = 0; i < 2; i++) ; while (x) { int y; } do return; while (x); }",
                  VELK::PART_DECLARATIONS, newText,
                  "typeVoid() declFuncBegin(f) exprId(i) exprNar(0) exprAssignment(40) exprId(i) "
                  "exprNar(2) exprBinary(20) exprId(i) exprPostIncrement() forBegin() emptyStatement() "
                  "forEnd() whileBegin() exprId(x) blockBegin() typeInt(0) typeDuplicate() "
                  "declVar(y,false) typePop() blockEnd() whileEnd() doWhileBegin() "
                  "returnStatement(false) exprId(x) doWhileEnd() declFuncEnd()"},
        TraceCase{"void f() { for (i : T) assert i > 0; }", VELK::PART_DECLARATIONS, newText,
                  "typeVoid() declFuncBegin(f) typeName(0,T) iterationBegin(i) exprId(i) exprNar(0) "
                  "exprBinary(25) assertStatement() iterationEnd(i) declFuncEnd()"}));

// In the system line, "<" emits incProcPriority between processes. A progress entry with a guard
// gives declProgress(true). Channel priorities report their separator, ',' or '<'. Instantiations
// report name, parameter count and template, and at the end add the argument count. A whole model
// ends with done().
INSTANTIATE_TEST_SUITE_P(
    SystemAndPriorities, GrammarTrace,
    testing::Values(
        TraceCase{"system P, Q < R;", VELK::PART_SYSTEM, newText,
                  "process(P) process(Q) incProcPriority() process(R)"},
        TraceCase{"system P; progress { x : y; z; }", VELK::PART_SYSTEM, newText,
                  "process(P) exprId(x) exprId(y) declProgress(true) exprId(z) declProgress(false)"},
        TraceCase{"system P;", VELK::PART_SYSTEM, oldText, "process(P)"},
        TraceCase{"chan priority a, b < default < c[1];", VELK::PART_DECLARATIONS, newText,
                  "exprId(a) beginChanPriority() exprId(b) addChanPriority(,) defaultChanPriority() "
                  "addChanPriority(<) exprId(c) exprNar(1) exprArray() addChanPriority(<)"},
        TraceCase{"P1(int a) = P(a, 2); P2 = P();", VELK::PART_INSTANTIATIONS, newText,
                  "typeInt(0) declParameter(a,false) instantiationBegin(P1,1,P) exprId(a) exprNar(2) "
                  "instantiationEnd(P1,1,P,2) instantiationBegin(P2,0,P) instantiationEnd(P2,0,P,0)"},
        TraceCase{"P1 := P(1);", VELK::PART_INSTANTIATIONS, oldText,
                  "instantiationBegin(P1,0,P) exprNar(1) instantiationEnd(P1,0,P,1)"},
        TraceCase{"int x; system P;", VELK::PART_MODEL, newText,
                  "typeInt(0) typeDuplicate() declVar(x,false) typePop() process(P) done()"}));

// A "-> s0" edge with no source repeats the previous source, and "-u->" clears the third flag of
// procEdgeBegin. In old syntax, comma lists in invariants and guards are joined with the same code
// as "and", and "int a, b" parameters are declared by reference.
INSTANTIATE_TEST_SUITE_P(
    Processes, GrammarTrace,
    testing::Values(
        TraceCase{"process P(int a) { clock x; state s0 { x < 1 }, s1; commit s1; urgent s0; "
                  "init s0; trans s0 -> s1 { select i : int[0,1]; guard x > 2; sync c!; "
                  "assign x = 0; }, -> s0 { }, s1 -u-> s0 { sync c?; }, -u-> s1 { }; }",
                  VELK::PART_PROCESS, newText,
                  "typeInt(0) declParameter(a,false) procBegin(P) typeClock() typeDuplicate() "
                  "declVar(x,false) typePop() exprId(x) exprNar(1) exprBinary(20) procState(s0,true) "
                  "procState(s1,false) procStateCommit(s1) procStateUrgent(s0) procStateInit(s0) "
                  "procEdgeBegin(s0,s1,true) exprNar(0) exprNar(1) typeBoundedInt(0) procSelect(i) "
                  "exprId(x) exprNar(2) exprBinary(25) procGuard() exprId(c) procSync(1) exprId(x) "
                  "exprNar(0) exprAssignment(40) procUpdate() procEdgeEnd(s0,s1) "
                  "procEdgeBegin(s0,s0,true) procEdgeEnd(s0,s0) procEdgeBegin(s1,s0,false) exprId(c) "
                  "procSync(0) procEdgeEnd(s1,s0) procEdgeBegin(s1,s1,false) procEdgeEnd(s1,s1) "
                  "procEnd()"},
        TraceCase{"const N 5; int x; "
                  "process P(int a, b; const c) { state s0 { x < 5, x > 1 }, s1; init s0; "
                  "trans s0 -> s1 { guard x > 1, x < 3; sync c!; assign x := 0; }, -> s0 { }, "
                  "s1 -> s1 { }, -> s0 { }; } "
                  "P1 := P(1, 2, 3); system P1;",
                  VELK::PART_MODEL, oldText,
                  "typeInt(1) typeDuplicate() exprNar(5) declVar(N,true) typePop() "
                  "typeInt(0) typeDuplicate() declVar(x,false) typePop() "
                  "typeInt(0) typeDuplicate() declParameter(a,true) typeDuplicate() declParameter(b,true) "
                  "typePop() typeInt(1) declParameter(c,false) procBegin(P) "
                  "exprId(x) exprNar(5) exprBinary(20) exprId(x) exprNar(1) exprBinary(25) "
                  "exprBinary(10) procState(s0,true) procState(s1,false) procStateInit(s0) "
                  "procEdgeBegin(s0,s1,true) exprId(x) exprNar(1) exprBinary(25) exprId(x) exprNar(3) "
                  "exprBinary(20) exprBinary(10) procGuard() exprId(c) procSync(1) exprId(x) exprNar(0) "
                  "exprAssignment(40) procUpdate() procEdgeEnd(s0,s1) procEdgeBegin(s0,s0,true) "
                  "procEdgeEnd(s0,s0) procEdgeBegin(s1,s1,true) procEdgeEnd(s1,s1) "
                  "procEdgeBegin(s1,s0,true) procEdgeEnd(s1,s0) procEnd() "
                  "instantiationBegin(P1,0,P) exprNar(1) exprNar(2) exprNar(3) "
                  "instantiationEnd(P1,0,P,3) process(P1) done()"}));

// Each model part can be parsed on its own. The old-syntax comma forms join parts with the same
// codes as in full processes, and an assign fragment ends with procUpdate.
INSTANTIATE_TEST_SUITE_P(
    Fragments, GrammarTrace,
    testing::Values(
        TraceCase{"int a, int &b", VELK::PART_PARAMETERS, newText,
                  "typeInt(0) declParameter(a,false) typeInt(0) declParameter(b,true)"},
        TraceCase{"int a, b; const c", VELK::PART_PARAMETERS, oldText,
                  "typeInt(0) typeDuplicate() declParameter(a,true) typeDuplicate() "
                  "declParameter(b,true) typePop() typeInt(1) declParameter(c,false)"},
        TraceCase{"x < 1", VELK::PART_INVARIANT, newText, "exprId(x) exprNar(1) exprBinary(20)"},
        TraceCase{"x < 1, y", VELK::PART_INVARIANT, oldText,
                  "exprId(x) exprNar(1) exprBinary(20) exprId(y) exprBinary(10)"},
        TraceCase{"i : T, j : int", VELK::PART_SELECT, oldText,
                  "typeName(0,T) procSelect(i) typeInt(0) procSelect(j)"},
        TraceCase{"x > 1", VELK::PART_GUARD, newText, "exprId(x) exprNar(1) exprBinary(25) procGuard()"},
        TraceCase{"x, y", VELK::PART_GUARD, oldText, "exprId(x) exprId(y) exprBinary(10) procGuard()"},
        TraceCase{"c[1]!", VELK::PART_SYNC, newText, "exprId(c) exprNar(1) exprArray() procSync(1)"},
        TraceCase{"x := 1, y++", VELK::PART_ASSIGN, oldText,
                  "exprId(x) exprNar(1) exprAssignment(40) exprId(y) exprPostIncrement() "
                  "exprComma() procUpdate()"},
        TraceCase{"a, b", VELK::PART_EXPRESSION_LIST, newText, "exprId(a) exprId(b) exprComma()"},
        TraceCase{"int x;", VELK::PART_LOCAL_DECLARATIONS, oldText,
                  "typeInt(0) typeDuplicate() declVar(x,false) typePop()"}));

// Each expression is parsed as an expression fragment; the trace shows how it groups.
INSTANTIATE_TEST_SUITE_P(
    Precedence, GrammarTrace,
    testing::Values(
        TraceCase{"a = b = c", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprAssignment(40) exprAssignment(40)"},
        TraceCase{"a += b <<= c", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprAssignment(49) exprAssignment(41)"},
        TraceCase{"a - b - c", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprBinary(1) exprId(c) exprBinary(1)"},
        TraceCase{"x < y == z < w", VELK::PART_EXPRESSION, newText,
                  "exprId(x) exprId(y) exprBinary(20) exprId(z) exprId(w) exprBinary(20) "
                  "exprBinary(22)"},
        TraceCase{"-a * b", VELK::PART_EXPRESSION, newText, "exprId(a) exprUnary(1) exprId(b) exprBinary(2)"},
        TraceCase{"-a++", VELK::PART_EXPRESSION, newText, "exprId(a) exprPostIncrement() exprUnary(1)"},
        TraceCase{"!--a + ++b", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprPreDecrement() exprUnary(30) exprId(b) exprPreIncrement() "
                  "exprBinary(0)"},
        TraceCase{"not a and b", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprUnary(30) exprId(b) exprBinary(10)"},
        TraceCase{"not a == b", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprBinary(22) exprUnary(30)"},
        TraceCase{"a = b and c", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprAssignment(40) exprId(c) exprBinary(10)"},
        TraceCase{"a or b and c", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprBinary(10) exprBinary(11)"},
        TraceCase{"a imply b or c", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprUnary(30) exprId(b) exprBinary(11) exprId(c) exprBinary(11)"},
        TraceCase{"a ? b : c = d", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprInlineIf() exprId(d) exprAssignment(40)"},
        TraceCase{"a ? b : c ? d : e", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprId(d) exprId(e) exprInlineIf() exprInlineIf()"},
        TraceCase{"a || b && c | d ^ e & f", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprId(d) exprId(e) exprId(f) exprBinary(5) "
                  "exprBinary(7) exprBinary(6) exprBinary(10) exprBinary(11)"},
        TraceCase{"a == b <= c <? d << e + f % g", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprId(d) exprId(e) exprId(f) exprId(g) "
                  "exprBinary(4) exprBinary(0) exprBinary(8) exprBinary(12) exprBinary(21) "
                  "exprBinary(22)"},
        TraceCase{"a != b >= c >? d >> e - f / g", VELK::PART_EXPRESSION, newText,
                  "exprId(a) exprId(b) exprId(c) exprId(d) exprId(e) exprId(f) exprId(g) "
                  "exprBinary(3) exprBinary(1) exprBinary(9) exprBinary(13) exprBinary(24) "
                  "exprBinary(23)"},
        TraceCase{"f(1, 2)[i].x' > 0", VELK::PART_EXPRESSION, newText,
                  "exprId(f) exprCallBegin() exprNar(1) exprNar(2) exprCallEnd(2) exprId(i) "
                  "exprArray() exprDot(x) exprUnary(14) exprNar(0) exprBinary(25)"},
        TraceCase{"f() + +a", VELK::PART_EXPRESSION, newText,
                  "exprId(f) exprCallBegin() exprCallEnd(0) exprId(a) exprUnary(0) exprBinary(0)"},
        TraceCase{"forall (i : int[0,2]) a[i] && b", VELK::PART_EXPRESSION, newText,
                  "exprNar(0) exprNar(2) typeBoundedInt(0) exprForAllBegin(i) exprId(a) exprId(i) "
                  "exprArray() exprId(b) exprBinary(10) exprForAllEnd(i)"},
        TraceCase{"exists (i : T) true or false", VELK::PART_EXPRESSION, newText,
                  "typeName(0,T) exprExistsBegin(i) exprTrue() exprFalse() exprBinary(11) "
                  "exprExistsEnd(i)"},
        TraceCase{"A + U * W", VELK::PART_EXPRESSION, newText,
                  "exprId(A) exprId(U) exprId(W) exprBinary(2) exprBinary(0)"}));

// Call ranges are absolute offsets, so they are shifted by the first recorded position. The ranges
// are end-exclusive: [3] spans 8..11, the declarator 4..15, and typePop the whole declaration with
// its semicolon, 0..16.
TEST(GrammarRanges, BuilderCallsCarryTheRangeOfTheirText)
{
    LoggingBuilder builder;
    //                         0123456789012345678
    const char* text = "int a[2][3] = 1;";
    ASSERT_EQ(VELK::parseModelFragment(text, &builder, true, VELK::PART_DECLARATIONS, ""), 0);
    const int base = builder.positions.at(0).position;
    auto relative = [base](const testlog::Call& call) {
        return std::make_pair(call.start - base, call.end - base);
    };
    // The first array dimension reported is the innermost one, [3].
    ASSERT_EQ(builder.calls.at(4).text, "typeArrayOfSize(0)");
    EXPECT_EQ(relative(builder.calls[4]), std::make_pair(8, 11));
    EXPECT_EQ(relative(builder.calls[5]), std::make_pair(5, 8));
    ASSERT_EQ(builder.calls.at(7).text, "declVar(a,true)");
    EXPECT_EQ(relative(builder.calls[7]), std::make_pair(4, 15));
    ASSERT_EQ(builder.calls.at(8).text, "typePop()");
    EXPECT_EQ(relative(builder.calls[8]), std::make_pair(0, 16));
}

// Without an else, ifEnd(false) gets the empty range start 0, end -1, like the builder's range
// before any position is set.
TEST(GrammarRanges, ElseLessIfEndsWithTheEmptyRange)
{
    LoggingBuilder builder;
    ASSERT_EQ(VELK::parseModelFragment("void f() { if (a) x; }", &builder, true, VELK::PART_DECLARATIONS, ""),
              0);
    const testlog::Call* end = builder.find("ifEnd(false)");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->start, 0);
    EXPECT_EQ(end->end, -1);
}

// "imply" is parsed as a negated left side joined with the code that "or" also uses. The negation
// covers "ab" at 0..2.
TEST(GrammarRanges, ImplicationNegatesItsLeftSideAtTheLeftSidesRange)
{
    LoggingBuilder builder;
    ASSERT_EQ(VELK::parseModelFragment("ab imply c", &builder, true, VELK::PART_EXPRESSION, ""), 0);
    const int base = builder.positions.at(0).position;
    ASSERT_EQ(builder.trace(), "exprId(ab) exprUnary(30) exprId(c) exprBinary(11)");
    EXPECT_EQ(builder.calls[1].start - base, 0);
    EXPECT_EQ(builder.calls[1].end - base, 2);
    // The join takes the empty range right after "imply".
    EXPECT_EQ(builder.calls[3].start - base, 8);
    EXPECT_EQ(builder.calls[3].end - base, 8);
}

}  // namespace
