// The compile driver over whole models: the faults of a model reported as CompileErrors at
// their source ranges, the location count of the table's reservation, the location variables,
// the release of the compiled system, and locals of nested blocks in query blocks.

#include "compiled_model_fixture.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "compiler/program.h"
#include "compiler/symbol.h"
#include "lang/core/statement.h"
#include "runtime/concrete_state.h"
#include "runtime/location.h"

namespace {

using fixtures::CompiledModelFixture;
using VELK::expression_t;

// A minimal complete process and system declaration, appended after global declarations so that
// each case's model is otherwise whole and the expected fault is the only one.
const std::string oneProcess = "process P() { state A; init A; }\nsystem P;";

// ---- Faults of the model.

struct FaultCase
{
    // The test's name through the generator passed to the instantiation, and the only text printed
    // for the case, so it must be a unique, valid test name.
    std::string name;
    std::string text;     // the whole model
    std::string message;  // of the CompileError
    std::string source;   // the model text at its range; empty for (0, -1)
};

// Printing only the name keeps failure output readable; without this, gtest would print the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const FaultCase& fault) { return out << fault.name; }

class ModelFaults : public CompiledModelFixture, public ::testing::WithParamInterface<FaultCase>
{};

TEST_P(ModelFaults, AreCompileErrorsAtTheirSource)
{
    // The refusal's range is turned back into model text by sourceAt, so each case states the
    // offending source as written rather than as offsets.
    const Refusal refused = refusal(GetParam().text);
    EXPECT_EQ(refused.message, GetParam().message);
    EXPECT_EQ(sourceAt(GetParam().text, refused.range), GetParam().source);
}

// typedef int[0,1] t0; typedef struct { t0 a; t0 b; } t1; ... t40: 2^40 integers in a t40.
std::string nestedRecords()
{
    // t0 holds 2 integers and each level holds two of the level below, so tk holds 2^k: t1 holds
    // 2, t2 holds 4, and t24 holds 16777216, exactly the limit. t40 is far past it.
    std::string text = "typedef int[0,1] t0;\n";
    for (int k = 1; k <= 40; ++k) {
        const std::string below = "t" + std::to_string(k - 1);
        // Each level names only the level below, so the whole chain is built before any
        // declaration uses t40.
        text += "typedef struct { " + below + " a; " + below + " b; } t" + std::to_string(k) + ";\n";
    }
    return text;
}

// Worked counts: TooManyLocations has 301 × 301 = 90601 instances of P, one location each. The two
// selects give 256 × 257 = 65792 edges, and the nested quantifiers give 300 × 300 = 90000
// instances. In ExpansionsAddUpOverTheModel each body of 17 nodes, copied 65536 times, gives
// 1114112 parts, which is within 2097152. The second guard brings the total to 2228224, which is
// why the refusal points at j's quantifier. SelectBeyondTheModelBudget's 2228224 is 65536 × 34.
INSTANTIATE_TEST_SUITE_P(
    CompileDriver, ModelFaults,
    ::testing::Values(
        // The bounds are checked before the initial value.
        FaultCase{"EmptyRangeBeforeInitialValue", "int[5,0] v = 9;\n" + oneProcess,
                  "Upper bound must be larger than lower bound", "int[5,0]"},
        FaultCase{"InitialValueOutOfRange", "int[0,5] v = 6;\n" + oneProcess, "Initial value out of range",
                  "int[0,5]"},
        FaultCase{"LocalInitialValueOutOfRange",
                  "process P() { int[0,3] w = 4; state A; init A; }\nsystem P;", "Initial value out of range",
                  "int[0,3]"},
        FaultCase{"ArgumentOutOfRange", "process P(int[0,3] k) { state A; init A; }\nQ = P(5);\nsystem Q;",
                  "Initial value out of range", "int[0,3]"},
        FaultCase{"DivisionByZeroInArraySize", "const int Z = 0;\nint a[4 / Z];\n" + oneProcess,
                  "Division by zero", "4 / Z"},
        FaultCase{"DivisionByZeroInRangeBound", "int[0, 1 + 4 / 0] v;\n" + oneProcess, "Division by zero",
                  "4 / 0"},
        FaultCase{"DivisionByZeroInLocalArraySize",
                  "const int Z = 0;\nprocess P() { int a[2 / Z]; state A; init A; }\nsystem P;",
                  "Division by zero", "2 / Z"},
        FaultCase{"DivisionByZeroInFreeParameterRange",
                  "process P(int[0, 3 / 0] k) { state A; init A; }\nsystem P;", "Division by zero", "3 / 0"},
        // The analyser has no range for a quantifier: an internal error the model provoked.
        FaultCase{"UndefinedRangeInAnInvariant",
                  "clock x; bool b[2];\nprocess P() { state A { x <= 1 + (exists (i : int[0,1]) b[i]) }; "
                  "init A; }\nsystem P;",
                  "getRange: exists (i:(const (range (int) \"0\" \"1\"))) b[i]",
                  "x <= 1 + (exists (i : int[0,1]) b[i])"},
        FaultCase{"UndefinedRangeInAGuard",
                  "clock x; bool b[2];\nprocess P() { state A; init A; trans A -> A { guard x < 2 + (forall "
                  "(i : int[0,1]) b[i]); }; }\nsystem P;",
                  "getRange: forall (i:(const (range (int) \"0\" \"1\"))) b[i]",
                  "x < 2 + (forall (i : int[0,1]) b[i])"},
        FaultCase{"TooManyLocations", "process P(int[0,300] i, int[0,300] j) { state A; init A; }\nsystem P;",
                  "Cannot handle systems with more than 65535 locations", ""},
        // 2^32 instances wrap to 0 in 32 bits.
        FaultCase{"LocationCountBeyond32Bits",
                  "process P(int[0,65535] i, int[0,65535] j) { state A; init A; }\nsystem P;",
                  "Cannot handle systems with more than 65535 locations", ""},
        FaultCase{"ArrayTooLarge", "int a[100000][100000];\n" + oneProcess,
                  "The declaration of a is too large: more than 16777216 variables", "[100000]"},
        FaultCase{"NestedRecordsTooLarge", nestedRecords() + "t40 big;\n" + oneProcess,
                  "The declaration of big is too large: more than 16777216 variables", "t40"},
        FaultCase{"NestedRecordsTooLargeInAFunction", nestedRecords() + "void f(t40 r) { }\n" + oneProcess,
                  "The declaration of r is too large: more than 16777216 variables", "t40"},
        FaultCase{"EndlessLoopInAnInitialiser",
                  "int f() { int i = 0; while (i >= 0) { i = 1 - i; } return i; }\nconst int c = f();\n" +
                      oneProcess,
                  "Loop does not end: more than 500000000 steps in one evaluation", "i >= 0"},
        FaultCase{"DivisionOfTheSmallestIntLiteral", "const int m = -2147483648;\nint v = m / -1;\n" + oneProcess,
                  "Integer overflow: -2147483648 divided by -1", "m / -1"},
        FaultCase{"OverflowingDivisionInAnInitialiser",
                  "const int m = -2147483647 - 1;\nint v = m / -1;\n" + oneProcess,
                  "Integer overflow: -2147483648 divided by -1", "m / -1"},
        // Expansions that grow with a declared range: one past the limit each.
        FaultCase{
            "DifferenceConstraintsBeyondTheLimit",
            "clock x, y; int[0,65536] n;\nprocess P() { state A; init A; trans A -> A { guard x - y <= n; "
            "}; }\nsystem P;",
            "The clock difference expands to 65537 difference constraints, more than the 65536 supported",
            "x - y <= n"},
        FaultCase{"SelectBeyondTheLimit",
                  "process P() { state A; init A; trans A -> A { select i : int[0,65536]; }; }\nsystem P;",
                  "The select expands to 65537 edges, more than the 65536 supported", "int[0,65536]"},
        FaultCase{"SelectsWhoseProductIsBeyondTheLimit",
                  "process P() { state A; init A; trans A -> A { select i : int[0,255], j : int[0,256]; }; "
                  "}\nsystem P;",
                  "The select expands to 65792 edges, more than the 65536 supported", "int[0,256]"},
        FaultCase{
            "DataQuantifierBeyondTheLimit",
            "int v;\nprocess P() { state A; init A; trans A -> A { guard forall (i : int[0,65536]) v != i; "
            "}; }\nsystem P;",
            "The quantifier expands to 65537 instances, more than the 65536 supported",
            "forall (i : int[0,65536]) v != i"},
        FaultCase{"NestedQuantifiersBeyondTheLimit",
                  "int v;\nprocess P() { state A; init A; trans A -> A { guard forall (i : int[0,299]) "
                  "forall (j : int[0,299]) v != i + j; }; }\nsystem P;",
                  "The quantifier expands to 90000 instances, more than the 65536 supported",
                  "forall (j : int[0,299]) v != i + j"},
        FaultCase{"QuantifierInASelectedEdgeBeyondTheLimit",
                  "int v;\nprocess P() { state A; init A; trans A -> A { select k : int[0,299]; guard forall "
                  "(i : int[0,299]) v != i + k; }; }\nsystem P;",
                  "The quantifier expands to 90000 instances, more than the 65536 supported",
                  "forall (i : int[0,299]) v != i + k"},
        FaultCase{
            "ClockQuantifierBeyondTheLimit",
            "clock x;\nprocess P() { state A; init A; trans A -> A { guard forall (i : int[0,65536]) x >= i; "
            "}; }\nsystem P;",
            "The quantifier expands to 65537 instances, more than the 65536 supported",
            "forall (i : int[0,65536]) x >= i"},
        // Expansions within the limit of one construct that the model's budget refuses: 65,536
        // copies of a body of 33 nodes, the edges of a select counting their labels.
        FaultCase{"QuantifierBeyondTheModelBudget",
                  "int v;\nprocess P() { state A; init A; trans A -> A { guard forall (i : int[0,65535]) v != i + i + i + i + i + i + i + i + i + i + i + i + i + i + i + i; "
                  "}; }\nsystem P;",
                  "The quantifier brings the model's expansions to 2162688 parts, more than the 2097152 supported",
                  "forall (i : int[0,65535]) v != i + i + i + i + i + i + i + i + i + i + i + i + i + i + i + i"},
        FaultCase{"ClockQuantifierBeyondTheModelBudget",
                  "clock x;\nprocess P() { state A; init A; trans A -> A { guard forall (i : int[0,65535]) x >= i + i + i + i + i + i + i + i + i + i + i + i + i + i + i + i; "
                  "}; }\nsystem P;",
                  "The quantifier brings the model's expansions to 2162688 parts, more than the 2097152 supported",
                  "forall (i : int[0,65535]) x >= i + i + i + i + i + i + i + i + i + i + i + i + i + i + i + i"},
        FaultCase{"SelectBeyondTheModelBudget",
                  "int v;\nprocess P() { state A; init A; trans A -> A { select k : int[0,65535]; guard v != k + k + k + k + k + k + k + k + k + k + k + k; "
                  "}; }\nsystem P;",
                  "The select brings the model's expansions to 2228224 parts, more than the 2097152 supported",
                  "int[0,65535]"},
        FaultCase{"ExpansionsAddUpOverTheModel",
                  "int v;\nprocess P() { state A; init A; trans A -> A { guard forall (i : int[0,65535]) v != i + i + i + i + i + i + i + i; }, "
                  "A -> A { guard forall (j : int[0,65535]) v != j + j + j + j + j + j + j + j; }; }\nsystem P;",
                  "The quantifier brings the model's expansions to 2228224 parts, more than the 2097152 supported",
                  "forall (j : int[0,65535]) v != j + j + j + j + j + j + j + j"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The fault is in w, which is declared after v. The program and the system built so far stay
// reachable through the compiler after the refusal.
TEST_F(CompiledModelFixture, AFailedCompilationLeavesWhatWasBuilt)
{
    const Refusal refused = refusal("int v; int[0,5] w = 6;\n" + oneProcess);
    EXPECT_EQ(refused.message, "Initial value out of range");
    // ASSERT, not EXPECT, because the next line dereferences the program.
    ASSERT_TRUE(compiler->getProgram());
    EXPECT_NE(compiler->getProgram()->getSystem()->findVariable("v"), nullptr);
}

// ---- The location table's reservation.

struct LocationCountCase
{
    std::string name;
    std::string text;
    // Expected as both the capacity and the size of the location table.
    size_t locations;
};

std::ostream& operator<<(std::ostream& out, const LocationCountCase& count) { return out << count.name; }

// A fresh fixture is made for each LocationCountCase, so every model compiles on its own.
class LocationCount : public CompiledModelFixture, public ::testing::WithParamInterface<LocationCountCase>
{};

TEST_P(LocationCount, ReservesExactlyTheLocationInstances)
{
    ASSERT_NO_FATAL_FAILURE(compile(GetParam().text));
    // Capacity equal to size shows that the reservation was exact, with no room reserved beyond
    // the instances actually made.
    EXPECT_EQ(system->getLocationTable().capacity(), GetParam().locations);
    EXPECT_EQ(system->getLocationTable().size(), GetParam().locations);
}

// Worked counts: TwoFreeParameters has 2 × 3 = 6 instances of four states each, so 24. int[1,0]
// gives P no instances, so only Q's single location remains. ExactlyTheLimit has 13107 instances ×
// 5 states = 65535, the largest count accepted.
INSTANTIATE_TEST_SUITE_P(
    CompileDriver, LocationCount,
    ::testing::Values(
        LocationCountCase{
            "PlainProcesses",
            "process P() { state A, B; init A; }\nprocess Q() { state C; init C; }\nsystem P, Q;", 3},
        LocationCountCase{"TwoFreeParameters",
                          "process P(int[0,1] i, int[0,2] j) { state A, B, C, D; init A; }\nsystem P;", 24},
        LocationCountCase{"EmptyParameterRangeCountsNothing",
                          "process P(int[1,0] i) { state A, B; init A; }\nprocess Q() { state C; init C; }\n"
                          "system P, Q;",
                          1},
        LocationCountCase{"ExactlyTheLimit",
                          "process P(int[0,13106] i) { state A, B, C, D, E; init A; }\nsystem P;", 65535}),
    [](const ::testing::TestParamInfo<LocationCountCase>& info) { return info.param.name; });

// ---- Location variables.

class LocationVariables : public CompiledModelFixture
{
protected:
    /// The value of the state formula on state.
    int32_t formula(const std::string& text, PublicState* state)
    {
        const expression_t parsed = VELK::parseExpression(text.c_str(), &model, true);
        // EXPECT rather than ASSERT because the helper returns a value. On a parse failure, the
        // model's errors appear in the message.
        EXPECT_FALSE(parsed.empty()) << fixtures::errorsOf(model);
        // The parsed formula is compiled by the same compiler as the model and evaluated on the
        // given state. The tests below read a location name as 1 when the process is in that
        // location and 0 otherwise.
        return compiler->makeExpression(parsed, nullptr)->evaluate(state);
    }
};

// The invariant's call makes a result temporary before the location variable exists.
TEST_F(LocationVariables, AreTheLocationsOwnVariablesAfterAnInvariantWithACall)
{
    // L's invariant calls f, which is the case named in the comment above the test.
    ASSERT_NO_FATAL_FAILURE(compile("clock x;\nint f() { return 3; }\n"
                                    "process P() { state L { x <= f() }, M; init L; trans L -> M {}; }\n"
                                    "system P;"));
    // Processes are finalized before a concrete state is made, the same order used by every test
    // here that runs the system.
    system->finalizeProcesses();
    const std::unique_ptr<ConcreteState> state(system->makeConcreteInitialState());
    EXPECT_EQ(formula("P.L", state.get()), 1);
    EXPECT_EQ(formula("P.M", state.get()), 0);
    // Moves process 0, P's only instance, to its second location, M, so both location variables
    // should flip.
    state->setLocation(0, process("P")->getLocations()[1]);
    EXPECT_EQ(formula("P.L", state.get()), 0);
    EXPECT_EQ(formula("P.M", state.get()), 1);

    // Each location's own name must resolve to a LocationVariable that points back to that very
    // location, not to a temporary made earlier for the call.
    for (const Location* location : process("P")->getLocations()) {
        const auto* variable =
            dynamic_cast<const LocationVariable*>(system->findVariable(location->getName()));
        ASSERT_NE(variable, nullptr) << location->getName();
        EXPECT_EQ(variable->getLocation(), location);
    }
}

// ---- Release.

// The system holds expressions that hold the program, and the program held the system.
TEST_F(CompiledModelFixture, ReleasingTheCompilerLeavesTheSystemToItsLastHolder)
{
    ASSERT_NO_FATAL_FAILURE(compile("clock x; int v;\nprocess P() { state A { x <= 3 }; init A; "
                                    "trans A -> A { guard v < 2; assign v = v + 1; }; }\nsystem P;"));
    // An extra reference to the program, taken before the compiler goes, so its count can still be
    // read afterwards.
    Counted<Program> program = compiler->getProgram();
    compiler.reset();
    // Once the compiler is released, the fixture's pointer is the only holder of the system. The
    // program no longer keeps the system alive.
    EXPECT_EQ(system->getReferenceCount(), 1);
    // More than 1: this local plus the references held by the system's compiled expressions.
    EXPECT_GT(program->getReferenceCount(), 1);
    system.reset();
    // With the system released, its expressions let go of the program, and only the local remains.
    EXPECT_EQ(program->getReferenceCount(), 1);
}

TEST_F(CompiledModelFixture, TheSystemMayOutliveItsCompilerAndStillRun)
{
    ASSERT_NO_FATAL_FAILURE(compile("int[0,9] v = 4;\nprocess P() { state A; init A; "
                                    "trans A -> A { guard v < 5; assign v = v + 1; }; }\nsystem P;"));
    // The compiler is released before the system is finalized or run, so everything below works
    // without it.
    compiler.reset();
    system->finalizeProcesses();
    const std::unique_ptr<ConcreteState> state(system->makeConcreteInitialState());
    const Counted<Edge>& edge = process("P")->getEdges().at(0);
    // v starts at 4, so the guard v < 5 holds.
    EXPECT_TRUE(edge->evaluateDiscreteGuard(state.get()));
    // The update raises v from 4 to 5, after which the same guard fails.
    edge->getUpdate()->evaluate(state.get());
    EXPECT_EQ(system->findVariable("v")->getValue(state.get()), 5);
    EXPECT_FALSE(edge->evaluateDiscreteGuard(state.get()));
}

// The literal 2147483648 saturates at the largest int; negated it is the smallest int as written,
// both as a range bound and as a value (it read -2147483647).
TEST_F(CompiledModelFixture, NegatedLiteralIsTheSmallestIntAsWritten)
{
    // v reaches the smallest int by subtraction, c and w through the bare negated literal, and u
    // through a parenthesised one.
    ASSERT_NO_FATAL_FAILURE(compile("int[-2147483648, 0] v = -2147483647 - 1;\nconst int c = -2147483648;\n"
                                    "int[c, 0] w = c;\nint[c, 0] u = -(2147483648);\n" + oneProcess));
    system->finalizeProcesses();
    const std::unique_ptr<ConcreteState> state(system->makeConcreteInitialState());
    // Reading v and w checks both the range bound int[c, 0] and the initial value.
    EXPECT_EQ(system->findVariable("v")->getValue(state.get()), INT32_MIN);
    EXPECT_EQ(system->findVariable("w")->getValue(state.get()), INT32_MIN);
    // Only the literal itself, not a parenthesised one, is read as the smallest int.
    EXPECT_EQ(system->findVariable("u")->getValue(state.get()), -INT32_MAX);
}

// ---- Query blocks.

// { int[0,9] k = 7; total = k; } inside a query block: k is a static variable of the block.
TEST_F(CompiledModelFixture, LocalsOfBlocksNestedInQueryBlocksAreLaidOut)
{
    // The model needs a global n only to lend its type, int[0,9], to the hand-built locals.
    ASSERT_NO_FATAL_FAILURE(compile("int[0,9] n;\n" + oneProcess));
    VELK::symbol_t n;
    // Resolving n from the global frame gives the symbol whose type the locals reuse.
    model.getGlobals().frame.resolve("n", n);
    const VELK::type_t type = n.getType();
    const VELK::source_range_t none;

    // The outer block's frame is a child of the global frame, so names inside it can still resolve
    // n.
    VELK::BlockStatement block(VELK::frame_t::createFrame(model.getGlobals().frame));
    // total has no initial value. Its record is filled with the symbol only after addSymbol
    // returns one.
    VELK::variable_t totalRecord{VELK::symbol_t(), expression_t()};
    const VELK::symbol_t total = block.frame.addSymbol("total", type, &totalRecord);
    totalRecord.uid = total;
    auto* inner = new VELK::BlockStatement(VELK::frame_t::createFrame(block.frame));
    // k's initial value is the constant 7, which is the only way total can become 7 below.
    VELK::variable_t kRecord{VELK::symbol_t(), expression_t::createConstant(7, none)};
    const VELK::symbol_t k = inner->frame.addSymbol("k", type, &kRecord);
    kRecord.uid = k;
    // The inner block's single statement is total = k, crossing from the inner frame to the outer
    // one.
    inner->pushStatement(new VELK::ExprStatement(
        expression_t::createBinary(VELK::ExprKind::ASSIGN, expression_t::createIdentifier(total, none),
                                   expression_t::createIdentifier(k, none), none, type)));
    block.pushStatement(inner);

    // The count before compiling, so the two new static variables can be located by index.
    const size_t variables = system->getVariables().size();
    const int32_t entry = compiler->compileDeclarations(&block);
    // Exactly two new variables, total and k, show that the nested block's local was laid out
    // along with the outer one.
    ASSERT_EQ(system->getVariables().size(), variables + 2);
    // total is the first new variable, at the old count.
    Variable* totalVariable = system->getVariable(variables);
    // Read with no state, since the test treats the block's locals as static variables. It holds 0
    // before the block runs.
    EXPECT_EQ(totalVariable->getValue(nullptr), 0);
    // Running from the entry returned by compileDeclarations executes the nested assignment,
    // giving total k's value of 7.
    compiler->getProgram()->run(nullptr, entry);
    EXPECT_EQ(totalVariable->getValue(nullptr), 7);
}

}  // namespace
