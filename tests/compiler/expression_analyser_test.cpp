// The expression analyser over parsed models: value ranges, possible lvalues, read and write
// sets, function bodies, and an oracle check that ranges hold every value the machine computes.

#include "compiler/expression_analyser.h"

#include "code_generation_fixture.h"
#include "compiler/arithmetic.h"
#include "compiler/compiler.h"
#include "compiler/program.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace VELK {
// Ranges print as [lower, upper] in failure messages.
void PrintTo(const range_t& range, std::ostream* out)
{
    *out << '[' << range.lower << ", " << range.upper << ']';
}
}  // namespace VELK

namespace {

using VELK::expression_t;
using VELK::range_t;
using VELK::symbol_t;
namespace ExprKind = VELK::ExprKind;
using IndexSet = ExpressionAnalyser::IndexSet;
using PairSet = ExpressionAnalyser::PairSet;

// Bounds of a 32-bit int; fullRange is what the analyser returns when it cannot bound a result
// tighter.
constexpr int32_t minInt = std::numeric_limits<int32_t>::min();
constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
const range_t fullRange(minInt, maxInt);

// The code generation fixture (globals laid out as the compile driver lays them out) with an
// analyser of its own resolving names from the root scope.
class AnalyserFixture : public fixtures::CodeGenerationFixture
{
protected:
    // Each load makes a fresh analyser; its scope is the root so names resolve to the globals.
    void load(const std::string& declarations, const std::string& processes = fixtures::trivialProcess)
    {
        ASSERT_NO_FATAL_FAILURE(CodeGenerationFixture::load(declarations, true, processes));
        analyser = new ExpressionAnalyser(compiler.get());
        analyser->setScope(root);
    }

    /// The expression text typed against the globals, which must type-check without errors.
    expression_t parse(const std::string& text)
    {
        const expression_t expression = CodeGenerationFixture::parse(text);
        std::string errors;
        // All model errors are joined so the failure shows every message for the text.
        for (const VELK::error_t& error : model.getErrors()) errors += error.message + "\n";
        EXPECT_TRUE(model.getErrors().empty()) << text << ": " << errors;
        return expression;
    }

    // A global's slot is the absolute offset of its scope node, the numbering the read and write
    // sets use.
    int index(const std::string& name) const { return static_cast<int>(node(name)->absoluteOffset()); }

    // The slots of elements first to last of the global array name (element size 1).
    IndexSet elements(const std::string& name, int first, int last) const
    {
        IndexSet slots;
        for (int k = first; k <= last; ++k) slots.insert(index(name) + k);
        return slots;
    }

    IndexSet reads(const std::string& text)
    {
        // Reads are collected into a fresh set, so each call reports one expression only.
        IndexSet result;
        analyser->collectReads(parse(text), result);
        return result;
    }

    IndexSet writes(const std::string& text)
    {
        IndexSet result;
        analyser->collectWrites(parse(text), result);
        return result;
    }

    // Counted, so reassigning on the next load releases the previous analyser.
    Counted<ExpressionAnalyser> analyser;
};

// ---- Value ranges.

struct RangeCase
{
    // The case name, also used as the gtest instance name.
    const char* name;
    const char* expression;  // over rangeModel
    // The exact range the analyser must return.
    range_t expected;
};

// bottom's lower bound is written as an expression because 2147483648 has no 32-bit literal.
const char* const rangeModel = "const int N = 5;\n"
                               "const bool T = true;\n"
                               "const bool F = false;\n"
                               "const int Z = 0;\n"
                               "const int K[4] = {3, 8, 1, 6};\n"
                               "int[0,10] x;\n"
                               "int[-5,5] y;\n"
                               "int[0,4] d4;\n"
                               "int[-2,0] dn;\n"
                               "int[-2,3] ds;\n"
                               "int[-10,10] s;\n"
                               "int[0,4] m4;\n"
                               "int[0,5] m5;\n"
                               "int[-3,2] ng;\n"
                               "int[0,3] a03;\n"
                               "int[5,9] a59;\n"
                               "int[0,9] a09;\n"
                               "int[2,3] a23;\n"
                               "int[1,2] i12;\n"
                               "int[5,7] i57;\n"
                               "int[0,31] c31;\n"
                               "int[0,40] c40;\n"
                               "int[-1,3] cn;\n"
                               "int[2147483646,2147483647] top;\n"
                               "int[-2147483647-1,-2147483647] bottom;\n"
                               "bool b;";

// Failure messages show the case name and its expression.
void PrintTo(const RangeCase& row, std::ostream* out) { *out << row.name << ": " << row.expression; }

class Ranges : public AnalyserFixture, public ::testing::WithParamInterface<RangeCase>
{};

TEST_P(Ranges, HoldEveryValueAndNoMore)
{
    ASSERT_NO_FATAL_FAILURE(load(rangeModel));
    // Equality is exact, so a range wider than expected fails as well as one too narrow.
    EXPECT_EQ(analyser->getRange(parse(GetParam().expression)), GetParam().expected) << GetParam().expression;
}

// Worked rows: x + y is [0+(-5), 10+5]; top + top wraps both corners once, 2147483646·2 to -4 and
// 2147483647·2 to -2, giving one interval; top + 1 wraps only one corner, so it spans both ends
// and becomes full; x / ds reaches divisors -1 and 1, so ±10; m5 & m5 widens 5 to the all-ones
// mask 7; ng << i12 takes corners -3<<2 = -12 and 2<<2 = 8; an assignment meets the value with the
// target's declared range, so x += 3 is [3,13] ∩ [0,10] = [3,10] and x = 20 gives lower 20 above
// upper 10; K[i12] reads K[1] = 8 and K[2] = 1; K[i57] reaches no element and yields the empty
// range, and so does K[i57] + 1.
INSTANTIATE_TEST_SUITE_P(
    ExpressionAnalyser, Ranges,
    ::testing::Values(
        RangeCase{"DeclaredRange", "x", range_t(0, 10)}, RangeCase{"Constant", "7", range_t(7)},
        RangeCase{"NamedConstant", "N", range_t(5)}, RangeCase{"Boolean", "b", range_t(0, 1)},
        RangeCase{"Plus", "x + y", range_t(-5, 15)}, RangeCase{"Minus", "x - y", range_t(-5, 15)},
        RangeCase{"Times", "x * y", range_t(-50, 50)},
        RangeCase{"PlusWrappingAsOneInterval", "top + top", range_t(-4, -2)},
        RangeCase{"PlusWrappingAround", "top + 1", fullRange},
        RangeCase{"TimesBeyond32Bits", "x * top", fullRange}, RangeCase{"UnaryMinus", "-x", range_t(-10, 0)},
        RangeCase{"UnaryMinusOfTheSmallest", "-bottom", fullRange},
        RangeCase{"DivideByZeroToFour", "x / d4", range_t(0, 10)},
        RangeCase{"DivideByMinusTwoToZero", "x / dn", range_t(-10, 0)},
        RangeCase{"DivideAcrossZeroReachesOneAndMinusOne", "x / ds", range_t(-10, 10)},
        RangeCase{"DivideByZeroOnly", "x / Z", fullRange},
        RangeCase{"DivideTheSmallestByMinusOne", "bottom / dn", fullRange},
        RangeCase{"RemainderOfConstants", "7 % 3", range_t(1)},
        RangeCase{"Remainder", "x % 3", range_t(0, 3)}, RangeCase{"RemainderSigned", "s % 3", range_t(-3, 3)},
        RangeCase{"RemainderOfConstantByZero", "7 % Z", fullRange},
        RangeCase{"RemainderByTheSmallest", "s % bottom", range_t(-10, 10)},
        RangeCase{"AndMaskHoldsAPowerOfTwo", "m4 & m4", range_t(0, 7)},
        RangeCase{"AndMask", "m5 & m5", range_t(0, 7)}, RangeCase{"OrMask", "m4 | 8", range_t(0, 15)},
        RangeCase{"XorMask", "m4 ^ 1", range_t(0, 7)}, RangeCase{"MaskOfOne", "1 & 1", range_t(0, 1)},
        RangeCase{"MaskOfZero", "Z | Z", range_t(0)}, RangeCase{"BitwiseOfNegative", "ng & m4", fullRange},
        RangeCase{"ShiftLeft", "x << i12", range_t(0, 40)},
        RangeCase{"ShiftLeftOfNegativeTakesCorners", "ng << i12", range_t(-12, 8)},
        RangeCase{"ShiftLeftBeyond32Bits", "s << c31", fullRange},
        RangeCase{"ShiftCountAbove31", "x << c40", fullRange},
        RangeCase{"ShiftCountNegative", "x >> cn", fullRange},
        RangeCase{"ShiftRight", "s >> i12", range_t(-5, 5)},
        RangeCase{"ShiftRightOfNegativeTakesCorners", "ng >> i12", range_t(-2, 1)},
        RangeCase{"Minimum", "x <? y", range_t(-5, 5)}, RangeCase{"Maximum", "x >? y", range_t(0, 10)},
        RangeCase{"LessCertainlyTrue", "a03 < 5", range_t(1)},
        RangeCase{"LessCertainlyFalse", "a59 < 5", range_t(0)},
        RangeCase{"LessUndecided", "a09 < 5", range_t(0, 1)}, RangeCase{"LessOrEqual", "x <= 10", range_t(1)},
        RangeCase{"Equal", "N == 5", range_t(1)}, RangeCase{"EqualDisjoint", "x == 11", range_t(0)},
        RangeCase{"EqualOverFullRanges", "(ng & s) == (ng & s)", range_t(0, 1)},
        RangeCase{"NotEqual", "x != 11", range_t(1)},
        RangeCase{"NotEqualOverFullRanges", "(ng & s) != (ng & s)", range_t(0, 1)},
        RangeCase{"GreaterOrEqual", "x >= 0", range_t(1)}, RangeCase{"Greater", "x > 10", range_t(0)},
        RangeCase{"And", "b && F", range_t(0)}, RangeCase{"Or", "b || T", range_t(1)},
        RangeCase{"NotOfFalse", "!F", range_t(1)}, RangeCase{"NotUndecided", "!b", range_t(0, 1)},
        RangeCase{"NotOfNonZero", "!a23", range_t(0)},
        RangeCase{"InlineIfUndecided", "b ? 5 : 10", range_t(5, 10)},
        RangeCase{"InlineIfTrue", "T ? 5 : 10", range_t(5)},
        RangeCase{"InlineIfFalse", "F ? 5 : 10", range_t(10)},
        RangeCase{"InlineIfOnAnInteger", "a23 ? 5 : 10", range_t(5)},
        RangeCase{"AssignmentOutsideTheDeclaredRange", "x = 20", range_t(20, 10)},
        RangeCase{"Assignment", "x = 5", range_t(5)},
        RangeCase{"CompoundAssignment", "x += 3", range_t(3, 10)},
        RangeCase{"PreIncrement", "++x", range_t(1, 10)}, RangeCase{"PostIncrement", "x++", range_t(0, 10)},
        RangeCase{"PreDecrement", "--x", range_t(0, 9)},
        RangeCase{"ConstantArrayPart", "K[i12]", range_t(1, 8)},
        RangeCase{"ConstantArrayWhole", "K[a03]", range_t(1, 8)},
        RangeCase{"ConstantArrayOutOfReach", "K[i57]", range_t()},
        RangeCase{"OperandWithoutValues", "K[i57] + 1", range_t()}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(AnalyserFixture, TypesAndExpressionsWithoutARangeFailWithTheirText)
{
    ASSERT_NO_FATAL_FAILURE(load("clock c; chan h; int L[2] = {1, 2}; int[0,3] x;"));
    // Clocks and channels have no integer range; the message names the type.
    for (const char* name : {"c", "h"}) {
        const expression_t expression = parse(name);
        try {
            analyser->getRange(expression);
            ADD_FAILURE() << name << " has a range";
        } catch (const UndefinedRangeException& e) {
            EXPECT_EQ(std::string(e.what()), "getRange(type_t): " + expression.getType().toString());
        }
    }
    const expression_t quantifier = parse("forall (i : int[0,1]) L[i] > 0");
    // The initialiser list {1, 2} is taken from L's declaration because list text alone is not
    // parsed as an expression.
    expression_t list;  // the initialiser {1, 2}
    for (const VELK::variable_t& variable : model.getGlobals().variables) {
        if (variable.uid.getName() == "L") list = variable.init;
    }
    ASSERT_FALSE(list.empty());
    // A quantifier and an initialiser list are expression kinds without a range; the message names
    // the expression.
    for (const expression_t& expression : {quantifier, list}) {
        try {
            analyser->getRange(expression);
            ADD_FAILURE() << expression << " has a range";
        } catch (const UndefinedRangeException& e) {
            EXPECT_EQ(std::string(e.what()), "getRange: " + expression.toString());
        }
    }
}

TEST_F(AnalyserFixture, BinaryOperandsAreAnalysedBeforeTheOperator)
{
    ASSERT_NO_FATAL_FAILURE(load("clock c; int[0,3] x; int[0,3] y;"));
    try {
        // Both operands are integers, so the failure comes from the operator and lists both
        // operands.
        analyser->rangeOfBinary(parse("x"), ExprKind::RATE, parse("y"));
        ADD_FAILURE() << "a clock rate has a range";
    } catch (const UndefinedRangeException& e) {
        EXPECT_EQ(std::string(e.what()), "rangeOfBinary: x y");
    }
    try {
        // The clock operand fails first with the type message, which shows the operands are ranged
        // before the operator is looked at.
        analyser->rangeOfBinary(parse("c"), ExprKind::RATE, parse("y"));
        ADD_FAILURE() << "a clock has a range";
    } catch (const UndefinedRangeException& e) {
        // rfind at position 0 checks only that the message begins with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("getRange(type_t): ", 0), 0u) << e.what();
    }
}

// ---- Template parameters.

const char* const parameterModel = "int[0,7] g; int[1,3] h[3];\n"
                                   "process Q(int[0,7] &r, const int v, int[1,3] &e) {\n"
                                   "  state A; init A;\n"
                                   "  trans A -> A { assign r = v, e = r; };\n"
                                   "}\n"
                                   "Q1 = Q(g, 4, h[1]);\n"
                                   "system Q1;";

TEST_F(AnalyserFixture, ParametersTakeTheirArguments)
{
    ASSERT_NO_FATAL_FAILURE(load("", parameterModel));
    // Scope is the instance Q1, so r, v and e resolve to its arguments g, 4 and h[1].
    Symbol* process = node("Q1");
    ASSERT_NE(process, nullptr);
    analyser->setScope(process);
    // The single edge's update r = v, e = r.
    const expression_t update = model.getTemplates().front().edges.front().assign;  // r = v, e = r
    ASSERT_EQ(update.getKind(), ExprKind::COMMA);
    const expression_t toR = update[0];
    const expression_t toE = update[1];

    // A reference parameter has the declared range of the object it is bound to, a value
    // parameter the range of its argument.
    EXPECT_EQ(analyser->getDeclaredRange(toR[0]), range_t(0, 7));
    EXPECT_EQ(analyser->getRange(toR[1]), range_t(4));
    EXPECT_EQ(analyser->getRange(toE[0]), range_t(1, 3));

    // Through a reference the objects of the argument are denoted, read and written.
    EXPECT_EQ(analyser->uniqueTarget(toR[0]), ExpressionAnalyser::Pair(node("g"), index("g")));
    Symbol* element = node("h")->getFirstChild();
    // The target of a comma expression is that of its last part, e = r, which is h[1]: the element
    // node of h at h's slot plus 1.
    EXPECT_EQ(analyser->uniqueTarget(update), ExpressionAnalyser::Pair(element, index("h") + 1));
    IndexSet written;
    analyser->collectWrites(update, written);
    // Writes of both assignments: g through r and h[1] through e.
    EXPECT_EQ(written, (IndexSet{index("g"), index("h") + 1}));
    IndexSet read;
    analyser->collectReads(toE, read);
    // e = r reads only g through r; the target e is not read.
    EXPECT_EQ(read, IndexSet{index("g")});
}

// ---- Possible lvalues.

// The built-in clock t(0) takes index 0, so a lies at 10 and r at 20.
const char* const layoutModel = "int pad[9];\n"
                                "int a[int[2,4]];\n"
                                "int[3,9] i;\n"
                                "int[0,1] j;\n"
                                "int pad2[5];\n"
                                "struct { int f; int g[2]; } r;\n"
                                "int z[2];";

// pad[9] follows the built-in clock at 0 and fills slots 1 to 9, so a's three elements, for
// indices 2 to 4, lie at 10, 11 and 12.
TEST_F(AnalyserFixture, ArrayElementsWithinTheBoundsAndTheIndexRange)
{
    ASSERT_NO_FATAL_FAILURE(load(layoutModel));
    ASSERT_EQ(index("a"), 10);  // the layout the cases below are written for
    Symbol* element = node("a")->getFirstChild();

    PairSet pairs;
    // i ranges over [3,9], which meets a's index range [2,4] in 3 and 4, the slots 11 and 12.
    analyser->collectPossibleIndex(parse("a[i]"), pairs);
    EXPECT_EQ(pairs, (PairSet{{element, 11}, {element, 12}}));

    pairs.clear();
    analyser->collectPossibleIndex(parse("a[j]"), pairs);
    // j's range [0,1] reaches no element of a, so no pair is possible.
    EXPECT_TRUE(pairs.empty());
    // uniqueTarget needs exactly one pair: none for a[j], two for a[i], so both give (nullptr, 0)
    // and only a[3] gives slot 11.
    EXPECT_EQ(analyser->uniqueTarget(parse("a[j]")), ExpressionAnalyser::Pair(nullptr, 0));
    EXPECT_EQ(analyser->uniqueTarget(parse("a[i]")), ExpressionAnalyser::Pair(nullptr, 0));
    EXPECT_EQ(analyser->uniqueTarget(parse("a[3]")), ExpressionAnalyser::Pair(element, 11));
}

TEST_F(AnalyserFixture, RecordFieldsLieAfterTheFieldsBeforeThem)
{
    ASSERT_NO_FATAL_FAILURE(load(layoutModel));
    // a takes 10 to 12, i 13, j 14, pad2 15 to 19, so r starts at 20.
    ASSERT_EQ(index("r"), 20);
    Symbol* g = node("r")->findChildById(1);
    ASSERT_NE(g, nullptr);
    // g is child id 1 and lies after the one-slot field f, at 21 and 22.
    EXPECT_EQ(analyser->uniqueTarget(parse("r.g")), ExpressionAnalyser::Pair(g, 21));
    EXPECT_EQ(analyser->resolveSymbol(parse("r.g")), g);
    // Copying the array r.g reads both its elements and writes both elements of z.
    EXPECT_EQ(reads("z = r.g"), (IndexSet{21, 22}));
    EXPECT_EQ(writes("z = r.g"), (IndexSet{index("z"), index("z") + 1}));
}

TEST_F(AnalyserFixture, TheDenotedObjectsOfCompositeExpressions)
{
    ASSERT_NO_FATAL_FAILURE(load("int x; int y; int c[3]; bool b;"));
    PairSet pairs;
    // Both branches of the conditional are possible lvalues: x and c[1].
    analyser->collectPossibleIndex(parse("b ? x : c[1]"), pairs);
    // A pre-increment denotes its operand, so y is added.
    analyser->collectPossibleIndex(parse("++y"), pairs);
    analyser->collectPossibleIndex(parse("y++"), pairs);  // a value, not an lvalue
    analyser->collectPossibleIndex(parse("x + 1"), pairs);
    EXPECT_EQ(pairs, (PairSet{{node("x"), index("x")},
                              {node("y"), index("y")},
                              {node("c")->getFirstChild(), index("c") + 1}}));
}

// A PairSet orders by the symbols' place in the scope tree before the slot: x before r, r before
// its children f and g, then y, whatever the slot values.
TEST_F(AnalyserFixture, PairsOfDistinctNodesFollowTheTree)
{
    ASSERT_NO_FATAL_FAILURE(load("int x; struct { int f; int g; } r; int y;"));
    Symbol* r = node("r");
    const PairSet pairs{
        {node("y"), 0}, {r->findChildById(1), 0}, {r, 5}, {node("x"), 9}, {r->getFirstChild(), 3}};
    std::vector<ExpressionAnalyser::Pair> order(pairs.begin(), pairs.end());
    EXPECT_EQ(
        order,
        (std::vector<ExpressionAnalyser::Pair>{
            {node("x"), 9}, {r, 5}, {r->getFirstChild(), 3}, {r->findChildById(1), 0}, {node("y"), 0}}));
}

// ---- Read and write sets.

const char* const effectModel =
    "int av; int bv; int x; int y; int c[4]; int[1,2] k; const int I = 2; bool b;";

TEST_F(AnalyserFixture, AnAssignmentReadsItsOperandsButNotItsTarget)
{
    ASSERT_NO_FATAL_FAILURE(load(effectModel));
    // k ranges over [1,2], so c[k] may read c[1] or c[2]; k itself and bv are read too.
    IndexSet expected = elements("c", 1, 2);
    expected.insert({index("bv"), index("k")});
    EXPECT_EQ(reads("av = bv + c[k]"), expected);
    EXPECT_EQ(writes("av = bv + c[k]"), IndexSet{index("av")});
    // The conditional alone reads its condition; the branch values count as read only where a
    // parent uses them, as in the assignment below.
    EXPECT_EQ(reads("b ? x : y"), (IndexSet{index("b")}));  // the branches' values are read by the parent
    EXPECT_EQ(reads("av = b ? x : y"), (IndexSet{index("b"), index("x"), index("y")}));
    // A compound assignment reads its target before it writes it.
    EXPECT_EQ(reads("av += bv"), (IndexSet{index("av"), index("bv")}));
    IndexSet scaled = elements("c", 1, 2);
    scaled.insert(index("k"));
    // The target of a compound assignment is read, including every element k may select and k
    // itself.
    EXPECT_EQ(reads("c[k] *= 2"), scaled);
}

TEST_F(AnalyserFixture, WritesAreThoseOfEveryEvaluation)
{
    ASSERT_NO_FATAL_FAILURE(load(effectModel));
    // Only writes certain in every evaluation count: with k unknown no single element of c is
    // certain.
    EXPECT_EQ(writes("c[k] = 1"), IndexSet{});
    EXPECT_EQ(writes("c[1] = 1"), elements("c", 1, 1));
    // The constant I = 2 fixes the element, so c[2] is written.
    EXPECT_EQ(writes("c[I] = 1"), elements("c", 2, 2));
    EXPECT_EQ(writes("b ? (x = 1) : (x = 2)"), IndexSet{index("x")});
    // The branches write different variables, so neither write is certain.
    EXPECT_EQ(writes("b ? (x = 1) : (y = 2)"), IndexSet{});
    EXPECT_EQ(writes("(x = 1) && b"), IndexSet{index("x")});
    // && evaluates its right operand only when b holds, so x = 1 there is not certain, while on
    // the left it is.
    EXPECT_EQ(writes("b && (x = 1)"), IndexSet{});
    EXPECT_EQ(writes("x++ + --y"), (IndexSet{index("x"), index("y")}));
    // The index assignment happens in every run and fixes the element.
    EXPECT_EQ(writes("c[x = 1] = 2"), (IndexSet{index("x"), index("c") + 1}));
}

// ---- Calls.

const char* const functionModel =
    "int g1; int g2; int g3; int g4; int arr[3];\n"
    "int h() { return g3; }\n"
    "int f(int v) { int loc = g1; if (v > 0) { return arr[v % 3] + h(); } return loc; }";

TEST_F(AnalyserFixture, ACallReadsItsArgumentsAndWhatTheBodiesItReachesRead)
{
    ASSERT_NO_FATAL_FAILURE(load(functionModel));
    // f(g2) reads the argument g2, g1 through loc, every element of arr because v % 3 is unknown,
    // and g3 through the call to h.
    const IndexSet read = reads("f(g2)");
    for (const char* name : {"g1", "g2", "g3"}) EXPECT_EQ(read.count(index(name)), 1u) << name;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(read.count(index("arr") + k), 1u) << "arr[" << k << "]";
    EXPECT_EQ(read.count(index("g4")), 0u);

    IndexSet bodyReads;
    // collectCallReads walks the body of h alone: it reads g3 and nothing of f.
    analyser->collectCallReads(node("h"), bodyReads);
    EXPECT_EQ(bodyReads.count(index("g3")), 1u);
    EXPECT_EQ(bodyReads.count(index("g1")), 0u);
}

// Calls made by hand where the readers refuse them (recursion): the caller's body gets the
// statement callee(); after its other statements.
void appendCall(symbol_t caller, const symbol_t& callee)
{
    // A function's symbol data is its function_effects_t, which the cast below treats as the
    // function_t holding the body.
    auto* effects = static_cast<VELK::function_effects_t*>(caller.getData());
    // The call's type is element 0 of the callee's function type.
    const expression_t call = expression_t::createNary(
        ExprKind::CALL, {expression_t::createIdentifier(callee, {})}, {}, callee.getType()[0]);
    static_cast<VELK::function_t*>(effects)->body->pushStatement(new VELK::ExprStatement(call));
}

struct CallReadCase
{
    // The case name.
    const char* name;
    // Function definitions appended to the four globals.
    const char* functions;                                        // over the globals g0 to g3
    // Calls added by hand after loading, since the readers refuse recursion.
    std::vector<std::pair<const char*, const char*>> addedCalls;  // caller, callee
    // The expression whose reads are checked.
    const char* expression;
    // Global names whose slots must form the whole read set, no more and no fewer.
    std::vector<const char*> read;  // exactly these globals
};

void PrintTo(const CallReadCase& row, std::ostream* out) { *out << row.name << ": " << row.expression; }

class CallReads : public AnalyserFixture, public ::testing::WithParamInterface<CallReadCase>
{};

TEST_P(CallReads, HoldWhatEveryReachedBodyReads)
{
    const CallReadCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(std::string("int g0; int g1; int g2; int g3;\n") + row.functions));
    // The calls must be added before any reads are collected so the walk sees the cycles.
    for (const auto& [caller, callee] : row.addedCalls) appendCall(global(caller), global(callee));
    IndexSet expected;
    for (const char* name : row.read) expected.insert(index(name));
    EXPECT_EQ(reads(row.expression), expected);
}

// CalleeReachedTwice reaches b through both l and r but reads g0 once; SelfRecursion and the
// cycles must end the walk; in CycleBelowTheCalledFunction top reaches the cycle f and g, adding
// g0 and g1 to its own g3.
INSTANTIATE_TEST_SUITE_P(
    Analyser, CallReads,
    ::testing::Values(
        CallReadCase{
            "Chain",
            "int f0() { return g0; }\nint f1() { return f0() + g1; }\nint f2() { return f1() + g2; }",
            {},
            "f2()",
            {"g0", "g1", "g2"}},
        CallReadCase{"CalleeReachedTwice",
                     "int b() { return g0; }\nint l() { return b() + g1; }\nint r() { return b() + g2; }\n"
                     "int t() { return l() + r(); }",
                     {},
                     "t()",
                     {"g0", "g1", "g2"}},
        CallReadCase{"SelfRecursion", "int f() { return g0; }", {{"f", "f"}}, "f() + g1", {"g0", "g1"}},
        CallReadCase{"MutualRecursionOfThree",
                     "int f() { return g0; }\nint g() { return g1; }\nint h() { return g2; }",
                     {{"f", "g"}, {"g", "h"}, {"h", "f"}},
                     "g()",
                     {"g0", "g1", "g2"}},
        CallReadCase{"CycleBelowTheCalledFunction",
                     "int f() { return g0; }\nint g() { return g1; }\nint top() { return f() + g3; }",
                     {{"f", "g"}, {"g", "f"}},
                     "top()",
                     {"g0", "g1", "g3"}}),
    [](const ::testing::TestParamInfo<CallReadCase>& info) { return std::string(info.param.name); });

// Runs work on a thread whose stack has the given size: a walk that recursed once per call
// level overflows it.
void runOnStackOf(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The requested stack size bounds how deep the work may recurse before it overflows.
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    // A capture-less lambda converts to the plain function pointer pthread_create expects.
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // work is passed by address; it outlives the thread because the join below waits for it.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// f0 to f2999, each calling the one before and reading its own element of a: the walk down the
// chain read every body from one stack frame to the next and overflowed the stack under the
// sanitizer from 5,000 functions on.
TEST_F(AnalyserFixture, ALongCallChainIsReadWithoutRecursionPerCall)
{
    // 3000 functions, each calling the previous one, form a chain 3000 calls deep.
    constexpr int length = 3000;
    std::string functions = "int a[" + std::to_string(length) + "];\nint f0() { return a[0]; }\n";
    for (int k = 1; k < length; ++k) {
        functions += "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "() + a[" +
                     std::to_string(k) + "]; }\n";
    }
    ASSERT_NO_FATAL_FAILURE(load(functions));
    const expression_t top = parse("f" + std::to_string(length - 1) + "()");
    IndexSet read;
    // A 256 KiB stack leaves no room for one frame per call level across 3000 levels.
    runOnStackOf(256 * 1024, [&] { analyser->collectReads(top, read); });
    // Every body in the chain is reached, so every element a[0] to a[2999] is read.
    EXPECT_EQ(read, elements("a", 0, length - 1));
}

TEST_F(AnalyserFixture, CallsThatComeBackToAFunctionEnd)
{
    ASSERT_NO_FATAL_FAILURE(load("int g1; int g2;\nint f() { return g1; }\nint g() { return g2; }"));
    // The readers refuse recursion, so the cycle f -> g -> f is made by hand.
    appendCall(global("f"), global("g"));
    appendCall(global("g"), global("f"));
    const IndexSet read = reads("f()");
    EXPECT_EQ(read.count(index("g1")), 1u);
    EXPECT_EQ(read.count(index("g2")), 1u);
}

// ---- Oracle: ranges hold every value the machine computes.

// The machine's result of left op right, or none when the instruction fails.
std::optional<int32_t> compute(int op, int32_t a, int32_t b)
{
    using namespace arithmetic;
    // Uses the arithmetic helpers so overflow wraps exactly as in the machine; MINUS is built from
    // plus and negate for the same reason.
    switch (op) {
    case ExprKind::PLUS:
        return plus(a, b);
    case ExprKind::MINUS:
        return plus(a, negate(b));
    case ExprKind::MULT:
        return mult(a, b);
    case ExprKind::DIV:
        // Cases divisionFails reports have no result, so the oracle skips them rather than
        // checking a value.
        if (divisionFails(a, b)) return std::nullopt;
        return a / b;
    case ExprKind::MOD:
        if (divisionFails(a, b)) return std::nullopt;
        return a % b;
    case ExprKind::BITWISE_AND:
        return a & b;
    case ExprKind::BITWISE_OR:
        return a | b;
    case ExprKind::XOR:
        return a ^ b;
    case ExprKind::LSHIFT:
        // A negative shift count has no result.
        if (b < 0) return std::nullopt;
        return shiftLeft(a, b);
    case ExprKind::RSHIFT:
        if (b < 0) return std::nullopt;
        return shiftRight(a, b);
    case ExprKind::AND:
        // Logical and comparison operators yield 0 or 1, the values a boolean range must hold.
        return a != 0 && b != 0;
    case ExprKind::OR:
        return a != 0 || b != 0;
    case ExprKind::MIN:
        return std::min(a, b);
    case ExprKind::MAX:
        return std::max(a, b);
    case ExprKind::LT:
        return a < b;
    case ExprKind::LEQ:
        return a <= b;
    case ExprKind::EQ:
        return a == b;
    case ExprKind::NEQ:
        return a != b;
    case ExprKind::GEQ:
        return a >= b;
    default:
        // The one kind left in the operators table is GT.
        return a > b;
    }
}

struct Operator
{
    int kind;
    const char* text;
};

// Every binary operator the oracle checks, paired with its model text.
const Operator operators[] = {
    {ExprKind::PLUS, "+"},       {ExprKind::MINUS, "-"}, {ExprKind::MULT, "*"},
    {ExprKind::DIV, "/"},        {ExprKind::MOD, "%"},   {ExprKind::BITWISE_AND, "&"},
    {ExprKind::BITWISE_OR, "|"}, {ExprKind::XOR, "^"},   {ExprKind::LSHIFT, "<<"},
    {ExprKind::RSHIFT, ">>"},    {ExprKind::AND, "&&"},  {ExprKind::OR, "||"},
    {ExprKind::MIN, "<?"},       {ExprKind::MAX, ">?"},  {ExprKind::LT, "<"},
    {ExprKind::LEQ, "<="},       {ExprKind::EQ, "=="},   {ExprKind::NEQ, "!="},
    {ExprKind::GEQ, ">="},       {ExprKind::GT, ">"}};

// Small ranges: random ones around 0, shift counts, and ranges at both ends of 32 bits.
std::vector<range_t> paletteOfRanges()
{
    // Fixed entries cover singletons, shift counts around 31 and beyond, values near 2^20 where
    // products overflow, and both ends of 32 bits.
    std::vector<range_t> palette{range_t(0),
                                 range_t(-1),
                                 range_t(4),
                                 range_t(7, 8),
                                 range_t(0, 5),
                                 range_t(28, 31),
                                 range_t(30, 34),
                                 range_t(1 << 20, (1 << 20) + 3),
                                 range_t(maxInt - 3, maxInt),
                                 range_t(minInt, minInt + 3)};
    // A fixed seed makes every run build the same palette, so a failure repeats.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> lower(-20, 20);
    std::uniform_int_distribution<int32_t> width(0, 6);
    // Random ranges fill the palette up to 22, each starting in [-20,20] with a width of 0 to 6.
    while (palette.size() < 22) {
        const int32_t first = lower(random);
        palette.emplace_back(first, first + width(random));
    }
    return palette;
}

// A bound as model text; the smallest integer has no literal of its own.
std::string literal(int32_t value) { return value == minInt ? "(-2147483647-1)" : std::to_string(value); }

// Each of 22 × 22 operand pairs is checked under 20 operators, 9680 expressions, plus unary minus
// and not on each range alone.
TEST_F(AnalyserFixture, RangesHoldEveryValueTheMachineComputes)
{
    const std::vector<range_t> palette = paletteOfRanges();
    std::string declarations;
    for (size_t i = 0; i < palette.size(); ++i) {
        declarations += "int[" + literal(palette[i].lower) + "," + literal(palette[i].upper) + "] v" +
                        std::to_string(i) + ";\n";
    }
    ASSERT_NO_FATAL_FAILURE(load(declarations));
    for (size_t i = 0; i < palette.size(); ++i) {
        const std::string left = "v" + std::to_string(i);
        const range_t negated = analyser->getRange(parse("-" + left));
        const range_t inverted = analyser->getRange(parse("!" + left));
        // The loop variable is 64-bit so stepping past an upper bound of 2147483647 ends the loop
        // instead of overflowing.
        for (int64_t a = palette[i].lower; a <= palette[i].upper; ++a) {
            EXPECT_TRUE(negated.contains(arithmetic::negate(static_cast<int32_t>(a)))) << "-" << a;
            EXPECT_TRUE(inverted.contains(a == 0)) << "!" << a;
        }
        for (size_t j = 0; j < palette.size(); ++j) {
            const std::string right = "v" + std::to_string(j);
            for (const Operator& op : operators) {
                const std::string text = left + " " + op.text + " " + right;
                const range_t range = analyser->getRange(parse(text));
                for (int64_t a = palette[i].lower; a <= palette[i].upper; ++a) {
                    for (int64_t b = palette[j].lower; b <= palette[j].upper; ++b) {
                        const std::optional<int32_t> value =
                            compute(op.kind, static_cast<int32_t>(a), static_cast<int32_t>(b));
                        // A failing instruction gives no value and so cannot lie outside the
                        // range.
                        if (value) {
                            EXPECT_TRUE(range.contains(*value))
                                << text << " with " << a << ", " << b << " gives " << *value << " outside "
                                << ::testing::PrintToString(range);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
