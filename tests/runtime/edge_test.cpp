// Edges: their parts, guards on states, variable sets and the protocol reference.
#include <sstream>

#include <gtest/gtest.h>

#include "runtime/edge.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/trivial_expressions.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;
using fixtures::constant;
using fixtures::StubExpression;

TEST(Edges, NewEdgeIsEmpty)
{
    // A default Edge has no source, no sync, no update, empty texts and empty variable sets.
    Edge edge;
    EXPECT_EQ(edge.getSource(), nullptr);
    EXPECT_FALSE(edge.getSync());
    EXPECT_FALSE(edge.getUpdate());
    EXPECT_TRUE(edge.getSyncValues().empty());
    EXPECT_TRUE(edge.getGuardText().empty());
    EXPECT_TRUE(edge.changedVariables().empty());
    EXPECT_TRUE(edge.collectReadVariables().empty());
}

TEST(Edges, WithoutSynchronisationIsTauWithValueZero)
{
    Edge edge;
    // A tau synchronisation evaluates to 0 and carries no sync values.
    edge.setSync(constant(0), {}, "tau");
    fixtures::PointState state;
    EXPECT_EQ(edge.getSyncText(), "tau");
    EXPECT_TRUE(edge.getSyncValues().empty());
    EXPECT_EQ(edge.getSync()->evaluate(&state), 0);
}

TEST(Edges, PrintRefCountsEdgesFromOne)
{
    Counted<Process> process = new Process(0, "P");
    // printRef writes the process number and then the edge number plus one, each followed by a
    // space. Process 2, edge 0 gives "2 1 ".
    process->setNumber(2);
    Edge edge;
    edge.setProcess(process.get());
    edge.setNumber(0);
    std::ostringstream out;
    edge.printRef(out);
    EXPECT_EQ(out.str(), "2 1 ");
}

TEST(Edges, ClockGuardTestsAValuationAndRestrictsAZone)
{
    Edge edge;
    // The clock guard encodes x > 5 as x_0 - x_1 < -5. It holds at 6 and fails at exactly 5.
    edge.setGuard(constant(1), clockExpr(0, 1, -5, true), "x > 5");
    fixtures::PointState point({0, 6});
    EXPECT_TRUE(edge.evaluateClockGuard(&point));
    point.clocks[1] = 5;
    EXPECT_FALSE(edge.evaluateClockGuard(&point));

    // On a symbolic state the clock guard restricts the zone. Against x <= 4 the zone becomes
    // empty, while the discrete guard is evaluated on its own and still holds.
    SymbolicState state(0, 2, 0, 0);
    state.zone = fixtures::zoneOf(2, {{1, 0, dbm::rawWeak(4)}});
    EXPECT_FALSE(edge.evaluateClockGuard(&state));
    EXPECT_TRUE(state.zone.isEmpty());
    EXPECT_TRUE(edge.evaluateDiscreteGuard(&state));
    edge.setGuard(constant(0), clockExpr(0, 1, -5, true), "false");
    EXPECT_FALSE(edge.evaluateDiscreteGuard(&state));
}

TEST(Edges, ReadAndChangedVariables)
{
    Edge edge;
    edge.setGuard(new StubExpression(1, {1}), clockExpr(1, 0, 3, false), "a > 0");
    edge.setSync(new StubExpression(0, {4}), {}, "tau");
    edge.setUpdate(new StubExpression(0, {2}, {3}), "c := b");
    // The read set gathers guard 1, update 2 and sync 4. The update's written variable 3 appears
    // only among the changed variables.
    EXPECT_EQ(edge.collectReadVariables(), (std::set<int>{1, 2, 4}));
    EXPECT_EQ(edge.changedVariables(), std::set<int>{3});
    // Setters replace what was there.
    edge.setUpdate(new StubExpression(0, {}, {5}), "d := 0");
    EXPECT_EQ(edge.changedVariables(), std::set<int>{5});
    EXPECT_EQ(edge.getUpdateText(), "d := 0");
    // The new sync values replace the old empty set.
    edge.setSync(constant(-1), {-1}, "c?");
    EXPECT_EQ(edge.getSyncValues(), std::set<int>{-1});
}
