// Processes, locations and edges of compiled models: process names and numbers over free
// parameters, the variables of processes and functions, select expansion, synchronisation
// value sets, invariants, rates, guards and process priorities.

#include "compiled_model_fixture.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock_expression.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/variable.h"

namespace {

using fixtures::CompiledModelFixture;
using VELK::expression_t;

// Helpers over the model that `compile` leaves in `system`; each reads the compiled result and
// turns it into plain values that `EXPECT_EQ` can compare and print.
class Processes : public CompiledModelFixture
{
protected:
    /// The names of the compiled processes in process order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Counted<Process>& p : system->getProcesses()) result.push_back(p->getName());
        return result;
    }

    /// The layout row of the variable of that name.
    std::string layoutOf(const std::string& name) const
    {
        const Variable* variable = system->findVariable(name);
        // A missing name comes back as readable text instead of a null dereference, so a failing
        // expectation shows which variable was absent rather than crashing the test.
        if (variable == nullptr) return "no variable " + name;
        std::ostringstream row;
        variable->printLayout(row);
        return row.str();
    }

    /// The update texts of the process's edges, in edge order.
    std::vector<std::string> updates(const std::string& name) const
    {
        std::vector<std::string> result;
        // Yields one entry per compiled edge, so an edge that `select` expands shows up once for
        // each value combination.
        for (const Counted<Edge>& edge : process(name)->getEdges()) result.push_back(edge->getUpdateText());
        return result;
    }
};

// ---- Names and numbers.

struct NamingCase
{
    std::string name;
    std::string text;
    // The expected process names, in process order.
    std::vector<std::string> processes;
};

std::ostream& operator<<(std::ostream& out, const NamingCase& naming) { return out << naming.name; }

class ProcessNames : public Processes, public ::testing::WithParamInterface<NamingCase>
{};

TEST_P(ProcessNames, FollowTheSystemLineAndTheFreeParameterValues)
{
    ASSERT_NO_FATAL_FAILURE(compile(GetParam().text));
    EXPECT_EQ(names(), GetParam().processes);
    // Process numbers must match positions in `getProcesses`, and the initial location of each
    // process must report that same number.
    for (int number = 0; number < system->processCount(); ++number) {
        const Process& p = *system->getProcesses()[static_cast<size_t>(number)];
        EXPECT_EQ(p.getNumber(), number);
        ASSERT_NE(p.getInitial(), nullptr);
        EXPECT_EQ(p.getInitial()->getProcessNumber(), number);
        EXPECT_EQ(p.getTemplateName(), "P");  // Q, where there is one, is an instance of P
    }
}

// Free parameters expand with the last parameter varying fastest: `P(0,0)`, `P(0,1)`, `P(1,0)`,
// `P(1,1)`. In the last case `P(5, j)` binds both of P's parameters, so only Q's `j` over [2,3]
// expands, giving `Q(2)` and `Q(3)`.
INSTANTIATE_TEST_SUITE_P(
    ProcessCompilation, ProcessNames,
    ::testing::Values(
        NamingCase{"NoFreeParameter", "process P() { state A; init A; }\nsystem P;", {"P"}},
        NamingCase{"OneFreeParameter",
                   "process P(const int[0,2] i) { state A; init A; }\nQ = P(1);\nsystem P, Q;",
                   {"P(0)", "P(1)", "P(2)", "Q"}},
        NamingCase{"TwoFreeParameters",
                   "process P(int[0,1] i, int[0,1] j) { state A; init A; }\nsystem P;",
                   {"P(0,0)", "P(0,1)", "P(1,0)", "P(1,1)"}},
        NamingCase{
            "FreeParameterOfAnInstance",
            "process P(const int k, const int[0,3] i) { state A; init A; }\nQ(const int[2,3] j) = P(5, j);\n"
            "system Q;",
            {"Q(2)", "Q(3)"}}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

TEST_F(Processes, EachExpansionHasItsOwnVariablesAndArguments)
{
    ASSERT_NO_FATAL_FAILURE(compile("process P(const int[0,1] i) { int[0,5] v = i + 1; state A; init A; }\n"
                                    "process R(int[0,9] limit) { state B; init B; }\nS = R(4);\n"
                                    "system P, S;"));
    // Each expansion evaluates the initialiser with its own `i`: `P(0).v` = 0 + 1 = 1 and `P(1).v`
    // = 1 + 1 = 2.
    EXPECT_EQ(system->findVariable("P(0).v")->getInitialValue(), 1);
    EXPECT_EQ(system->findVariable("P(1).v")->getInitialValue(), 2);
    using Arguments = std::vector<std::pair<std::string, std::string>>;
    // Arguments are pairs of parameter name and argument text, one pair per bound parameter.
    EXPECT_EQ(process("P(1)")->getArguments(), (Arguments{{"i", "1"}}));
    EXPECT_EQ(process("S")->getArguments(), (Arguments{{"limit", "4"}}));
    // The index prefix comes from the variable itself, so the expectation does not depend on
    // allocation order. The row still carries the bounds 0 and 9 and the bound argument 4.
    EXPECT_EQ(layoutOf("S.limit"),
              std::to_string(system->findVariable("S.limit")->getIndex()) + ":var:0:9:4:2:S.limit");
}

// Booleans of the state are packed in words of bits; those of functions are static variables.
TEST_F(Processes, StateBooleanArraysAreBitArraysAndFunctionOnesStatic)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("bool g[2] = {true, false};\nmeta bool m[2];\nconst bool k[2] = {true, true};\n"
                "void f() { bool s[2]; s[0] = true; }\n"
                "process P() { bool l[2]; state A; init A; trans A -> A { assign f(); }; }\n"
                "system P;"));
    // Turns a variable's index into text so that each expected row can be built without fixing
    // layout positions.
    const auto index = [this](const std::string& name) {
        return std::to_string(system->findVariable(name)->getIndex());
    };
    // `true` and `false` show up as the values 1 and 0 in the rows of `g`.
    EXPECT_EQ(layoutOf("g[0]"), index("g[0]") + ":var:0:1:1:0:g[0]");
    EXPECT_EQ(layoutOf("g[1]"), index("g[1]") + ":var:0:1:0:0:g[1]");
    // A `meta` array is laid out under the kind `meta`, not `var`.
    EXPECT_EQ(layoutOf("m[1]"), index("m[1]") + ":meta:0:1:0:0:m[1]");
    EXPECT_EQ(layoutOf("P.l[1]"), index("P.l[1]") + ":var:0:1:0:1:P.l[1]");
    // The function's local array gets shorter `static` rows with only its bounds, one row per
    // element.
    EXPECT_EQ(layoutOf("f.s[0]"), index("f.s[0]") + ":static:0:1:f.s[0]");
    EXPECT_EQ(layoutOf("f.s[1]"), index("f.s[1]") + ":static:0:1:f.s[1]");
    // The `meta` array `m` is not among the counted words.
    EXPECT_EQ(system->getIntegerCount(), 2);           // one word of g, one of P.l
    EXPECT_EQ(system->findVariable("k[1]"), nullptr);  // constants have no name
}

// ---- Edges.

TEST_F(Processes, SelectValuesExpandEdgesWithTheFirstSelectFastest)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("int[0,9] v, w;\nprocess P() { state A, B; init A;\n"
                "trans A -> B { select k : int[0,2], m : int[0,1]; assign v = k, w = m; },\n"
                "B -> A { assign v = 0; }; }\nsystem P;"));
    // The first select `k` varies fastest. Three values of `k` times two of `m` give six edges,
    // followed by the one edge from B to A.
    EXPECT_EQ(updates("P"),
              (std::vector<std::string>{"v := 0, w := 0", "v := 1, w := 0", "v := 2, w := 0",
                                        "v := 0, w := 1", "v := 1, w := 1", "v := 2, w := 1", "v := 0"}));
    const std::vector<Counted<Edge>>& edges = process("P")->getEdges();
    // Every expansion keeps the number of its declared edge, 0, and the next declared edge keeps
    // 1.
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(edges[k]->getNumber(), 0);
    EXPECT_EQ(edges[6]->getNumber(), 1);
    EXPECT_EQ(edges[6]->getSource()->getName(), "B");
    EXPECT_EQ(edges[6]->getTarget()->getName(), "A");
}

TEST_F(Processes, AnEmptySelectRangeLeavesNoEdge)
{
    ASSERT_NO_FATAL_FAILURE(compile("int v;\nprocess P() { state A; init A;\n"
                                    "trans A -> A { select k : int[3,2]; assign v = k; },\n"
                                    "A -> A { assign v = 1; }; }\nsystem P;"));
    // The range [3,2] is empty, so the first declared edge yields no copies at all.
    EXPECT_EQ(updates("P"), std::vector<std::string>{"v := 1"});
    // The remaining edge keeps its declared number 1 even though it is now first, so edge numbers
    // follow the declaration, not the position.
    EXPECT_EQ(process("P")->getEdges()[0]->getNumber(), 1);
}

struct SyncCase
{
    std::string name;
    std::string sync;  // of the edge, after "sync"; empty for none
    // Every value the synchronisation can take over the whole range of its index.
    std::set<int> values;
    std::string text;
    int32_t value;  // of the synchronisation program with i = 1
};

std::ostream& operator<<(std::ostream& out, const SyncCase& sync) { return out << sync.name; }

class Synchronisations : public Processes, public ::testing::WithParamInterface<SyncCase>
{};

TEST_P(Synchronisations, HoldEveryChannelValueTheyCanYield)
{
    // An empty field leaves out the `sync` clause, which the compiler shows as `tau`.
    const std::string sync = GetParam().sync.empty() ? "" : "sync " + GetParam().sync + ";";
    ASSERT_NO_FATAL_FAILURE(
        compile("chan c[3]; broadcast chan b;\nint[0,2] i = 1;\nprocess P() { state A; init A; "
                "trans A -> A { " +
                sync + " }; }\nsystem P;"));
    const Counted<Edge>& edge = process("P")->getEdges().at(0);
    EXPECT_EQ(edge->getSyncValues(), GetParam().values);
    EXPECT_EQ(edge->getSyncText(), GetParam().text);
    // The processes are finalised before the initial state is built, and that state gives `i` its
    // initialiser value 1.
    system->finalizeProcesses();
    const std::unique_ptr<ConcreteState> state(system->makeConcreteInitialState());
    // Runs the edge's synchronisation program on that initial state.
    EXPECT_EQ(edge->getSync()->evaluate(state.get()), GetParam().value);
}

// The expected values put channels in declaration order from 1: `c[0]`..`c[2]` are 1..3 and `b` is
// 4. Sending yields the number and receiving its negation. With `i` = 1, `c[i]!` yields 2 and
// `c[i]?` yields −2; `tau` yields 0.
INSTANTIATE_TEST_SUITE_P(ProcessCompilation, Synchronisations,
                         ::testing::Values(SyncCase{"None", "", {}, "tau", 0},
                                           SyncCase{
                                               "ReceiveOnAnyElement", "c[i]?", {-3, -2, -1}, "c[i]?", -2},
                                           SyncCase{"SendOnAnyElement", "c[i]!", {1, 2, 3}, "c[i]!", 2},
                                           SyncCase{"SendOnOneElement", "c[2]!", {3}, "c[2]!", 3},
                                           SyncCase{"ReceiveOnABroadcast", "b?", {-4}, "b?", -4}),
                         [](const ::testing::TestParamInfo<SyncCase>& info) { return info.param.name; });

TEST_F(Processes, AGuardOfDataOnlyHasTheClockGuardTrue)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("clock x; int[0,9] v = 3;\nprocess P() { state A; init A;\n"
                "trans A -> A { guard v > 2; }, A -> A { guard v > 1 && x < 4 && v < 9; }; }\n"
                "system P;"));
    const std::vector<Counted<Edge>>& edges = process("P")->getEdges();
    // A guard that reads only data gets a trivial clock guard that evaluates to 1 without a state,
    // while its text stays whole.
    EXPECT_TRUE(edges[0]->getClockGuard()->isTrivial());
    EXPECT_EQ(edges[0]->getClockGuard()->evaluate(nullptr), 1);
    EXPECT_EQ(edges[0]->getGuardText(), "v > 2");
    EXPECT_FALSE(edges[1]->getClockGuard()->isTrivial());
    // From `v > 1 && x < 4 && v < 9`, the clock guard must be a `ClockExpr` holding one term,
    // which is the single clock conjunct.
    const auto* clock = dynamic_cast<const ClockExpr*>(edges[1]->getClockGuard().get());
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getTerms().size(), 1u);
    EXPECT_TRUE(edges[1]->getDiscreteGuard()->isTrivial());
}

TEST(ClockGuards, AreTheClockConjunctsOfAGuard)
{
    const VELK::source_range_t none;
    // Builds a constant with the given type kind; the type kind alone tells `extractClockGuard`
    // whether a conjunct concerns clocks.
    const auto leaf = [&none](int value, int kind) {
        expression_t e = expression_t::createConstant(value, none);
        e.setType(VELK::type_t::makeLeaf(kind));
        return e;
    };
    const auto conjunction = [&none](const expression_t& a, const expression_t& b, int kind) {
        return expression_t::createBinary(VELK::ExprKind::AND, a, b, none, VELK::type_t::makeLeaf(kind));
    };
    const expression_t data = leaf(1, VELK::TypeKind::BOOL);
    const expression_t clock = leaf(2, VELK::TypeKind::INVARIANT);
    const expression_t guard = leaf(3, VELK::TypeKind::GUARD);
    // A pure data conjunct and the empty expression both leave an empty clock guard.
    EXPECT_TRUE(Compiler::extractClockGuard(data).empty());
    EXPECT_TRUE(Compiler::extractClockGuard(expression_t()).empty());
    // From data && clock, only the clock conjunct with value 2 remains.
    EXPECT_EQ(Compiler::extractClockGuard(conjunction(data, clock, VELK::TypeKind::INVARIANT)).getValue(), 2);
    // From (clock && data) && guard, the clock and guard conjuncts 2 and 3 are kept in order. They
    // are joined by a new AND of type GUARD that has no source position.
    const expression_t both = Compiler::extractClockGuard(
        conjunction(conjunction(clock, data, VELK::TypeKind::INVARIANT), guard, VELK::TypeKind::GUARD));
    ASSERT_EQ(both.getKind(), VELK::ExprKind::AND);
    EXPECT_EQ(both.getType().getKind(), VELK::TypeKind::GUARD);
    EXPECT_EQ(both[0].getValue(), 2);
    EXPECT_EQ(both[1].getValue(), 3);
    EXPECT_EQ(both.getPosition(), none);
}

// ---- Locations.

TEST_F(Processes, LocationsCarryTheirFlagsInvariantsAndRates)
{
    ASSERT_NO_FATAL_FAILURE(compile("clock x, y;\nprocess P() { state A, B { x <= 4 }, C { y' == 0 };\n"
                                    "urgent B; commit C; init A; }\nsystem P;"));
    // Locations come in declaration order A, B, C.
    const std::vector<Location*>& locations = process("P")->getLocations();
    ASSERT_EQ(locations.size(), 3u);
    // Without invariant: true, and no text.
    EXPECT_EQ(locations[0]->getInvariantText(), "");
    EXPECT_EQ(locations[0]->getInvariant()->evaluate(nullptr), 1);
    EXPECT_FALSE(locations[0]->isUrgent() || locations[0]->isCommitted());
    EXPECT_EQ(locations[1]->getInvariantText(), "x <= 4");
    EXPECT_FALSE(locations[1]->getInvariant()->isTrivial());
    EXPECT_TRUE(locations[1]->isUrgent());
    // Only a rate: the invariant is true, the rate pair (y's variable, 0).
    EXPECT_TRUE(locations[2]->isCommitted());
    // `C` has only a rate, so its invariant stays true. Its one rate pair evaluates to y's
    // variable index and the rate 0.
    EXPECT_EQ(locations[2]->getInvariant()->evaluate(nullptr), 1);
    ASSERT_EQ(locations[2]->getRates().size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(locations[2]->getRates()[0].first->evaluate(nullptr)),
              system->findVariable("y")->getIndex());
    EXPECT_EQ(locations[2]->getRates()[0].second->evaluate(nullptr), 0);
    // Local numbers count 0..2 in declaration order, and since no cost rate is declared, each cost
    // rate evaluates to 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(locations[static_cast<size_t>(k)]->getLocalNumber(), k);
        EXPECT_EQ(locations[static_cast<size_t>(k)]->getCostRate()->evaluate(nullptr), 0);
    }
}

// ---- Process priorities.

TEST_F(Processes, PrioritiesFollowTheSystemLineAndCoverEveryExpansion)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("process P() { state A; init A; }\nprocess Q(const int[0,1] i) { state B; init B; }\n"
                "process R() { state C; init C; }\nsystem P < Q < R;"));
    // Levels follow positions on the system line, P < Q < R giving 0, 1, 2. Both expansions of Q
    // share Q's level 1.
    EXPECT_EQ(process("P")->getPriority(), 0);
    EXPECT_EQ(process("Q(0)")->getPriority(), 1);
    EXPECT_EQ(process("Q(1)")->getPriority(), 1);
    EXPECT_EQ(process("R")->getPriority(), 2);
    EXPECT_TRUE(system->getHasPriorities());
}

}  // namespace
