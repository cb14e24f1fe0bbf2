// The Compiler object over parsed models: symbol substitution, shared constants, the
// clock-assignment query, refused statements, the start-up switches and the scalarset record.

#include "compiler/compiler.h"

#include "base/start_up_switches.h"
#include "compiler/program.h"
#include "compiler/scalarset_info.h"
#include "compiler/substitute_symbol.h"
#include "compiler/symbol.h"
#include "lang/core/statement.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using VELK::expression_t;
using VELK::symbol_t;

// A compiler prepared over a parsed, type-checked model: system, program and the root scope
// with the model's globals.
class CompilerFixture : public ::testing::Test
{
protected:
    // Parses the model, gathers every error message into one text so a failed parse reports them
    // all, then prepares the compiler over the fixture's system and a new Program built on that
    // same system. The ASSERT only ends this helper, so callers wrap load in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void load(const std::string& text)
    {
        const bool parsed = VELK::parseTextSystem(text.c_str(), &model, true);
        std::string errors;
        for (const VELK::error_t& error : model.getErrors()) errors += error.message + "\n";
        ASSERT_TRUE(parsed) << errors;
        // prepare is what creates the root scope holding the model's globals, so getScope must be
        // read only after it.
        compiler->prepare(system, new Program(system));
        // Kept so later tests can check that the compiler's current scope is back at this root
        // after walking process scopes.
        root = compiler->getScope();
    }

    // Parses an expression against the loaded model's globals; an empty result means the text did
    // not parse, reported with the text but without ending the test.
    expression_t parse(const std::string& text)
    {
        const expression_t expression = VELK::parseExpression(text.c_str(), &model, true);
        EXPECT_FALSE(expression.empty()) << text;
        return expression;
    }

    // Looks the name up in the global frame only. The result of resolve is not checked, so an
    // unknown name returns a default-constructed symbol_t.
    symbol_t global(const std::string& name) const
    {
        symbol_t symbol;
        model.getGlobals().frame.resolve(name, symbol);
        return symbol;
    }

    VELK::TimedAutomataSystem model;
    // Created before load because prepare and the Program both take it, and tests add variables to
    // it directly.
    Counted<System> system{new System()};
    Counted<Compiler> compiler{new Compiler(&model)};
    // Null until load has run.
    Symbol* root = nullptr;
};

// The smallest model that parses: one process with a single initial state, instantiated once in
// the system line.
const char* const trivialProcess = "process P() { state A; init A; }\nsystem P;";

// ---- The object before and after set-up.

TEST(CompilerObject, HoldsNothingCompiledBeforeSetUp)
{
    // Without load, prepare has never run, so the compiler holds only the model it was built with.
    VELK::TimedAutomataSystem model;
    Counted<Compiler> compiler(new Compiler(&model));
    EXPECT_EQ(compiler->getModel(), &model);
    EXPECT_FALSE(compiler->getProgram());
    EXPECT_EQ(compiler->getScope(), nullptr);
    EXPECT_FALSE(compiler->hasScalarsets());
    EXPECT_TRUE(compiler->getScalarsetInfo().isEmpty());
}

TEST_F(CompilerFixture, SetUpHoldsTheProgramAndARootScopeOverTheGlobals)
{
    // Declares the globals a and x next to the template P, so the root scope has three distinct
    // kinds of symbol to resolve.
    ASSERT_NO_FATAL_FAILURE(load(std::string("int a; clock x;\n") + trivialProcess));
    const Counted<Program> program = compiler->getProgram();
    ASSERT_TRUE(program);
    EXPECT_EQ(program->getSystem(), system);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), nullptr);
    // Each global, including the process template, must resolve to its own node directly under the
    // root.
    for (const char* name : {"a", "x", "P"}) {
        const Symbol* node = root->resolve(global(name));
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->getParent(), root) << name;
    }
}

TEST_F(CompilerFixture, VariablesAreFoundByTheirAbsoluteIndex)
{
    ASSERT_NO_FATAL_FAILURE(load(trivialProcess));
    // Variables added after prepare must still be reachable, by their position in the system's
    // variable list.
    Variable* first = system->addStateVariable("v", 0, 3, 1);
    Variable* second = system->addClock("x");
    // The two added variables are the last two in the list, at positions size - 2 and size - 1.
    EXPECT_EQ(compiler->getVariable(system->getVariables().size() - 2), first);
    EXPECT_EQ(compiler->getVariable(system->getVariables().size() - 1), second);
}

// ---- substituteSymbol.

struct SubstitutionCase
{
    // Used as the suffix of the generated test name.
    const char* name;
    const char* expression;  // over the globals of substitutionModel
    const char* expected;    // the same with the global i replaced by 7
};

// An array, an int and a function, so the expressions can use i as an index, as a call argument
// and inside quantifiers.
const char* const substitutionModel = "int a[4]; int i; int f(int v) { return v; }\n"
                                      "process P() { state A; init A; }\nsystem P;";

class Substitution : public CompilerFixture, public ::testing::WithParamInterface<SubstitutionCase>
{};

TEST_P(Substitution, ReplacesEveryIdentifierOfTheSymbolAndLeavesTheGivenExpressionAlone)
{
    ASSERT_NO_FATAL_FAILURE(load(substitutionModel));
    const expression_t given = parse(GetParam().expression);
    const std::string before = given.toString();

    // The symbol is matched, not its name, and 7 replaces each identifier bound to it.
    const expression_t result = substituteSymbol(given, global("i"), 7);

    // Quantifiers declare fresh symbols, so the expected text is compared, not the tree.
    EXPECT_EQ(result.toString(), parse(GetParam().expected).toString());
    // Substitution builds a new tree: the given expression must print exactly as before.
    EXPECT_EQ(given.toString(), before);
}

// In SameNameOtherSymbol the quantifier's own i is a different symbol from the global i, so only
// the i outside the quantifier becomes 7.
INSTANTIATE_TEST_SUITE_P(
    CompilerObject, Substitution,
    ::testing::Values(SubstitutionCase{"SymbolAbsent", "a[2] + f(3)", "a[2] + f(3)"},
                      SubstitutionCase{"Indices", "a[i] + a[a[i] % 4]", "a[7] + a[a[7] % 4]"},
                      SubstitutionCase{"CallArguments", "f(i) + f(i + 1) * i", "f(7) + f(7 + 1) * 7"},
                      SubstitutionCase{"NestedQuantifierBodies",
                                       "forall (j : int[0,3]) exists (k : int[0,3]) a[j] + a[k] != i",
                                       "forall (j : int[0,3]) exists (k : int[0,3]) a[j] + a[k] != 7"},
                      SubstitutionCase{"SameNameOtherSymbol",
                                       "a[i % 4] > 0 && forall (i : int[0,3]) a[i] > 0",
                                       "a[7 % 4] > 0 && forall (i : int[0,3]) a[i] > 0"}),
    [](const ::testing::TestParamInfo<SubstitutionCase>& info) { return std::string(info.param.name); });

TEST_F(CompilerFixture, SubstitutionWithoutTheSymbolGivesAnEqualExpression)
{
    ASSERT_NO_FATAL_FAILURE(load(substitutionModel));
    const expression_t given = parse("a[2] + f(3) * 4");
    // With no occurrence of the symbol, the result equals the input; an empty expression stays
    // empty.
    EXPECT_TRUE(substituteSymbol(given, global("i"), 7).equal(given));
    EXPECT_TRUE(substituteSymbol(expression_t(), global("i"), 7).empty());
}

TEST_F(CompilerFixture, SubstitutedConstantsAreIntsAtTheIdentifiersRanges)
{
    ASSERT_NO_FATAL_FAILURE(load(substitutionModel));
    const expression_t given = parse("i + i");
    // A negative value is kept as is: each i becomes a NAT constant of -2.
    const expression_t result = substituteSymbol(given, global("i"), -2);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(result[side].getKind(), VELK::ExprKind::NAT);
        EXPECT_EQ(result[side].getValue(), -2);
        EXPECT_TRUE(result[side].getType().isKind(VELK::TypeKind::INT));
        // Constants keep the identifier's source position, so later messages still point at the
        // original text.
        EXPECT_EQ(result[side].getPosition(), given[side].getPosition());
        EXPECT_EQ(given[side].getKind(), VELK::ExprKind::ID);
    }
    // The enclosing sum keeps its own position and type; only its operands are replaced.
    EXPECT_EQ(result.getPosition(), given.getPosition());
    EXPECT_EQ(result.getType(), given.getType());
}

TEST_F(CompilerFixture, SubstitutingTheBoundVariableInstantiatesAQuantifierBody)
{
    ASSERT_NO_FATAL_FAILURE(load(substitutionModel));
    const expression_t quantifier = parse("forall (j : int[0,3]) a[j] > j + i");
    // Child 0 of the quantifier is its bound variable and child 1 its body. Substituting j by 2
    // gives the body for one value of j and leaves the free global i alone.
    const expression_t body = substituteSymbol(quantifier[1], quantifier[0].getSymbol(), 2);
    EXPECT_EQ(body.toString(), "a[2] > 2 + i");
    EXPECT_EQ(quantifier[1].toString(), "a[j] > j + i");
}

// ---- makeConstant.

TEST_F(CompilerFixture, MakeConstantSharesOneObjectAndAppendsPushHaltEveryTime)
{
    ASSERT_NO_FATAL_FAILURE(load(trivialProcess));
    const Counted<Program> program = compiler->getProgram();
    // prepare may already have emitted code, so sizes are measured from here.
    const int32_t start = program->codeSize();

    const Counted<Expression> first = compiler->makeConstant(5);
    const Counted<Expression> second = compiler->makeConstant(5);

    // Equal values share one Expression object, yet each call still emits code.
    EXPECT_EQ(first.get(), second.get());
    // A constant needs no state to evaluate, so null is passed.
    EXPECT_EQ(first->evaluate(nullptr), 5);
    // Each call appends three entries, Push, the value and Halt: two calls give start + 6, with
    // entries at start and start + 3.
    ASSERT_EQ(program->codeSize(), start + 6);
    for (int32_t entry : {start, start + 3}) {
        EXPECT_EQ(program->opcodeAt(entry), static_cast<int32_t>(Opcode::Push));
        EXPECT_EQ(*program->codeAt(entry + 1), 5);
        EXPECT_EQ(program->opcodeAt(entry + 2), static_cast<int32_t>(Opcode::Halt));
        // (0, -1) is the empty source range: the constants come from no model text.
        EXPECT_EQ(program->positionAt(entry), std::make_pair(0, -1));
    }
    // A different value gets a different object.
    EXPECT_NE(compiler->makeConstant(6).get(), first.get());
}

// ---- hasNonZeroClockAssignment.

struct ClockAssignmentCase
{
    const char* name;
    std::string model;
    bool expected;
};

// Globals: clock x, int a, int n in 0..3; the process P has a clock y of its own and one edge
// with the update.
std::string oneUpdate(const std::string& update)
{
    // For example, oneUpdate("x = 5") gives a model whose only edge assigns 5 to the global clock
    // x.
    return "clock x; int a; int[0,3] n;\n"
           "process P() { clock y; state A; init A; trans A -> A { assign " +
           update + "; }; }\nsystem P;";
}

class ClockAssignment : public CompilerFixture, public ::testing::WithParamInterface<ClockAssignmentCase>
{};

TEST_P(ClockAssignment, FindsAnUpdateThatMayAssignAClockAValueAboveZero)
{
    ASSERT_NO_FATAL_FAILURE(load(GetParam().model));
    EXPECT_EQ(compiler->hasNonZeroClockAssignment(), GetParam().expected);
    // The query enters each process's scope to resolve local names such as y and must leave it
    // again.
    EXPECT_EQ(compiler->getScope(), root);  // every process scope was left again
}

// A clock assigned from a variable declared in -3..0 needs the declared ranges of the full
// range analysis; until then such a value counts as possibly positive.
INSTANTIATE_TEST_SUITE_P(
    CompilerObject, ClockAssignment,
    ::testing::Values(ClockAssignmentCase{"ResetToZero", oneUpdate("x = 0"), false},
                      ClockAssignmentCase{"AssignedFive", oneUpdate("x = 5"), true},
                      ClockAssignmentCase{"AssignedABoundedVariable", oneUpdate("x = n"), true},
                      ClockAssignmentCase{"RightOperandOfAComma", oneUpdate("a = 1, x = 2"), true},
                      ClockAssignmentCase{"OnlyIntegersAssigned", oneUpdate("a = 5, n = 2"), false},
                      ClockAssignmentCase{"LocalClock", oneUpdate("y = 3"), true},
                      ClockAssignmentCase{"EveryClockReset", oneUpdate("x = 0, y = 0"), false},
                      ClockAssignmentCase{"LaterEdge",
                                          "clock x;\n"
                                          "process P() { state A, B; init A; trans A -> B { assign x = 0; }, "
                                          "B -> A { assign x = 1; }; }\nsystem P;",
                                          true},
                      ClockAssignmentCase{"LaterProcess",
                                          "clock x;\n"
                                          "process P() { state A; init A; trans A -> A { assign x = 0; }; }\n"
                                          "process Q() { state A; init A; trans A -> A { assign x = 4; }; }\n"
                                          "system P, Q;",
                                          true},
                      ClockAssignmentCase{
                          "BoundTemplateParameter",
                          "clock x;\n"
                          "process P(int[0,3] k) { state A; init A; trans A -> A { assign x = k; }; }\n"
                          "P2 = P(2);\nsystem P2;",
                          true},
                      ClockAssignmentCase{"NoProcessAssignsAClock",
                                          "clock x; int a;\n"
                                          "process P() { state A; init A; trans A -> A { assign a = 3; }; }\n"
                                          "process Q() { state A; init A; trans A -> A { assign x = 0; }; }\n"
                                          "system P, Q;",
                                          false}),
    [](const ::testing::TestParamInfo<ClockAssignmentCase>& info) { return std::string(info.param.name); });

// ---- Statements.

TEST_F(CompilerFixture, EmptyStatementEmitsNothing)
{
    ASSERT_NO_FATAL_FAILURE(load(trivialProcess));
    const int32_t size = compiler->getProgram()->codeSize();
    VELK::EmptyStatement statement;
    // accept returns 0 here and the program size is unchanged.
    EXPECT_EQ(statement.accept(compiler.get()), 0);
    EXPECT_EQ(compiler->getProgram()->codeSize(), size);
}

struct RefusedCase
{
    const char* name;
    // A factory rather than a statement, because a unique_ptr cannot be copied out of a test
    // parameter; each run builds a fresh statement.
    std::function<std::unique_ptr<VELK::Statement>()> make;
};

class RefusedStatement : public ::testing::TestWithParam<RefusedCase>
{};

// No model is loaded: these statements are refused before the compiler needs a program or a scope.
TEST_P(RefusedStatement, RaisesNotImplemented)
{
    VELK::TimedAutomataSystem model;
    Counted<Compiler> compiler(new Compiler(&model));
    const std::unique_ptr<VELK::Statement> statement = GetParam().make();
    try {
        // Each refusal is a Bug whose message is exactly "Not implemented".
        statement->accept(compiler.get());
        FAIL() << "accepted";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Not implemented");
    }
}

INSTANTIATE_TEST_SUITE_P(
    CompilerObject, RefusedStatement,
    ::testing::Values(
        RefusedCase{"Switch",
                    [] {
                        // A fresh frame and an empty expression are enough, since the statement is
                        // never compiled.
                        return std::make_unique<VELK::SwitchStatement>(VELK::frame_t::createFrame(),
                                                                       expression_t());
                    }},
        RefusedCase{"Case",
                    [] {
                        return std::make_unique<VELK::CaseStatement>(VELK::frame_t::createFrame(),
                                                                     expression_t());
                    }},
        RefusedCase{"Default",
                    [] { return std::make_unique<VELK::DefaultStatement>(VELK::frame_t::createFrame()); }},
        RefusedCase{"Break", [] { return std::make_unique<VELK::BreakStatement>(); }},
        RefusedCase{"Continue", [] { return std::make_unique<VELK::ContinueStatement>(); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---- Start-up switches (CTest runs these again with the variables defined).

TEST(CompileSwitches, AreOnExactlyWhenTheVariableIsDefined)
{
    const StartUpSwitches& switches = startUpSwitches();
    // Only whether the variable is defined counts, not its value: defined but empty also turns a
    // switch on.
    EXPECT_EQ(switches.debugVm, std::getenv("QUORVA_DEBUG_VM") != nullptr);
    EXPECT_EQ(switches.compileOnly, std::getenv("QUORVA_COMPILE_ONLY") != nullptr);
    EXPECT_EQ(switches.forceFullPriorityOrder, std::getenv("QUORVA_FORCE_FULL_PRIORITY_ORDER") != nullptr);
    EXPECT_EQ(switches.disableOptimiser, std::getenv("QUORVA_DISABLE_OPTIMISER") != nullptr);
    EXPECT_EQ(switches.disableSweepLine, std::getenv("QUORVA_DISABLE_SWEEPLINE") != nullptr);
    EXPECT_EQ(switches.disableSymmetry, std::getenv("QUORVA_DISABLE_SYMMETRY") != nullptr);
}

TEST(CompileSwitches, AreReadOnlyOnce)
{
    // Flips QUORVA_COMPILE_ONLY after the switches were read, checks they did not change, then
    // restores the environment for later tests.
    const char* const name = "QUORVA_COMPILE_ONLY";
    const char* const value = std::getenv(name);
    // Copied, because setenv and unsetenv may invalidate the string getenv returned.
    const std::string saved = value != nullptr ? value : "";
    // Reading the switches here forces the first read before the variable changes, even when this
    // test runs first.
    const bool before = startUpSwitches().compileOnly;
    if (value != nullptr) {
        unsetenv(name);
    } else {
        setenv(name, "1", 1);
    }
    EXPECT_EQ(startUpSwitches().compileOnly, before);
    if (value != nullptr) {
        setenv(name, saved.c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// ---- The scalarset record.

const char* const scalarsetModel = "typedef scalar[3] S; typedef scalar[2] T;\n"
                                   "S s; T t; int a[S]; int b[3]; int c[T];\n"
                                   "process P() { state A; init A; }\nsystem P;";

// Over scalarsetModel: S has 3 elements and T has 2; a is indexed by S, c by T, and b by the plain
// range 3.
class Scalarsets : public CompilerFixture
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(load(scalarsetModel)); }

    VELK::type_t typeOf(const char* name) const { return global(name).getType(); }
    // The index type of an array, which is what enterArray expects.
    VELK::type_t indexOf(const char* name) const { return typeOf(name).getArraySize(); }
    // Each call adds a new state variable, so recorded pointers can be told apart.
    Variable* newVariable() { return system->addStateVariable("v", 0, 1, 0); }

    // The record is owned by the compiler; the tests fill it by hand through the same calls the
    // compiler makes.
    ScalarsetInfo& info() { return compiler->getScalarsetInfo(); }
};

TEST_F(Scalarsets, PlainArraysAndIntegersLeaveTheRecordEmpty)
{
    // A plain index level records nothing, whatever is added under its indices.
    info().enterArray(indexOf("b"));
    for (int32_t i = 0; i < 3; ++i) {
        info().pushIndex(i);
        info().addVariable(typeOf("b").subType(), newVariable());
        info().addClock(i);
        info().addLocation(i);
        info().popIndex();
    }
    info().leaveArray();
    info().addMetaVariable(typeOf("b").subType(), newVariable());
    EXPECT_TRUE(info().isEmpty());
    EXPECT_FALSE(compiler->hasScalarsets());
}

TEST_F(Scalarsets, ElementsOfAScalarsetLevelKeepWhatWasCreatedForThem)
{
    std::vector<Variable*> created;
    // Entering an array indexed by S opens a level with one element per value; additions made
    // while an index is pushed belong to that element.
    info().enterArray(indexOf("a"));
    info().addClock(99);  // between elements: belongs to no element
    for (int32_t i = 0; i < 3; ++i) {
        info().pushIndex(i);
        created.push_back(newVariable());
        info().addVariable(typeOf("a").subType(), created.back());
        info().addClock(10 + i);
        if (i == 1) {  // a plain level inside an element still counts for the element
            info().enterArray(indexOf("b"));
            info().pushIndex(0);
            info().addMetaVariable(typeOf("b").subType(), created.back());
            info().addLocation(4);
            info().popIndex();
            info().leaveArray();
        }
        info().popIndex();
    }
    info().leaveArray();

    EXPECT_TRUE(compiler->hasScalarsets());
    ASSERT_EQ(info().getScalarsets().size(), 1u);
    const ScalarsetRecord& scalarset = info().getScalarsets()[0];
    ASSERT_EQ(scalarset.size, 3);
    ASSERT_EQ(scalarset.elements.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const ScalarsetElementInfo& members = scalarset.elements.at(static_cast<size_t>(i));
        EXPECT_EQ(members.id, i);
        EXPECT_EQ(members.variables, std::vector<Variable*>{created[static_cast<size_t>(i)]}) << i;
        EXPECT_EQ(members.clocks, std::vector<int32_t>{10 + i}) << i;
    }
    EXPECT_EQ(scalarset.elements.at(1).metaVariables, std::vector<Variable*>{created[1]});
    EXPECT_EQ(scalarset.elements.at(1).locations, std::vector<int32_t>{4});
    EXPECT_TRUE(scalarset.elements.at(0).locations.empty());
    EXPECT_TRUE(scalarset.data.empty());  // the elements are ints, not of the scalarset
}

TEST_F(Scalarsets, VariablesOfAScalarsetTypeAreRecordedForTheirScalarset)
{
    Variable* s = newVariable();
    Variable* t = newVariable();
    info().addVariable(typeOf("s"), s);
    info().addMetaVariable(typeOf("t"), t);
    // The index type of a is S again, so no third record is created and the count stays at two.
    info().enterArray(indexOf("a"));  // the same scalarset as s
    info().leaveArray();

    ASSERT_EQ(info().getScalarsets().size(), 2u);
    const ScalarsetRecord& first = info().getScalarsets()[0];
    const ScalarsetRecord& second = info().getScalarsets()[1];
    EXPECT_EQ(first.size, 3);
    EXPECT_EQ(second.size, 2);
    // A variable added through addVariable goes to data and one through addMetaVariable to
    // metadata.
    EXPECT_EQ(first.data, std::vector<Variable*>{s});
    EXPECT_EQ(second.metadata, std::vector<Variable*>{t});
    // Nothing was added under an index, so every element of S is empty.
    for (const ScalarsetElementInfo& element : first.elements) {
        EXPECT_TRUE(element.variables.empty() && element.clocks.empty() && element.locations.empty());
    }
}

TEST_F(Scalarsets, NestedLevelsOfOneScalarsetMergeIntoItsElements)
{
    info().enterArray(indexOf("c"));
    for (int32_t i = 0; i < 2; ++i) {
        info().pushIndex(i);
        info().enterArray(indexOf("c"));
        for (int32_t j = 0; j < 2; ++j) {
            info().pushIndex(j);
            // For example i = 0, j = 1 gives clock 1: element 0 of the outer level and element 1
            // of the inner.
            info().addClock(2 * i + j);
            info().popIndex();
        }
        info().leaveArray();
        info().popIndex();
    }
    info().leaveArray();
    ASSERT_EQ(info().getScalarsets().size(), 1u);
    const auto& elements = info().getScalarsets()[0].elements;
    // Element 0 indexes clocks 0, 1 (outer) and 0, 2 (inner).
    EXPECT_EQ(elements.at(0).clocks, (std::vector<int32_t>{0, 2, 0, 1}));
    // Element 1 gets 1 and 3 from the inner level, then 2 and 3 from the outer.
    EXPECT_EQ(elements.at(1).clocks, (std::vector<int32_t>{1, 3, 2, 3}));
}

TEST_F(Scalarsets, UnbalancedCallsAreBugs)
{
    // With no level entered, leaving a level or pushing or popping an index all raise Bug.
    EXPECT_THROW(info().leaveArray(), Bug);
    EXPECT_THROW(info().pushIndex(0), Bug);
    EXPECT_THROW(info().popIndex(), Bug);
}

}  // namespace
