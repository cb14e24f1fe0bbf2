// Declarations from model text: the runtime variables each kind of declaration creates, their
// names, ranges and initial values, the compile errors of declared ranges, channels, and the
// declarations and statements of query blocks.

#include "code_generation_fixture.h"

#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "runtime/exceptions.h"

#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fixtures::CodeGenerationFixture;
using VELK::expression_t;

// ---- Layout of declared variables.

struct LayoutCase
{
    // The case name, also used as the gtest instance name.
    std::string name;
    // Global declarations, loaded on their own.
    std::string declarations;
    std::vector<std::string> rows;  // layout rows of the variables after the built-in clock
};

// Failure messages show only the case name.
std::ostream& operator<<(std::ostream& out, const LayoutCase& layout) { return out << layout.name; }

class Layout : public CodeGenerationFixture, public ::testing::WithParamInterface<LayoutCase>
{};

// Index 0 is the built-in clock, so the rows start at 1.
TEST_P(Layout, CreatesTheVariablesOfEveryDeclarationInOrder)
{
    ASSERT_NO_FATAL_FAILURE(load(GetParam().declarations));
    std::vector<std::string> rows;
    for (size_t k = 1; k < system->getVariables().size(); ++k) {
        std::ostringstream row;
        // Each row is the variable's printed layout; the rows below show that a var row holds
        // index, kind, lower, upper, initial value, a position counted from 0 among variables of
        // its kind, and the name.
        system->getVariable(k)->printLayout(row);
        rows.push_back(row.str());
    }
    EXPECT_EQ(rows, GetParam().rows);
}

// Worked rows: an int without initialiser starts at 0 when 0 is in range (w in [-4,4]) and at the
// lower bound otherwise (v in [3,7] gives 3); "bool b = 5" starts at 1; constants and constant
// arrays make const rows with only a value; the three channels take the constants 1 to 3; a plain
// int gets the range -32767 to 32767.
INSTANTIATE_TEST_SUITE_P(
    Declarations, Layout,
    ::testing::Values(
        LayoutCase{"SingleValueRange", "int[3,3] v = 3;", {"1:var:3:3:3:0:v"}},
        LayoutCase{
            "DefaultInitialValue", "int[3,7] v; int[-4,4] w;", {"1:var:3:7:3:0:v", "2:var:-4:4:0:1:w"}},
        LayoutCase{"ConstantMakesOnlyAConstant",
                   "const int N = 5; int[0,N] v = N;",
                   {"1:const:5", "2:var:0:5:5:0:v"}},
        LayoutCase{"BoolStartsAtOne", "bool b = 5; bool c;", {"1:var:0:1:1:0:b", "2:var:0:1:0:1:c"}},
        LayoutCase{"MetaVariable",
                   "meta int[0,4] m = 2; meta bool f = true;",
                   {"1:meta:0:4:2:0:m", "2:meta:0:1:1:1:f"}},
        LayoutCase{"Clocks", "clock x, y;", {"1:clock:1:x", "2:clock:2:y"}},
        LayoutCase{"BoolArrayIsABitArray",
                   "bool b[3] = {true, false, true};",
                   {"1:var:0:1:1:0:b[0]", "2:var:0:1:0:0:b[1]", "3:var:0:1:1:0:b[2]"}},
        LayoutCase{"ConstantBoolArrayIsNoBitArray",
                   "const bool b[3] = {true, false, true};",
                   {"1:const:1", "2:const:0", "3:const:1"}},
        LayoutCase{"TwoDimensions",
                   "int[0,9] a[2][3] = {{1, 2, 3}, {4, 5, 6}};",
                   {"1:var:0:9:1:0:a[0][0]", "2:var:0:9:2:1:a[0][1]", "3:var:0:9:3:2:a[0][2]",
                    "4:var:0:9:4:3:a[1][0]", "5:var:0:9:5:4:a[1][1]", "6:var:0:9:6:5:a[1][2]"}},
        LayoutCase{
            "ArrayOfRecordsHoldsNoBits",
            "struct { int[0,3] x; bool f; } s[2] = {{1, true}, {2, false}};",
            {"1:var:0:3:1:0:s[0].x", "2:var:0:1:1:1:s[0].f", "3:var:0:3:2:2:s[1].x", "4:var:0:1:0:3:s[1].f"}},
        LayoutCase{
            "Channels", "urgent broadcast chan c; chan d[2];", {"1:const:1", "2:const:2", "3:const:3"}},
        LayoutCase{"MetaArrayAndConstantArray",
                   "meta int[0,4] m[2] = {3, 4}; const int c[2] = {7, 8}; int n;",
                   {"1:meta:0:4:3:0:m[0]", "2:meta:0:4:4:1:m[1]", "3:const:7", "4:const:8", "5:var:-32767:32767:0:0:n"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(CodeGenerationFixture, NodesCoverTheVariablesOfTheirSubtree)
{
    // Each record of r holds x and y[2], three slots, so r covers 6.
    ASSERT_NO_FATAL_FAILURE(load("int a; struct { int x; bool y[2]; } r[2]; bool b[4];"));
    Symbol* r = node("r");
    EXPECT_EQ(r->absoluteOffset(), node("a")->absoluteOffset() + 1);
    EXPECT_EQ(r->getSize(), 6u);
    // Child id 1 of a record element is y, one slot after x.
    Symbol* y = r->getFirstChild()->findChildById(1);
    EXPECT_EQ(y->getOffset(), 1u);
    EXPECT_EQ(y->getSize(), 2u);
    EXPECT_EQ(node("b")->absoluteOffset(), r->absoluteOffset() + 6);
    EXPECT_EQ(node("b")->getSize(), 4u);
    // Assignments yield their values: true is 1, b[3] = 1 is 1, and r[1].x is still 0, totalling
    // 2.
    EXPECT_EQ(evaluate("(r[1].y[1] = true) + (b[3] = 1) + r[1].x"), 2);
}

TEST_F(CodeGenerationFixture, AnArrayOfRecordsIsOneRecordWhoseFieldsKeepTheirRanges)
{
    // Every field keeps its declared range in each element: x in [0,3] and y in [5,9].
    ASSERT_NO_FATAL_FAILURE(load("struct { int[0,3] x; int[5,9] y[2]; } s[3] = {{1, {5, 6}}, {2, {6, 7}}, {3, {7, 8}}};"));
    const uint32_t first = variable("s[0].x")->getIndex();
    EXPECT_EQ(system->getVariables()[first + 8], system->getVariables()[first]);
    EXPECT_EQ(valueOf("s[2].y[1]"), 8);
    EXPECT_EQ(evaluate("s[2].y[0] = 9"), 9);
    // 4 is outside x's [0,3], so evaluation throws and the stored value keeps the initialiser 2.
    EXPECT_THROW(evaluate("s[1].x = 4"), CannotEvaluateExpression);
    EXPECT_EQ(valueOf("s[1].x"), 2);
    // Lookup needs the exact leaf name: an index past the end, an unknown field, a record or array
    // without an element, a leading zero and a trailing space each find nothing.
    for (const char* name : {"s[3].x", "s[1].z", "s[1]", "s[1].y", "s[01].x", "s[1].x "})
        EXPECT_EQ(system->findVariable(name), nullptr) << name;
}

TEST_F(CodeGenerationFixture, AnUrgentBroadcastChannelCarriesBothFlags)
{
    // c and d[0], d[1] take sync numbers 1 to 3, the constants shown in the Channels layout row.
    ASSERT_NO_FATAL_FAILURE(load("urgent broadcast chan c; chan d[2];"));
    ASSERT_EQ(ChannelTable::size(), 3);
    const Channel& c = ChannelTable::ofSync(1);
    EXPECT_TRUE(c.urgent);
    EXPECT_TRUE(c.broadcast);
    EXPECT_EQ(c.name, "c");
    EXPECT_EQ(ChannelTable::ofSync(3).name, "d[1]");
    EXPECT_FALSE(ChannelTable::ofSync(3).urgent);
    // Only c is urgent, so the count is 1.
    EXPECT_EQ(ChannelTable::urgentCount(), 1);
}

TEST_F(CodeGenerationFixture, ACostDeclarationMakesNoVariable)
{
    ASSERT_NO_FATAL_FAILURE(load("int a;"));
    // The COST child is added to the scope by hand and then compiled on its own.
    Symbol* cost = root->addTypedChild("c", VELK::type_t::makeLeaf(VELK::TypeKind::COST), nullptr);
    const size_t variables = system->getVariables().size();
    compileDeclaration(cost);
    // A cost occupies no slot and adds no variable.
    EXPECT_EQ(system->getVariables().size(), variables);
    EXPECT_EQ(cost->getSize(), 0u);
}

TEST_F(CodeGenerationFixture, ScalarsetArraysAndVariablesAreRecorded)
{
    // S has two values, so x[S] and b[S] have one element per value.
    ASSERT_NO_FATAL_FAILURE(load("typedef scalar[2] S; S s; clock x[S]; bool b[S];"));
    ASSERT_TRUE(compiler->hasScalarsets());
    const auto& scalarsets = compiler->getScalarsetInfo().getScalarsets();
    ASSERT_EQ(scalarsets.size(), 1u);
    // data holds the variables whose type is the scalarset, here only s.
    EXPECT_EQ(scalarsets[0].data, std::vector<Variable*>{variable("s")});
    ASSERT_EQ(scalarsets[0].elements.size(), 2u);
    for (int32_t element = 0; element < 2; ++element) {
        // elements is indexed by the scalarset value and lists the clocks and variables indexed by
        // that value.
        const auto& members = scalarsets[0].elements.at(static_cast<size_t>(element));
        const std::string index = "[" + std::to_string(element) + "]";
        // A clock variable's value is its clock index, the number in its clock layout row.
        EXPECT_EQ(members.clocks, std::vector<int32_t>{variable("x" + index)->getValue(nullptr)});
        EXPECT_EQ(members.variables, std::vector<Variable*>{variable("b" + index)});
    }
}

// ---- Errors of declared ranges.

struct RangeErrorCase
{
    // The case name.
    std::string name;
    std::string declaration;  // of v
    // The exact text of the expected CompileError.
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const RangeErrorCase& error) { return out << error.name; }

class RangeErrors : public CodeGenerationFixture, public ::testing::WithParamInterface<RangeErrorCase>
{};

TEST_P(RangeErrors, AreReportedAtTheDeclaredType)
{
    // The error is expected from compileDeclaration below, so the message and position are both
    // checked there.
    ASSERT_NO_FATAL_FAILURE(load(GetParam().declaration, false));
    try {
        compileDeclaration(node("v"));
        FAIL() << "compiled";
    } catch (const CompileError& error) {
        EXPECT_EQ(error.what(), GetParam().message);
        // The range's own type: of the elements for an array.
        VELK::type_t declared = global("v").getType();
        while (declared.isKind(VELK::TypeKind::ARRAY)) declared = declared.subType();
        // An array's range lies on its element type, which the loop above reached, so the error
        // must point at that type's source range.
        const VELK::source_range_t& at = declared.getPosition();
        EXPECT_EQ(error.getPosition(), std::make_pair(at.start, at.end));
    }
}

// 6 is above [0,5], -1 below it, and in an array a single element out of range, here 7, is enough.
INSTANTIATE_TEST_SUITE_P(
    Declarations, RangeErrors,
    ::testing::Values(RangeErrorCase{"ValueAbove", "int[0,5] v = 6;", "Initial value out of range"},
                      RangeErrorCase{"ValueBelow", "int[0,5] v = -1;", "Initial value out of range"},
                      RangeErrorCase{"ElementValue", "int[0,5] v[2] = {5, 7};", "Initial value out of range"},
                      // The bounds are checked before the value.
                      RangeErrorCase{"EmptyRange", "int[5,0] v = 9;",
                                     "Upper bound must be larger than lower bound"}),
    [](const ::testing::TestParamInfo<RangeErrorCase>& info) { return info.param.name; });

// ---- Query blocks.

class QueryBlock : public CodeGenerationFixture
{
protected:
    /// Declares name in the block's frame with the type of a global and an initialiser.
    VELK::symbol_t declare(const std::string& name, const char* typeOf, const expression_t& initialiser)
    {
        // A std::list keeps each element's address when more are pushed, so the pointer handed to
        // the frame below stays valid.
        records.push_back({VELK::symbol_t(), initialiser});
        // The new symbol takes the type of the named global and points at its record as data.
        VELK::symbol_t symbol = block->frame.addSymbol(name, global(typeOf).getType(), &records.back());
        // The record's uid can only be set once the symbol exists.
        records.back().uid = symbol;
        return symbol;
    }

    // Records the block's symbols point into; they must live as long as the block.
    std::list<VELK::variable_t> records;
    std::unique_ptr<VELK::BlockStatement> block;
};

TEST_F(QueryBlock, HoldsStaticVariablesAndRunsItsStatements)
{
    ASSERT_NO_FATAL_FAILURE(load("int[0,100] j = 21; int[0,100] n; bool g[3];"));
    // The block's frame is a child of the global frame, so j resolves in its statements.
    block = std::make_unique<VELK::BlockStatement>(VELK::frame_t::createFrame(model.getGlobals().frame));
    // total has n's type int[0,100] and the initialiser 20 + 2; seen has g's type bool[3] and
    // none.
    const VELK::symbol_t total = declare("total", "n", parse("20 + 2"));
    declare("seen", "g", expression_t());
    const VELK::source_range_t none;
    block->pushStatement(new VELK::ExprStatement(
        expression_t::createBinary(VELK::ExprKind::ASSIGN, expression_t::createIdentifier(total, none),
                                   parse("j * 2"), none, total.getType())));
    // Counts taken before compiling so the new variables can be located after it.
    const size_t variables = system->getVariables().size();
    const int32_t stateVariables = system->getIntegerCount();

    // Returns the program entry from which the block's statements run.
    const int32_t entry = compiler->compileDeclarations(block.get());

    // One static per integer and per boolean element; nothing in the state.
    ASSERT_EQ(system->getVariables().size(), variables + 4);
    // The statics do not enlarge the state's integers.
    EXPECT_EQ(system->getIntegerCount(), stateVariables);
    std::ostringstream layout;
    for (size_t k = variables; k < variables + 4; ++k) system->getVariable(k)->printLayout(layout) << ' ';
    const std::string first = std::to_string(variables);
    EXPECT_EQ(layout.str(), first + ":static:0:100:total " + std::to_string(variables + 1) +
                                ":static:0:1:seen[0] " + std::to_string(variables + 2) +
                                ":static:0:1:seen[1] " + std::to_string(variables + 3) +
                                ":static:0:1:seen[2] ");
    // The initialiser is evaluated at compile time: 20 + 2 = 22.
    EXPECT_EQ(system->getVariable(variables)->getValue(nullptr), 22);

    // The block's scope stays current, under the one before.
    ASSERT_NE(compiler->getScope(), root);
    // The block's scope stays current and is a child of the root.
    EXPECT_EQ(compiler->getScope()->getParent(), root);
    // Running from the entry executes total = j * 2 with j = 21, overwriting 22 with 42.
    program->run(&state, entry);
    EXPECT_EQ(system->getVariable(variables)->getValue(nullptr), 42);
}

}  // namespace
