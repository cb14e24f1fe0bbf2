// Tests of the "deadlock" predicate: the enabling zones of DeadlockHelper and the zones that
// DeadlockExpr and NotDeadlockExpr leave, checked against the deadlocked points of small models.
#include "verifier/deadlock_expression.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "compiler/compiled_model_fixture.h"
#include "dbm/constraints.h"
#include "pipeline/delay_filter.h"
#include "pipeline/lazy_copy_filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/transition_filter.h"
#include "runtime/exceptions.h"
#include "runtime/expression_visitor.h"
#include "runtime/symbolic_state.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

namespace {

/// A configuration with the successor-generation components the predicate builds on.
FilterConfiguration successorConfiguration()
{
    FilterConfiguration configuration;
    configuration.set(transitionFilterName, makeTransitionFilter);
    configuration.set(successorFilterName, makeSuccessorFilter);
    configuration.set(copyFilterName, makeLazyCopyFilter);
    configuration.set(delayFilterName, makeDelayFilter);
    return configuration;
}

/// x (clock 1) takes value in some zone of zone.
bool holdsX(const dbm::fed_t& zone, double value)
{
    const double valuation[] = {0.0, value};
    return zone.containsReal(valuation, 2);
}

/// The points of x sampled in every case: the bounds used by the models and points between.
const std::vector<double> samples = {0, 1, 2.5, 3, 4, 4.5, 5, 6, 9.5, 10};

class DeadlockFixture : public fixtures::CompiledModelFixture
{
protected:
    /// The interned transitions of the model go with it.
    void TearDown() override
    {
        EdgeTupleTable::clear();
        CompiledModelFixture::TearDown();
    }

    void load(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(compile(text));
        system->finalizeProcesses();
    }

    /// The initial state with x in [low, high] (clock 1).
    SymbolicState* stateWithX(int low, int high)
    {
        SymbolicState* s = system->makeInitialState();
        s->zone.up();
        s->zone.constrain(0, 1, dbm::rawWeak(-low));
        s->zone.constrain(1, 0, dbm::rawWeak(high));
        return s;
    }

    FilterConfiguration configuration = successorConfiguration();
};

/// One model with a start zone, and the points of that zone from which no transition is
/// possible.
struct DeadlockCase
{
    const char* name;
    const char* model;
    int low;
    int high;
    std::vector<double> deadlocked;
};

std::string caseName(const ::testing::TestParamInfo<DeadlockCase>& info) { return info.param.name; }
void PrintTo(const DeadlockCase& c, std::ostream* out) { *out << c.name; }

const DeadlockCase deadlockCases[] = {
    {"NoTransition", "clock x; process P() { state A; init A; }\nsystem P;", 0, 10, samples},
    {"UnguardedEdge", "clock x; process P() { state A, B; init A; trans A -> B { }; }\nsystem P;", 0, 10, {}},
    {"LowerGuardWithDelay",
     "clock x; process P() { state A, B; init A; trans A -> B { guard x >= 5; }; }\nsystem P;",
     0,
     10,
     {}},
    {"LowerGuardUrgent",
     "clock x; process P() { state A, B; urgent A; init A; trans A -> B { guard x >= 5; }; }\nsystem P;",
     0,
     10,
     {0, 1, 2.5, 3, 4, 4.5}},
    {"LowerGuardCommitted",
     "clock x; process P() { state A, B; commit A; init A; trans A -> B { guard x >= 5; }; }\nsystem P;",
     0,
     10,
     {0, 1, 2.5, 3, 4, 4.5}},
    {"UpperGuardWithDelay",
     "clock x; process P() { state A, B; init A; trans A -> B { guard x <= 4; }; }\nsystem P;",
     0,
     10,
     {4.5, 5, 6, 9.5, 10}},
    {"TargetInvariantViolated",
     "clock x; process P() { state A, B { x <= 2 }; init A; trans A -> B { guard x >= 5; }; }\nsystem P;", 0,
     10, samples},
    {"TargetInvariantAfterReset",
     "clock x; process P() { state A, B { x <= 2 }; init A; trans A -> B { guard x >= 5; assign x = 0; }; }\n"
     "system P;",
     0,
     10,
     {}},
    {"SecondEdgeCoversTheRest",
     "clock x; process P() { state A, B; urgent A; init A; trans A -> B { guard x >= 5; }, A -> B { guard x "
     "<= 3; "
     "}; }\nsystem P;",
     0,
     10,
     {4, 4.5}},
};

class DeadlockPredicateTest : public DeadlockFixture, public ::testing::WithParamInterface<DeadlockCase>
{};

// Both predicates split the start zone: DeadlockExpr keeps exactly the deadlocked points,
// NotDeadlockExpr exactly the others, and each answers whether it kept any.
TEST_P(DeadlockPredicateTest, SplitsTheZoneAtTheDeadlockedPoints)
{
    const DeadlockCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(c.model));
    Counted<Expression> deadlock(new DeadlockExpr(&configuration, system.get()));
    Counted<Expression> notDeadlock = deadlock->negate();

    SymbolicState* dead = stateWithX(c.low, c.high);
    SymbolicState* live = stateWithX(c.low, c.high);
    const dbm::fed_t start = dead->zone;
    EXPECT_EQ(deadlock->evaluate(dead), c.deadlocked.empty() ? 0 : 1);
    EXPECT_EQ(notDeadlock->evaluate(live), c.deadlocked.size() == samples.size() ? 0 : 1);

    for (double x : samples) {
        const bool expected = std::find(c.deadlocked.begin(), c.deadlocked.end(), x) != c.deadlocked.end();
        EXPECT_EQ(holdsX(dead->zone, x), expected) << "deadlock at x = " << x;
        EXPECT_EQ(holdsX(live->zone, x), !expected) << "not deadlock at x = " << x;
    }
    // The complement stays within the state's own zone (cost functions read it).
    EXPECT_TRUE(live->zone.isSubsetEq(start));
    if (c.deadlocked.size() == samples.size()) {
        EXPECT_TRUE(dead->zone.isSubsetEq(start) && start.isSubsetEq(dead->zone));
    }
    dead->release();
    live->release();
}

INSTANTIATE_TEST_SUITE_P(Models, DeadlockPredicateTest, ::testing::ValuesIn(deadlockCases), caseName);

using DeadlockExprTest = DeadlockFixture;

// With x in [3, 10] and an edge x >= 5 that resets x, the enabling zone reaches down to x = 0;
// what NotDeadlockExpr leaves must still be the state's zone, with its lower bound 3.
TEST_F(DeadlockExprTest, NotDeadlockKeepsTheLowerBoundOfTheState)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A, B; init A; trans A -> B { guard x >= 5; "
                                 "assign x = 0; }; }\nsystem P;"));
    Counted<Expression> notDeadlock(new NotDeadlockExpr(&configuration, system.get()));
    SymbolicState* s = stateWithX(3, 10);
    const dbm::fed_t start = s->zone;
    EXPECT_EQ(notDeadlock->evaluate(s), 1);
    EXPECT_FALSE(holdsX(s->zone, 1));
    EXPECT_TRUE(s->zone.isSubsetEq(start) && start.isSubsetEq(s->zone));
    s->release();
}

// The accumulators keep no zone of an evaluated state: a second state gets its own answer.
TEST_F(DeadlockExprTest, EvaluationsDoNotLeakIntoEachOther)
{
    ASSERT_NO_FATAL_FAILURE(load(
        "clock x; process P() { state A, B; urgent A; init A; trans A -> B { guard x >= 5; }; }\nsystem P;"));
    Counted<Expression> deadlock(new DeadlockExpr(&configuration, system.get()));
    Counted<Expression> notDeadlock = deadlock->negate();
    SymbolicState* low = stateWithX(0, 4);
    SymbolicState* high = stateWithX(6, 10);
    SymbolicState* lowAgain = stateWithX(0, 4);
    SymbolicState* highAgain = stateWithX(6, 10);
    EXPECT_EQ(notDeadlock->evaluate(high), 1);
    EXPECT_EQ(notDeadlock->evaluate(low), 0);
    EXPECT_EQ(deadlock->evaluate(lowAgain), 1);
    EXPECT_EQ(deadlock->evaluate(highAgain), 0);
    for (SymbolicState* s : {low, high, lowAgain, highAgain}) s->release();
}

// The examined state is never changed by the helper, and every state it takes comes back.
TEST_F(DeadlockExprTest, StatesGoBackToThePool)
{
    ASSERT_NO_FATAL_FAILURE(
        load("clock x; int v; process P() { state A, B, C; init A; trans A -> B { guard x >= 5; }, "
             "A -> C { assign v = 1; }, A -> A { guard x <= 2; }; }\nsystem P;"));
    Counted<Expression> notDeadlock(new NotDeadlockExpr(&configuration, system.get()));
    std::vector<size_t> pooled;
    for (int round = 0; round < 3; ++round) {
        SymbolicState* s = stateWithX(0, 10);
        EXPECT_EQ(notDeadlock->evaluate(s), 1);
        EXPECT_EQ(s->integers.data[0], 0);  // v: the examined state is not changed
        s->release();
        pooled.push_back(system->pooledStates());
    }
    EXPECT_EQ(pooled[1], pooled[2]) << "an evaluation keeps states";
}

class Slots : public ExpressionVisitor
{
public:
    void visitDeadlockExpr(const DeadlockExpr&) override { visited += "deadlock "; }
    void visitNotDeadlockExpr(const NotDeadlockExpr&) override { visited += "not-deadlock "; }
    std::string visited;
};

TEST_F(DeadlockExprTest, NegateAlternatesAndAcceptReachesTheOwnSlot)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A; init A; }\nsystem P;"));
    Counted<Expression> deadlock(new DeadlockExpr(&configuration, system.get()));
    Counted<Expression> negated = deadlock->negate();
    Counted<Expression> back = negated->negate();
    EXPECT_NE(dynamic_cast<NotDeadlockExpr*>(negated.get()), nullptr);
    EXPECT_NE(dynamic_cast<DeadlockExpr*>(back.get()), nullptr);
    EXPECT_FALSE(deadlock->isTrivial());
    EXPECT_FALSE(negated->isConvex());

    Slots slots;
    deadlock->accept(slots);
    negated->accept(slots);
    back->accept(slots);
    EXPECT_EQ(slots.visited, "deadlock not-deadlock deadlock ");

    EXPECT_THROW(static_cast<DeadlockExpr&>(*deadlock).normalise(), Bug);
    EXPECT_THROW(static_cast<NotDeadlockExpr&>(*negated).normalise(), Bug);
}

// ---- DeadlockHelper on its own: order of the transitions and the stop answer.

/// Records each enabling federation and answers `answer`.
class FederationRecorder : public pipeline::Sink<dbm::fed_t>
{
public:
    bool put(dbm::fed_t* zone) override
    {
        zones.push_back(*zone);
        return answer;
    }
    bool answer = true;
    std::vector<dbm::fed_t> zones;
};

class DeadlockHelperTest : public DeadlockFixture
{
protected:
    void build()
    {
        helper = std::make_unique<DeadlockHelper>(&configuration);
        helper->connect(&recorder);
        pipeline::sendProperty(*helper, pipeline::systemKey, system.get());
        helper->init();
    }

    std::unique_ptr<DeadlockHelper> helper;
    FederationRecorder recorder;
};

// Edges without clock guards are tried first; a false answer stops the remaining transitions.
TEST_F(DeadlockHelperTest, TriesClockFreeTransitionsFirstAndStopsWhenAsked)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A, B, C; urgent A; init A; "
                                 "trans A -> B { guard x >= 5; }, A -> C { }; }\nsystem P;"));
    ASSERT_NO_FATAL_FAILURE(build());
    SymbolicState* s = stateWithX(0, 10);

    EXPECT_TRUE(helper->put(s));
    ASSERT_EQ(recorder.zones.size(), 2u);
    EXPECT_TRUE(holdsX(recorder.zones[0], 0));   // the unguarded edge
    EXPECT_FALSE(holdsX(recorder.zones[1], 4));  // x >= 5, no delay in an urgent location

    recorder.zones.clear();
    recorder.answer = false;
    EXPECT_FALSE(helper->put(s));
    EXPECT_EQ(recorder.zones.size(), 1u);
    s->release();
}

/// A transition filter that fails as the real one does: it gives its state back, then throws.
class FailingTransitionFilter : public pipeline::AbstractFilter<SymbolicState, Successor>
{
public:
    bool put(SymbolicState* s) override
    {
        s->release();
        throw SuccessorException("state", "c", "Combinatorial explosion caused overflow!");
    }
};

pipeline::Connectable* makeFailingTransitionFilter(FilterConfiguration*, const char*)
{
    return new FailingTransitionFilter();
}

// The failing filter pools what it was given: that must be a copy, never the caller's state.
TEST_F(DeadlockHelperTest, FailingTransitionFilterLeavesTheCallersState)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A; init A; }\nsystem P;"));
    configuration.set(transitionFilterName, makeFailingTransitionFilter);
    Counted<Expression> deadlock(new DeadlockExpr(&configuration, system.get()));
    SymbolicState* s = stateWithX(0, 10);
    const dbm::fed_t start = s->zone;
    EXPECT_THROW(deadlock->evaluate(s), SuccessorException);
    SymbolicState* newest = system->takeState();  // the pool hands out the newest first
    EXPECT_NE(newest, s);
    newest->release();
    EXPECT_TRUE(s->zone.isSubsetEq(start) && start.isSubsetEq(s->zone));
    s->release();
}

TEST_F(DeadlockHelperTest, MissingComponentIsABug)
{
    configuration.remove(copyFilterName);
    EXPECT_THROW(DeadlockHelper{&configuration}, Bug);
}

}  // namespace
