// Code generation from model text: compile-time evaluation, initial values and static
// variables, expressions run on a state, calls, statements of function bodies, clock
// constraints and the runtime expressions with their dump rows.

#include "code_generation_fixture.h"

#include "base/start_up_switches.h"
#include "compiler/compile_dumps.h"
#include "compiler/expression_analyser.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "runtime/exceptions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using fixtures::CodeGenerationFixture;
using VELK::expression_t;

// Names each instantiated case after its name field. gtest requires these names to be unique
// within a suite and made of letters, digits and underscores.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Every case struct has a name; failures print it instead of the struct's bytes.
template <typename Case, typename = decltype(Case::name)>
std::ostream& operator<<(std::ostream& out, const Case& testCase)
{
    // The second template parameter only substitutes for types that have a name member, so other
    // types keep their own printers.
    return out << testCase.name;
}

// Turns a source range into a (start, end) pair, so positions compare with EXPECT_EQ and print
// readably.
std::pair<int, int> pair(const VELK::source_range_t& range) { return {range.start, range.end}; }

/// The function record of a global function.
const VELK::function_t& functionOf(const VELK::symbol_t& symbol)
{
    // The symbol's data is viewed as function_effects_t and then cast down to function_t. This
    // holds only for symbols of functions.
    return *static_cast<const VELK::function_t*>(
        static_cast<const VELK::function_effects_t*>(symbol.getData()));
}

/// The source range of the k-th statement's expression in the body of a global function.
std::pair<int, int> statementRange(const VELK::symbol_t& function, size_t k)
{
    // at throws for a missing statement. Only assert and return statements are handled; any other
    // kind fails the reference dynamic_cast with std::bad_cast.
    VELK::Statement* statement = functionOf(function).body->statements.at(k);
    if (auto* assertion = dynamic_cast<VELK::AssertStatement*>(statement))
        return pair(assertion->expr.getPosition());
    return pair(dynamic_cast<VELK::ReturnStatement&>(*statement).value.getPosition());
}

// ---- Compile-time evaluation.

const char* const constantModel = "const int N = 4; const int K[3] = {5, 0, 7};\n"
                                  "int twice(int v) { return 2 * v; }\n"
                                  "int sub(int v, int w) { return v - w; }\n"
                                  "int inverse(int v) { return 100 / v; }";

// One compile-time evaluation: the expression text and the value it must give.
struct ConstantCase
{
    std::string name;
    std::string expression;
    int32_t expected;
};

class ConstantEvaluation : public CodeGenerationFixture, public ::testing::WithParamInterface<ConstantCase>
{};

TEST_P(ConstantEvaluation, GivesTheValueAndLeavesCodeAndVariablesAsTheyWere)
{
    // load compiles every global, so the functions and constant arrays exist before evaluation.
    ASSERT_NO_FATAL_FAILURE(load(constantModel));
    const expression_t expression = parse(GetParam().expression);
    // Code size and variable count are recorded to check that evaluation removes whatever it
    // generated.
    const int32_t code = program->codeSize();
    const size_t variables = system->getVariables().size();

    EXPECT_EQ(compiler->evaluateConstant(expression), GetParam().expected);

    EXPECT_EQ(program->codeSize(), code);
    EXPECT_EQ(system->getVariables().size(), variables);
}

// Worked values: -7 / 2 truncates toward zero to -3, and N * N - K[2] = 16 - 7 = 9. The quantifier
// finds K[1] == 0, and N > 3 picks K[0] = 5. twice(twice(1)) = 2 * 2 = 4, and sub(10, sub(5, 2)) =
// 10 - 3 = 7.
INSTANTIATE_TEST_SUITE_P(
    CompileTime, ConstantEvaluation,
    ::testing::Values(ConstantCase{"Arithmetic", "2 * 3 + 1", 7},
                      ConstantCase{"TruncatingDivision", "-7 / 2", -3},
                      ConstantCase{"Constants", "N * N - K[2]", 9},
                      ConstantCase{"Quantifier", "exists (k : int[0,2]) K[k] == 0", 1},
                      ConstantCase{"InlineIf", "N > 3 ? K[0] : K[1]", 5},
                      // Parameters are static and results travel through temporaries: both
                      // gave wrong values when parameters were stored between arguments.
                      ConstantCase{"NestedCall", "twice(twice(1))", 4},
                      ConstantCase{"CallInAnArgument", "sub(10, sub(5, 2))", 7}),
    caseName<ConstantCase>);

TEST_F(CodeGenerationFixture, AFailedEvaluationRaisesAtTheRangeAndLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(load(constantModel));
    // One division by zero is the whole expression; the other happens inside inverse's body,
    // reached through a call.
    for (const char* text : {"7 / 0", "1 + inverse(0)"}) {
        const expression_t expression = parse(text);
        const int32_t code = program->codeSize();
        const size_t variables = system->getVariables().size();
        try {
            compiler->evaluateConstant(expression);
            ADD_FAILURE() << text << " was evaluated";
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Division by zero");
            // The division's own range: the expression itself, or the one in inverse's body.
            const bool direct = expression.getKind() == VELK::ExprKind::DIV;
            EXPECT_EQ(error.getPosition(),
                      direct ? pair(expression.getPosition()) : statementRange(global("inverse"), 0));
        }
        // The code and the call's temporary are gone, and evaluation goes on working.
        EXPECT_EQ(program->codeSize(), code) << text;
        EXPECT_EQ(system->getVariables().size(), variables) << text;
        // After the failed evaluation is unwound, a further call still gives twice(3) = 6.
        EXPECT_EQ(compiler->evaluateConstant(parse("twice(3)")), 6);
    }
}

TEST_F(CodeGenerationFixture, EvaluateListTakesTheElementsLeftToRight)
{
    ASSERT_NO_FATAL_FAILURE(load(constantModel));
    // Comma expressions come from updates; build 1, (N, twice(3)) from its parts.
    const auto comma = [](const expression_t& left, const expression_t& right) {
        // The comma node takes its position and type from its right operand.
        return expression_t::createBinary(VELK::ExprKind::COMMA, left, right, right.getPosition(),
                                          right.getType());
    };
    // The leading 9 shows that evaluateList appends to the vector instead of replacing it.
    std::vector<int32_t> values{9};
    // The list is 1, (N, twice(3)), so the appended values are 1, N = 4 and twice(3) = 6.
    compiler->evaluateList(comma(parse("1"), comma(parse("N"), parse("twice(3)"))), values);
    EXPECT_EQ(values, (std::vector<int32_t>{9, 1, 4, 6}));
}

// ---- Initial values.

struct DefaultCase
{
    // One declaration of v and the values its leaves must start with, in layout order.
    std::string name;
    std::string declaration;  // of v, without initialiser
    std::vector<int32_t> expected;
};

class DefaultInitialValues : public CodeGenerationFixture, public ::testing::WithParamInterface<DefaultCase>
{};

TEST_P(DefaultInitialValues, AreZeroOrTheLowerBoundOfEveryLeaf)
{
    // Globals are left uncompiled, so only v's bounds and initial values are prepared here, in the
    // driver's order.
    ASSERT_NO_FATAL_FAILURE(load(GetParam().declaration, false));
    Symbol* v = node("v");
    ASSERT_NE(v, nullptr);
    compiler->evaluateBounds(v);
    compiler->prepareInitialValues(v);
    std::vector<int32_t> values;
    // nextInitialValue yields one value per leaf, and exactly as many as expected are read.
    for (size_t k = 0; k < GetParam().expected.size(); ++k) values.push_back(compiler->nextInitialValue());
    EXPECT_EQ(values, GetParam().expected);
}

// A range holding zero starts at zero and any other range at its lower bound, so int[3,7] gives 3
// and int[-9,-2] gives -9. The record's leaves are x from 2, f at 0, and both elements of y at 0,
// since int[-3,3] holds zero.
INSTANTIATE_TEST_SUITE_P(CompileTime, DefaultInitialValues,
                         ::testing::Values(DefaultCase{"RangeAroundZero", "int[-5,5] v;", {0}},
                                           DefaultCase{"RangeAboveZero", "int[3,7] v;", {3}},
                                           DefaultCase{"RangeBelowZero", "int[-9,-2] v;", {-9}},
                                           DefaultCase{"Array", "int[1,4] v[3];", {1, 1, 1}},
                                           DefaultCase{"Bool", "bool v;", {0}},
                                           DefaultCase{"Record",
                                                       "struct { int[2,4] x; bool f; int[-3,3] y[2]; } v;",
                                                       {2, 0, 0, 0}},
                                           DefaultCase{"Scalarset", "typedef scalar[3] S; S v;", {0}},
                                           DefaultCase{"Clock", "clock v;", {0}}),
                         caseName<DefaultCase>);

TEST_F(CodeGenerationFixture, AReferenceBoundToAValueRefersToNewConstants)
{
    ASSERT_NO_FATAL_FAILURE(load("int k[2] = {5, 6};", true,
                                 "process Q(const int &r) { state A; init A; }\n"
                                 "process R(int &r) { state A; init A; }\n"
                                 "Q1 = Q(4); R1 = R(k[1]);\nsystem Q1, R1;"));
    // The first child of the instance Q1 is its reference parameter r.
    Symbol* bound = node("Q1")->getFirstChild();
    ASSERT_TRUE(bound != nullptr && bound->isReference());
    const size_t variables = system->getVariables().size();
    // Bound to the value 4, the reference gets one new constant variable holding 4, and its
    // initial value is that variable's index.
    compiler->prepareInitialValues(bound);
    ASSERT_EQ(system->getVariables().size(), variables + 1);
    EXPECT_EQ(compiler->nextInitialValue(), static_cast<int32_t>(variables));
    EXPECT_TRUE(compiler->getVariable(variables)->isConstant());
    EXPECT_EQ(compiler->getVariable(variables)->getValue(nullptr), 4);

    // A reference bound to a variable refers to that variable.
    Symbol* shared = node("R1")->getFirstChild();
    ASSERT_TRUE(shared != nullptr && shared->isReference());
    // Bound to k[1], the reference adds no variable, and its initial value is k's absolute offset
    // plus the element index 1.
    compiler->prepareInitialValues(shared);
    EXPECT_EQ(system->getVariables().size(), variables + 1);
    EXPECT_EQ(compiler->nextInitialValue(), static_cast<int32_t>(node("k")->absoluteOffset() + 1));
}

TEST_F(CodeGenerationFixture, AnInitialiserListOfTheWrongLengthIsACompileError)
{
    // Three elements are declared but only two given, so preparing the initial values throws with
    // the initialiser's range.
    ASSERT_NO_FATAL_FAILURE(load("int b[3] = {1, 2};", false));
    compiler->evaluateBounds(node("b"));
    try {
        compiler->prepareInitialValues(node("b"));
        FAIL() << "accepted";
    } catch (const CompileError& error) {
        EXPECT_STREQ(error.what(), "Wrong number of elements in array initialiser");
        EXPECT_EQ(error.getPosition(),
                  pair(static_cast<VELK::variable_t*>(global("b").getData())->init.getPosition()));
    }
}

// ---- Static variables.

TEST_F(CodeGenerationFixture, AnEmptyRangeOfALocalIsACompileError)
{
    // The local range [5,1] is empty, so compiling f as the driver does throws at the position of
    // the local's type.
    ASSERT_NO_FATAL_FAILURE(load("void f() { int[5,1] v; }", false));
    try {
        compileDeclaration(node("f"));
        FAIL() << "accepted";
    } catch (const CompileError& error) {
        EXPECT_STREQ(error.what(), "Upper bound must be larger than lower bound");
        EXPECT_EQ(error.getPosition(),
                  pair(functionOf(global("f")).variables.front().uid.getType().getPosition()));
    }
}

TEST_F(CodeGenerationFixture, StaticElementsAreNamedByTheirIndex)
{
    // b is indexed by int[1,2], so its two static elements are named by the indices 1 and 2, not 0
    // and 1, and sit in consecutive variables.
    ASSERT_NO_FATAL_FAILURE(load("void f(int b[int[1,2]]) { }"));
    Variable* first = variable("f.b[1]");
    Variable* second = variable("f.b[2]");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(second->getIndex(), first->getIndex() + 1);
    // The node after f's first child carries the index range's lower bound 1.
    EXPECT_EQ(node("f")->getFirstChild()->getNextSibling()->getLowerBound(), 1);
}

TEST_F(CodeGenerationFixture, ElementNamesAreCutAt255Characters)
{
    // The scanner keeps identifiers short; a long name arises from nested prefixes.
    ASSERT_NO_FATAL_FAILURE(load("bool b[2];", false));
    // A 300-character name with bool b[2]'s type gives two static elements. Both are named by the
    // first 255 characters, because the index suffix falls beyond the cut.
    const std::string longName(300, 'a');
    Symbol* parameter = root->addTypedChild(longName, global("b").getType(), nullptr);
    const size_t variables = system->getVariables().size();
    compiler->allocateStatic("", parameter);
    ASSERT_EQ(system->getVariables().size(), variables + 2);
    for (size_t k : {variables, variables + 1}) {
        EXPECT_EQ(system->getVariable(k)->getName(), longName.substr(0, 255));
        // A bool element's maximum is 1.
        EXPECT_EQ(system->getVariable(k)->getMax(), 1);
    }
}

// ---- Expressions run on a state.

const char* const expressionModel =
    "int i = 1; int j = 2; int calls; bool flag;\n"
    "int a[int[1,3]] = {10, 20, 30};\n"
    "typedef struct { int x; bool f; } R; R r1 = {1, true}, r2 = {1, true}, r3;\n"
    "int count() { calls++; return 1; }\n"
    "int twice(int v) { return 2 * v; }\n"
    "int sub(int v, int w) { return v - w; }\n"
    "int readRef(const int &x) { return x; }\n"
    "void setRef(int &x) { x = 5; }\n"
    "bool yes() { return 2; }\n"
    "R make(int v) { R r = {v, true}; return r; }";

// One expression run on a fresh state, and optionally a second one that reads what the first left
// behind.
struct ExpressionCase
{
    std::string name;
    std::string run;        // evaluated first
    int32_t value;          // its value (the last word of a compound one)
    std::string then = "";  // evaluated afterwards, when given
    int32_t thenValue = 0;
};

class Expressions : public CodeGenerationFixture, public ::testing::WithParamInterface<ExpressionCase>
{};

TEST_P(Expressions, ComputeOnTheState)
{
    // Each case loads its own model, so the state starts from the declared values: i = 1, j = 2,
    // calls 0.
    ASSERT_NO_FATAL_FAILURE(load(expressionModel));
    // Some traces: (i <? j) * 10 + (i >? j) = 10 + 2. make(1) == make(2) is 0 and make(3) ==
    // make(3) is 1, so each call site must keep its own result. sub(twice(4), sub(twice(1), 7)) =
    // 8 - (2 - 7) = 13.
    EXPECT_EQ(evaluate(GetParam().run), GetParam().value);
    if (!GetParam().then.empty()) {
        // then runs on the state that run changed. For example, i++ yields 1 and leaves i at 2,
        // and r3 = r1 yields the last word 1 and leaves r3.x + r3.f * 2 = 3.
        EXPECT_EQ(evaluate(GetParam().then), GetParam().thenValue);
    }
}

// With j = 2: (14 - 4) / 3 % 3 = 0, j << 3 = 16, (2 | 5) ^ 1 = 6 and -2 >> 1 = -1, which sum to
// 21. The compound assignments yield 6, then i = 1 - 4 = -3, then -3 << 2 = -12, leaving i + j =
// -6. forall stops at k = 2, because 20 < 15 + 2 fails after two calls. exists stops at k = 1,
// since 10 == 10 * 1.
INSTANTIATE_TEST_SUITE_P(
    CodeGeneration, Expressions,
    ::testing::Values(
        ExpressionCase{"Operators", "(j * 7 - 4) / 3 % 3 + (j << 3) + ((j | 5) ^ 1) + (-j >> 1)",
                       0 + 16 + 6 - 1},
        ExpressionCase{"MinimumAndMaximum", "(i <? j) * 10 + (i >? j)", 12},
        ExpressionCase{"Comparisons", "(j >= 2) + (j > 2) * 2 + (j <= 1) * 4 + (j != 3) * 8 + (j == 2) * 16",
                       25},
        ExpressionCase{"PostIncrementYieldsTheOldValue", "i++", 1, "i", 2},
        ExpressionCase{"PreIncrementYieldsTheNewValue", "++i", 2, "i", 2},
        ExpressionCase{"PreIncrementDenotesTheVariable", "(++i) = 5", 5, "i", 5},
        ExpressionCase{"PostDecrement", "i--", 1, "i", 0},
        ExpressionCase{"CompoundAssignments", "(j *= 3) + (i -= 4) + (i <<= 2)", 6 - 3 - 12, "i + j", -6},
        ExpressionCase{"BoolAssignmentNormalises", "flag = 5", 1, "flag", 1},
        ExpressionCase{"FalseAndNeverCallsTheRightSide", "false && count() > 0", 0, "calls", 0},
        ExpressionCase{"TrueOrNeverCallsTheRightSide", "true || count() > 0", 1, "calls", 0},
        ExpressionCase{"AndEvaluatesTheRightSide", "true && count() > 0", 1, "calls", 1},
        ExpressionCase{"OrEvaluatesTheRightSide", "false || count() > 5", 0, "calls", 1},
        ExpressionCase{"ElementsFromTheLowerBound", "a[1] + a[3]", 40, "a[i + 1]", 20},
        ExpressionCase{"ForallOverAnEmptyRange", "forall (k : int[2,1]) count() > 0", 1, "calls", 0},
        ExpressionCase{"ExistsOverAnEmptyRange", "exists (k : int[2,1]) count() > 0", 0, "calls", 0},
        ExpressionCase{"ForallStopsAtTheFirstFalseBody", "forall (k : int[1,3]) a[k] < 15 + count()", 0,
                       "calls", 2},
        ExpressionCase{"ExistsStopsAtTheFirstTrueBody", "exists (k : int[1,3]) a[k] == 10 * count()", 1,
                       "calls", 1},
        ExpressionCase{"RecordsCompareByValue", "(r1 == r2) + (r1 != r3) * 2", 3},
        ExpressionCase{"RecordAssignmentCopies", "r3 = r1", 1, "r3.x + r3.f * 2", 3},
        ExpressionCase{"InlineIfOfTwoReferencesDenotesOne", "(i > 0 ? i : j) = 7", 7, "i * 10 + j", 72},
        ExpressionCase{"InlineIfReferenceElseValue", "i > 5 ? i : 9", 9, "i > 0 ? i : 9", 1},
        ExpressionCase{"InlineIfValueElseReference", "i > 0 ? 9 : j", 9, "i > 5 ? 9 : j", 2},
        ExpressionCase{"NestedCall", "twice(twice(3))", 12},
        ExpressionCase{"CallInAnArgument", "sub(10, sub(5, 2))", 7},
        ExpressionCase{"CallsInEveryArgument", "sub(twice(4), sub(twice(1), 7))", 13},
        ExpressionCase{"TwoCallSitesKeepTheirResults", "(make(1) == make(2)) * 2 + (make(3) == make(3))", 1},
        ExpressionCase{"FieldOfACallResult", "make(6).x", 6},
        ExpressionCase{"ReferenceParameterGivenAConstant", "readRef(4)", 4},
        ExpressionCase{"ReferenceParameterGivenAVariable", "readRef(j)", 2},
        ExpressionCase{"ReferenceParameterWritesTheArgument", "setRef(a[2])", 0, "a[2]", 5},
        ExpressionCase{"BoolResultNormalised", "yes()", 1}),
    caseName<ExpressionCase>);

TEST_F(CodeGenerationFixture, TwoCallSitesOfOneFunctionGetTwoTemporaries)
{
    ASSERT_NO_FATAL_FAILURE(load(expressionModel));
    const size_t before = system->getVariables().size();
    // 1 * 2 + 2 * 2 = 6, and each call site adds a return temporary of its own.
    EXPECT_EQ(evaluate("twice(1) + twice(2)"), 6);
    ASSERT_EQ(system->getVariables().size(), before + 2);
    for (size_t k : {before, before + 1}) {
        // Both temporaries carry the same name and are variables, not constants.
        EXPECT_EQ(system->getVariable(k)->getName(), "return return value");
        EXPECT_FALSE(system->getVariable(k)->isConstant());
    }
}

TEST_F(CodeGenerationFixture, AnIndexOutsideTheArrayFailsAtTheElement)
{
    ASSERT_NO_FATAL_FAILURE(load(expressionModel));
    // With i = 1, the indices 0 and 4 fall just below and just above int[1,3].
    for (const char* text : {"a[i - 1]", "a[i + 3]"}) {
        const expression_t element = parse(text);
        const int32_t entry = program->currentAddress();
        compiler->generateValue(element);
        program->emit(0, -1, Opcode::Halt);
        try {
            // The bound is checked when the code runs, and the error reports the range of the
            // element expression.
            program->run(&state, entry);
            ADD_FAILURE() << text << " was evaluated";
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Index out of range");
            EXPECT_EQ(error.getPosition(), pair(element.getPosition()));
        }
    }
}

TEST_F(CodeGenerationFixture, SynchronisationsYieldTheChannelNumberNegatedForReceiving)
{
    ASSERT_NO_FATAL_FAILURE(
        load("chan c; chan d[2];", true,
             "process P() { state A; init A; trans A -> A { sync c!; }, A -> A { sync d[1]?; }, "
             "A -> A { sync d[0]!; }; }\nsystem P;"));
    std::vector<int32_t> values;
    for (const VELK::edge_t& edge : model.getProcesses().front().templ->edges) {
        const int32_t entry = program->currentAddress();
        compiler->generateValue(edge.sync);
        program->emit(0, -1, Opcode::Halt);
        // Synchronisations need no state, so null is passed.
        values.push_back(program->stackAt(program->run(nullptr, entry)));
    }
    // c is channel 1, d[0] is 2 and d[1] is 3. Sending gives the number and receiving its
    // negation, so d[1]? gives -3.
    EXPECT_EQ(values, (std::vector<int32_t>{1, -3, 2}));
}

TEST_F(CodeGenerationFixture, PriorityEntriesNameConsecutiveChannels)
{
    ASSERT_NO_FATAL_FAILURE(load("chan a, b, c; chan d[3]; chan e[2][2];"));
    std::vector<int32_t> channels;
    std::vector<bool> named;
    // The numbering here gives a = 1, b = 2, c = 3, d = 4 to 6 and e = 7 to 10, row by row.
    compiler->collectChannels(parse("d"), channels, named);
    compiler->collectChannels(parse("b"), channels, named);
    compiler->collectChannels(expression_t(), channels, named);  // the entry "default"
    compiler->collectChannels(parse("e[1]"), channels, named);
    // An array name expands to all its channels, a row of e to its two channels, and default to 0.
    EXPECT_EQ(channels, (std::vector<int32_t>{4, 5, 6, 2, 0, 9, 10}));
    // named has one flag per channel number up to the largest seen, 10. It is true exactly for the
    // channels collected: 0, 2, 4, 5, 6, 9 and 10.
    EXPECT_EQ(named,
              (std::vector<bool>{true, false, true, false, true, true, true, false, false, true, true}));
}

// ---- Functions and statements.

const char* const statementModel = "int runs; int total; int k; bool v;\n"
                                   "void iterate() { for (x : int[0,2]) { runs++; total += x; } }\n"
                                   "void never() { for (x : int[3,2]) { runs++; } }\n"
                                   "void whileFalse() { while (false) { runs++; } }\n"
                                   "void doOnce() { do { runs++; } while (false); }\n"
                                   "void counted() { for (k = 0; k < 4; k++) { runs++; } }\n"
                                   "void stepped() { while (k < 10) k += 3; }\n"
                                   "void branch(int x) { if (x > 0) total = 1; else if (x < 0) total = 2; }\n"
                                   "int entered() { int n = 3; n++; { int n = 10; total = n; } return n; }\n"
                                   "int truth() { bool b = 5; return b; }\n"
                                   "int next(int a) { return a + 1; }\n"
                                   "void check() { assert(v); }\n"
                                   "void once() { runs++; }";

// A call run for its value, and an expression read afterwards on the same state.
struct StatementCase
{
    std::string name;
    std::string run;
    int32_t value;
    std::string then;  // evaluated afterwards
    int32_t thenValue;
};

class Statements : public CodeGenerationFixture, public ::testing::WithParamInterface<StatementCase>
{};

TEST_P(Statements, RunInFunctionBodies)
{
    ASSERT_NO_FATAL_FAILURE(load(statementModel));
    // Void calls give 0.
    EXPECT_EQ(evaluate(GetParam().run), GetParam().value);
    EXPECT_EQ(evaluate(GetParam().then), GetParam().thenValue);
}

// iterate runs for x = 0, 1 and 2, giving runs 3 and total 3, so 33. counted ends with k = 4 after
// four runs, so 44, and stepped moves k through 3, 6 and 9 to 12. entered returns 3 + 1 = 4 each
// time, so 8, while the inner block's n = 10 reaches total. truth stores 5 in a bool and returns
// 1, and next(next(1)) = 3.
INSTANTIATE_TEST_SUITE_P(
    CodeGeneration, Statements,
    ::testing::Values(StatementCase{"IterationRunsOncePerValue", "iterate()", 0, "runs * 10 + total", 33},
                      StatementCase{"IterationOverAnEmptyRangeNeverRuns", "never()", 0, "runs", 0},
                      StatementCase{"WhileFalseNeverRuns", "whileFalse()", 0, "runs", 0},
                      StatementCase{"DoWhileRunsOnce", "doOnce()", 0, "runs", 1},
                      StatementCase{"ForLoop", "counted()", 0, "runs * 10 + k", 44},
                      StatementCase{"WhileLoop", "stepped()", 0, "k", 12},
                      StatementCase{"IfThen", "branch(3)", 0, "total", 1},
                      StatementCase{"ElseIf", "branch(-3)", 0, "total", 2},
                      StatementCase{"NoBranchTaken", "branch(0)", 0, "total", 0},
                      StatementCase{"LocalsStartAgainOnEveryEntry", "entered() + entered()", 8, "total", 10},
                      StatementCase{"BoolLocalHoldsOne", "truth()", 1, "truth()", 1},
                      StatementCase{"ValueParameter", "next(4)", 5, "next(next(1))", 3}),
    caseName<StatementCase>);

// Local arrays are one record each and start from their defaults on every call: the first
// element is stored, then copied onto the rest in doubling runs (23 words and 5 elements of 4
// words end in a partial run).
const char* const localArrayModel =
    "int[0,9] seen;\n"
    "int arrays() {\n"
    "  int[2,5] a[23];\n"
    "  struct { int[1,4] x; bool y; int z[2]; } s[5];\n"
    "  int sum = 0;\n"
    "  for (i : int[0,22]) sum += a[i];\n"
    "  for (i : int[0,4]) sum += s[i].x + s[i].y + s[i].z[1];\n"
    "  a[22] = 5; s[4].x = 4; s[3].z[1] = 7; s[4].y = true;\n"
    "  return sum;\n"
    "}\n"
    "void tooLarge() { struct { int[1,4] x; int y; } s[3]; s[2].y = 5; s[2].x = 5; }\n";

TEST_F(CodeGenerationFixture, LocalArraysStartFromTheirDefaultsOnEveryCall)
{
    ASSERT_NO_FATAL_FAILURE(load(localArrayModel));
    // a's 23 elements start at their lower bound 2, and each s[i] adds x = 1, y = 0 and z[1] = 0,
    // so 46 + 5 = 51.
    EXPECT_EQ(evaluate("arrays()"), 23 * 2 + 5 * 1);
    // The writes stay in the static variables after the call returns.
    EXPECT_EQ(valueOf("arrays.s[3].z[1]"), 7);
    EXPECT_EQ(valueOf("arrays.a[22]"), 5);
    // The second call again sums only defaults, although the first call left a[22] = 5 and
    // s[3].z[1] = 7 behind.
    EXPECT_EQ(evaluate("arrays()"), 23 * 2 + 5 * 1);
    std::ostringstream layout;
    // Read from its first colon, the layout row of the variable right after s[4].x is the static
    // field arrays.s[4].y.
    system->getVariable(static_cast<size_t>(variable("arrays.s[4].x")->getIndex()) + 1)->printLayout(layout);
    EXPECT_EQ(layout.str().substr(layout.str().find(':')), ":static:0:1:arrays.s[4].y");
}

TEST_F(CodeGenerationFixture, AFieldOfALocalRecordArrayKeepsItsOwnRange)
{
    ASSERT_NO_FATAL_FAILURE(load(localArrayModel));
    try {
        // s[2].y = 5 is stored before s[2].x = 5 exceeds x's range int[1,4].
        evaluate("tooLarge()");
        ADD_FAILURE() << "s[2].x = 5 was stored";
    } catch (const CannotEvaluateExpression& error) {
        EXPECT_STREQ(error.what(), "Assignment is out of range");
    }
    EXPECT_EQ(valueOf("tooLarge.s[2].y"), 5);
    // x keeps its default 1, so the failed store left it unchanged.
    EXPECT_EQ(valueOf("tooLarge.s[2].x"), 1);
}

TEST_F(CodeGenerationFixture, FunctionsLayOutEntryReturnVariableAndStaticFrames)
{
    ASSERT_NO_FATAL_FAILURE(load(statementModel));
    // next: its entry constant, "return", then its parameter a.
    Symbol* next = node("next");
    // absoluteOffset is the index of the function's first variable in the system.
    const auto at = static_cast<size_t>(next->absoluteOffset());
    ASSERT_TRUE(system->getVariable(at)->isConstant());
    EXPECT_EQ(system->getVariable(at + 1)->getName(), "return");
    EXPECT_EQ(system->getVariable(at + 2)->getName(), "next.a");
    EXPECT_TRUE(next->getFirstChild()->getNextSibling()->isParameter());
    EXPECT_EQ(evaluate("next(4)"), 5);
    // Parameters live in static variables, so the argument 4 is still readable after the call.
    EXPECT_EQ(valueOf("next.a"), 4);
    // The iteration leaves its variable at the last value.
    evaluate("iterate()");
    // iterate's x ran over 0 to 2.
    EXPECT_EQ(valueOf("iterate.x"), 2);
}

TEST_F(CodeGenerationFixture, EmptyIterationsEmitNothingAndVoidFunctionsEndInOneReturn)
{
    ASSERT_NO_FATAL_FAILURE(load(statementModel));
    // The constant at a function's offset holds the code address of its entry.
    const auto entryOf = [this](const char* function) {
        return system->getVariable(static_cast<size_t>(node(function)->absoluteOffset()))->getValue(nullptr);
    };
    // never's iteration over int[3,2] left only the closing return.
    EXPECT_EQ(program->opcodeAt(entryOf("never")), static_cast<int32_t>(Opcode::Return));
    // once is the last code so far: its body, then one return.
    const std::string once = fixtures::disassemble(*program, entryOf("once"));
    // find gives the first occurrence of return. If that equals the text length less six, the only
    // return ends the disassembly.
    EXPECT_EQ(once.find("return"), once.size() - 6) << once;
}

TEST_F(CodeGenerationFixture, AFailedAssertionNamesTheAssertedExpression)
{
    ASSERT_NO_FATAL_FAILURE(load(statementModel));
    try {
        evaluate("check()");
        FAIL() << "the assertion held";
    } catch (const CannotEvaluateExpression& error) {
        // The error carries the range of the assert statement's expression.
        EXPECT_STREQ(error.what(), "Assertion failure");
        EXPECT_EQ(error.getPosition(), statementRange(global("check"), 0));
    }
    evaluate("v = true");
    // Once v holds, the same function runs without throwing.
    EXPECT_NO_THROW(evaluate("check()"));
}

// ---- Clock constraints.

const char* const clockModel = "clock x, y; int[0,10] n = 4;";

// A clock guard and the disassembly it must compile to.
struct ConstraintCase
{
    std::string name;
    std::string guard;
    std::string code;  // with X and Y for the clock numbers of x and y, N for the index of n
};

class ClockConstraints : public CodeGenerationFixture, public ::testing::WithParamInterface<ConstraintCase>
{};

TEST_P(ClockConstraints, CompileToConstraintTriples)
{
    ASSERT_NO_FATAL_FAILURE(load(clockModel));
    // A clock variable's value is its clock number.
    const std::pair<char, int64_t> numbers[] = {{'X', variable("x")->getValue(nullptr)},
                                                {'Y', variable("y")->getValue(nullptr)},
                                                {'N', variable("n")->getIndex()}};
    // The placeholders are upper case and the mnemonics lower case, so only X, Y and N are
    // replaced. Each pass replaces the first remaining occurrence until none is left.
    std::string expected = GetParam().code;
    for (const auto& [letter, number] : numbers) {
        for (size_t at = expected.find(letter); at != std::string::npos; at = expected.find(letter))
            expected.replace(at, 1, std::to_string(number));
    }
    const int32_t entry = compileValue(GetParam().guard);
    EXPECT_EQ(fixtures::disassemble(*program, entry), expected);
    // The triples carry no source range; the and of an equality has one, and so has a cexpr,
    // which reports a bound beyond the clock limit at the comparison.
    const auto halt = static_cast<int32_t>(Opcode::Halt);
    // Walks the code from the entry, stepping over each opcode and its operands, until halt.
    for (int32_t index = entry; program->opcodeAt(index) != halt;
         index += 1 + Program::operandCount(program->opcodeAt(index))) {
        const int32_t opcode = program->opcodeAt(index);
        if (opcode == static_cast<int32_t>(Opcode::And)) continue;
        if (opcode == static_cast<int32_t>(Opcode::Cexpr)) {
            EXPECT_LT(program->positionAt(index).first, program->positionAt(index).second) << index;
        } else {
            EXPECT_EQ(program->positionAt(index), std::make_pair(0, -1)) << index;
        }
    }
}

// In x + 2 < 7 the constant moves into the bound. 3 < x and x >= 2 put x in the second clock slot.
// Equality becomes two triples joined by and. A bound read from the variable n is only known at
// run time, so the clocks and n are pushed and cexpr takes them from the stack.
INSTANTIATE_TEST_SUITE_P(
    CodeGeneration, ClockConstraints,
    ::testing::Values(ConstraintCase{"Less", "x < 3", "cexpri X 0 6, halt"},
                      ConstraintCase{"LessOrEqual", "x <= 3", "cexpri X 0 7, halt"},
                      ConstraintCase{"Reversed", "3 < x", "cexpri 0 X -6, halt"},
                      ConstraintCase{"GreaterOrEqual", "x >= 2", "cexpri 0 X -3, halt"},
                      ConstraintCase{"Equal", "x == 5", "cexpri X 0 11, cexpri 0 X -9, and, halt"},
                      ConstraintCase{"ConstantOnBothSides", "x + 2 < 7", "cexpri X 0 10, halt"},
                      ConstraintCase{"Difference", "x - y <= 3", "cexpri X Y 7, halt"},
                      ConstraintCase{"BoundFromAVariable", "x - y <= n",
                                     "push X, push Y, lid N, cexpr 0, halt"}),
    caseName<ConstraintCase>);

TEST_F(CodeGenerationFixture, ConstraintsTestTheStateWithTheirRunTimeBound)
{
    ASSERT_NO_FATAL_FAILURE(load(clockModel));
    const int32_t x = variable("x")->getValue(nullptr);
    const int32_t y = variable("y")->getValue(nullptr);
    // Joins both constraints with &&; n is read from the state each time the code runs.
    const int32_t entry = compileValue("x - y <= n && y < x");
    // (7, 3, 4): 4 <= 4 and 3 < 7 give 1. (7, 2, 4): 5 <= 4 fails. (7, 2, 5): 5 <= 5 holds. (3, 3,
    // 5): 3 < 3 fails.
    for (const auto& [xValue, yValue, n, expected] :
         {std::make_tuple(7, 3, 4, 1), std::make_tuple(7, 2, 4, 0), std::make_tuple(7, 2, 5, 1),
          std::make_tuple(3, 3, 5, 0)}) {
        // Clock values are written straight into the state, at the clock's number.
        state.clocks[static_cast<size_t>(x)] = xValue;
        state.clocks[static_cast<size_t>(y)] = yValue;
        variable("n")->setValue(&state, n);
        EXPECT_EQ(program->stackAt(program->run(&state, entry)), expected)
            << xValue << " " << yValue << " " << n;
    }
}

TEST_F(CodeGenerationFixture, SplitTermsSeparatesClocksFromData)
{
    ASSERT_NO_FATAL_FAILURE(load(clockModel));
    Compiler::TermSlots slots;
    // With true, the data term n lands in rest negated. With false, 2 is added unchanged, so rest
    // collects the data of both calls.
    compiler->splitTerms(slots, parse("x - y + n"), true);
    compiler->splitTerms(slots, parse("2"), false);
    EXPECT_EQ(slots.x.toString(), "x");
    EXPECT_EQ(slots.y.toString(), "y");
    EXPECT_EQ(slots.rest.toString(), "-n + 2");
    // The combined rest has no source range.
    EXPECT_EQ(slots.rest.getPosition(), VELK::source_range_t());
}

// ---- Runtime expressions.

TEST_F(CodeGenerationFixture, CompiledExpressionsCarryTheirReadAndWriteSets)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; int i = 1; int j = 2; int a[3]; int runs;\n"
                                 "void once() { runs++; }",
                                 true,
                                 "process P() { state A; init A; trans A -> A { assign a[1] = j, i = 5; }, "
                                 "A -> A { assign once(), once(); }; }\nsystem P;"));
    const auto index = [this](const char* name) { return static_cast<int>(node(name)->absoluteOffset()); };

    // Read and write sets hold absolute variable offsets. The guard reads i and j and writes
    // nothing.
    const Counted<Expression> guard = compiler->compileExpression(parse("i < j"));
    EXPECT_EQ(guard->evaluate(&state), 1);
    EXPECT_EQ(guard->getReadVariables(), (std::set<int>{index("i"), index("j")}));
    EXPECT_TRUE(guard->getChangedVariables().empty());

    const auto& edges = model.getProcesses().front().templ->edges;
    const Counted<Expression> update = compiler->compileUpdate(edges.front().assign);
    update->evaluate(&state);
    EXPECT_EQ(valueOf("i"), 5);
    EXPECT_EQ(valueOf("a[1]"), 2);
    // Only j is read, because i and a[1] are written. a[1] is recorded as the offset of a plus 1.
    EXPECT_EQ(update->getReadVariables(), (std::set<int>{index("j")}));
    EXPECT_EQ(update->getChangedVariables(), (std::set<int>{index("a") + 1, index("i")}));

    // A void function called twice in one update runs its body twice.
    compiler->compileUpdate(edges.back().assign)->evaluate(&state);
    EXPECT_EQ(valueOf("runs"), 2);
}

TEST_F(CodeGenerationFixture, ProgressMeasuresAreCompiledInOrder)
{
    ASSERT_NO_FATAL_FAILURE(load("int i = 1; int j = 3;"));
    VELK::declarations_t& globals = model.getGlobals();
    // An empty guard stays absent in the compiled measure.
    globals.progress.push_back({expression_t(), parse("i + j")});
    globals.progress.push_back({parse("i > 0"), parse("j")});
    compiler->compileProgressMeasures(globals.progress);
    const auto& measures = system->getProgressMeasures();
    ASSERT_EQ(measures.size(), 2u);
    EXPECT_FALSE(measures[0].guard);
    // Measures keep their order: i + j = 4 first, then the guarded j = 3.
    EXPECT_EQ(measures[0].measure->evaluate(&state), 4);
    ASSERT_TRUE(measures[1].guard);
    EXPECT_EQ(measures[1].guard->evaluate(&state), 1);
    EXPECT_EQ(measures[1].measure->evaluate(&state), 3);
}

// CTest runs this again with QUORVA_COMPILE_ONLY defined.
TEST_F(CodeGenerationFixture, CompileOnlyDumpRowsNameEntryReadsWritesAndText)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; int i; int j;"));
    const size_t before = compileDumps().expressionRows.size();
    // Each entry is the program's address just before its expression is compiled, which is where
    // its code begins.
    const int32_t guardEntry = program->currentAddress();
    compiler->compileExpression(parse("x < 3"));
    const int32_t updateEntry = program->currentAddress();
    compiler->compileUpdate(parse("i = j + 1"));
    if (!startUpSwitches().compileOnly) {
        // Without the switch, no row is added.
        EXPECT_EQ(compileDumps().expressionRows.size(), before);
        return;
    }
    const auto index = [this](const char* name) { return std::to_string(node(name)->absoluteOffset()); };
    // Each row is entry:reads:writes:text. The guard writes nothing, so its third field is empty.
    EXPECT_EQ(compileDumps().expressionRows.substr(before),
              std::to_string(guardEntry) + ":" + index("x") + "::x < 3\n" + std::to_string(updateEntry) +
                  ":" + index("j") + ":" + index("i") + ":i = j + 1\n");
}

}  // namespace
