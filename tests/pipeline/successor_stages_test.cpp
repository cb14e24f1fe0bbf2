// Tests of the stages after the transition filter: the successor filter (guards, moves, updates,
// store flag), the delay filter (urgency, invariants) and the drift widener.
#include "pipeline/delay_filter.h"
#include "pipeline/drift_filter.h"
#include "pipeline/successor_filter.h"
#include "pipeline/transition_filter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/constraints.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_fixture.h"
#include "runtime/exceptions.h"
#include "runtime/expression.h"
#include "runtime/location.h"
#include "runtime/variable.h"

namespace {

/// A guard, update or invariant that counts its evaluations and answers value, or throws.
class Probe : public TrivialExpression
{
public:
    explicit Probe(int32_t value, bool throws = false) : value(value), throws(throws) {}
    void accept(ExpressionVisitor& /*visitor*/) override {}
    // The count rises before any throw, so a throwing probe still records that it was reached.
    int32_t evaluate(PublicState* /*state*/) override
    {
        ++evaluations;
        if (throws) throw CannotEvaluateExpression("probe", 0, 0);
        return value;
    }

    int evaluations = 0;

private:
    int32_t value;
    bool throws;
};

/// x >= lower is possible in some valuation of s (x is clock 1).
bool reaches(SymbolicState* s, int32_t lower) { return s->satisfies(0, 1, dbm::rawWeak(-lower)); }

/// A compiled model, one stage under test, and a recorder behind it that keeps the states.
template <typename Stage>
class StageFixture : public fixtures::SuccessorFixture
{
protected:
    // The stage is connected only after a successful compile; a failed compile returns early
    // through the assertion, and callers wrap load in ASSERT_NO_FATAL_FAILURE to stop the test.
    void load(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(compile(text));
        system->finalizeProcesses();
        stage.connect(&recorder);
    }

    // at() throws on an edge number the process does not have, instead of reading past its edges.
    Edge* edge(const std::string& name, size_t number) { return process(name)->getEdges().at(number).get(); }

    /// Puts {s, the edges, null} and answers the stage's answer.
    bool putThrough(SymbolicState* s, std::vector<const Edge*> edges)
    {
        // The null entry ends the tuple for the stages and the recorder. The vector lives only
        // until putThrough returns, which is why the recorder copies the edges.
        edges.push_back(nullptr);
        // Fields in order: the state, the null-terminated transition and a null condition.
        Successor x{s, edges.data(), nullptr};
        return stage.put(&x);
    }

    Stage stage;
    fixtures::SuccessorRecorder recorder;
};

// ---- Successor filter.

using SuccessorFilterFixture = StageFixture<SuccessorFilter>;

// Loop entries are the targets of back edges: L and CL (self loops); K and CL are committed.
const char* const storeFlagModel = "process P() { state I, K, L, M, CL; commit K; commit CL; init I;\n"
                                   "  trans I -> K { }, I -> M { }, I -> L { }, L -> L { }, I -> CL { },"
                                   " CL -> CL { }; }\n"
                                   "system P;";
constexpr int unset = -1;
// The values are indices into the trans list of storeFlagModel: 0 is I->K, 1 is I->M, 2 is I->L
// and 4 is I->CL; 3 (L->L) and 5 (CL->CL) are not used.
enum StoreFlagEdge
{
    toCommitted = 0,
    toPlain = 1,
    toLoopEntry = 2,
    toCommittedLoopEntry = 4
};

struct StoreFlagCase
{
    const char* name;
    int reduction;  ///< the "verifier:SPACEOPT" value, or unset
    StoreFlagEdge edge;
    // The storeFlag expected after the put.
    int flag;
};

class StoreFlags : public SuccessorFilterFixture, public ::testing::WithParamInterface<StoreFlagCase>
{};

TEST_P(StoreFlags, FollowTheReduction)
{
    ASSERT_NO_FATAL_FAILURE(load(storeFlagModel));
    int reduction = GetParam().reduction;
    if (reduction != unset) pipeline::sendProperty(stage, pipeline::spaceOptKey, &reduction);
    SymbolicState* s = initialState();
    // Starting from 7, a result of either 0 or 1 shows that the filter wrote the flag.
    s->storeFlag = 7;
    ASSERT_TRUE(putThrough(s, {edge("P", GetParam().edge)}));
    EXPECT_EQ(s->storeFlag, GetParam().flag);
}

// In these cases, 0 keeps every state; 1 and unset drop only committed targets that are not loop
// entries; 2 and 5 keep only loop entries, committed or not.
INSTANTIATE_TEST_SUITE_P(
    SuccessorFilter, StoreFlags,
    ::testing::Values(StoreFlagCase{"NoneKeepsCommitted", 0, toCommitted, 1},
                      StoreFlagCase{"NoneKeepsPlain", 0, toPlain, 1},
                      StoreFlagCase{"ConservativeKeepsPlain", 1, toPlain, 1},
                      StoreFlagCase{"ConservativeDropsCommitted", 1, toCommitted, 0},
                      StoreFlagCase{"ConservativeKeepsCommittedLoopEntry", 1, toCommittedLoopEntry, 1},
                      StoreFlagCase{"AggressiveDropsPlain", 2, toPlain, 0},
                      StoreFlagCase{"AggressiveDropsCommitted", 2, toCommitted, 0},
                      StoreFlagCase{"AggressiveKeepsLoopEntry", 2, toLoopEntry, 1},
                      StoreFlagCase{"AggressiveKeepsCommittedLoopEntry", 2, toCommittedLoopEntry, 1},
                      StoreFlagCase{"FiveDropsPlainLikeAggressive", 5, toPlain, 0},
                      StoreFlagCase{"FiveKeepsLoopEntry", 5, toLoopEntry, 1},
                      StoreFlagCase{"UnsetKeepsPlain", unset, toPlain, 1},
                      StoreFlagCase{"UnsetDropsCommittedLikeConservative", unset, toCommitted, 0}),
    [](const ::testing::TestParamInfo<StoreFlagCase>& info) { return info.param.name; });

TEST_F(SuccessorFilterFixture, EmptyTransitionRunsOnlyTheSystemUpdatesAndIsKept)
{
    // The edge's reset of x is never applied, because putThrough is given no edges.
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A; init A; trans A -> A { assign x = 0; }; }\n"
                                 "system P;"));
    system->addDepthCounter();
    Variable* depth = system->findVariable("#depth");
    // Each round starts from a fresh initial state, so the depth counter is expected to read 1
    // every time.
    for (int reduction : {0, 1, 2, 5}) {
        pipeline::sendProperty(stage, pipeline::spaceOptKey, &reduction);
        SymbolicState* s = initialState();
        // After the delay the zone is x >= 0, so a reset of x would show up as a different zone.
        s->zone.up();
        const dbm::fed_t zone = s->zone;
        const Location* location = s->locations[0];
        s->storeFlag = 0;
        ASSERT_TRUE(putThrough(s, {})) << reduction;
        EXPECT_EQ(s->storeFlag, 1) << reduction;
        EXPECT_EQ(s->locations[0], location);
        EXPECT_EQ(s->zone.exactRelation(zone), dbm::Equal) << reduction;
        // The depth counter is a system update, and it runs even for an empty transition.
        EXPECT_EQ(depth->getValue(s), 1);
    }
}

TEST_F(SuccessorFilterFixture, MovesTheProcessesAndRunsTheUpdatesInTupleOrder)
{
    ASSERT_NO_FATAL_FAILURE(
        load("clock x; chan a; int v = 0;\n"
             "process P() { state A, B; init A; trans A -> B { guard x <= 3; sync a!;"
             " assign v = 1; }; }\n"
             "process Q() { state A, B; init A; trans A -> B { sync a?; assign v = v * 2 + 1; }; }\n"
             "system P, Q;"));
    SymbolicState* s = initialState();
    // Delaying first lets x range over [0, ∞), so the clock guard x <= 3 visibly cuts the zone.
    s->zone.up();
    ASSERT_TRUE(putThrough(s, {edge("P", 0), edge("Q", 0)}));
    EXPECT_EQ(s->locations[0], process("P")->getLocations()[1]);
    EXPECT_EQ(s->locations[1], process("Q")->getLocations()[1]);
    // In tuple order v becomes 1, then 1 * 2 + 1 = 3; in the reverse order Q would give 0 * 2 + 1
    // = 1 and P would then set 1.
    EXPECT_EQ(system->findVariable("v")->getValue(s), 3);  // P's update first, then Q's
    EXPECT_TRUE(reaches(s, 3));
    EXPECT_FALSE(reaches(s, 4));  // cut by the clock guard
}

const char* const guardedPair =
    "clock x; chan a;\n"
    "process P() { state A, B; init A; trans A -> B { guard x > 5; sync a!; }; }\n"
    "process Q() { state A, B; init A; trans A -> B { sync a?; }; }\n"
    "system P, Q;";

TEST_F(SuccessorFilterFixture, FailingGuardGivesTheStateBackAndSparesTheReceiversGuard)
{
    ASSERT_NO_FATAL_FAILURE(load(guardedPair));
    Edge* receiver = edge("Q", 0);
    Counted<Probe> probe(new Probe(1));
    // The probe replaces Q's clock guard while the discrete guard and the guard text are kept.
    receiver->setGuard(receiver->getDiscreteGuard(), probe, receiver->getGuardText());

    SymbolicState* s = initialState();  // x = 0: the sender's guard fails
    const size_t pooled = system->pooledStates();
    // Zone x = 0 fails P's guard x > 5, so the put answers false, the state goes back to the pool
    // and Q's guard is never reached.
    EXPECT_FALSE(putThrough(s, {edge("P", 0), receiver}));
    EXPECT_EQ(system->pooledStates(), pooled + 1);
    EXPECT_TRUE(recorder.successors.empty());
    EXPECT_EQ(probe->evaluations, 0);

    SymbolicState* delayed = initialState();  // x >= 0: both guards are evaluated
    // The delayed zone contains x > 5, so P's guard passes and the probe runs exactly once.
    delayed->zone.up();
    EXPECT_TRUE(putThrough(delayed, {edge("P", 0), receiver}));
    EXPECT_EQ(probe->evaluations, 1);
}

TEST_F(SuccessorFilterFixture, FaultInAGuardOrAnUpdateGivesTheStateBack)
{
    ASSERT_NO_FATAL_FAILURE(load(guardedPair));
    Edge* receiver = edge("Q", 0);
    // The original clock guard is kept so the second round can restore it; otherwise the update
    // round would throw from the guard and test nothing.
    const Counted<Expression> guard = receiver->getClockGuard();
    for (const bool inGuard : {true, false}) {
        const Counted<Expression> fault(new Probe(0, true));
        // The first round puts the fault in the guard, the second in the update with a working
        // guard.
        if (inGuard) {
            receiver->setGuard(receiver->getDiscreteGuard(), fault, "");
        } else {
            receiver->setGuard(receiver->getDiscreteGuard(), guard, "");
            receiver->setUpdate(fault, "");
        }
        SymbolicState* s = initialState();
        s->zone.up();
        const size_t pooled = system->pooledStates();
        EXPECT_THROW(putThrough(s, {edge("P", 0), receiver}), CannotEvaluateExpression) << inGuard;
        // The exception leaves put, yet the state is back in the pool in both rounds.
        EXPECT_EQ(system->pooledStates(), pooled + 1) << inGuard;
    }
    EXPECT_TRUE(recorder.successors.empty());
}

// ---- Delay filter.

using DelayFilterFixture = StageFixture<DelayFilter>;

enum class StartZone
{
    // zero: x is exactly 0. unbounded: delayed to x >= 0. fromFive: delayed, then cut to x >= 5.
    zero,
    unbounded,
    fromFive
};

struct DelayCase
{
    const char* name;
    const char* model;
    StartZone start;
    bool accepted;
    bool reachesThree;  ///< x >= 3 possible afterwards
    bool beyondThree;   ///< x >= 4 possible afterwards
};

class Delays : public DelayFilterFixture, public ::testing::WithParamInterface<DelayCase>
{};

TEST_P(Delays, FollowUrgencyAndInvariants)
{
    const DelayCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(c.model));
    SymbolicState* s = initialState();
    if (c.start != StartZone::zero) s->zone.up();
    if (c.start == StartZone::fromFive) {
        // Bound {0, 1, weak -5} reads 0 - x <= -5, that is x >= 5, using the same encoding as
        // reaches.
        const dbm::ClockConstraint atLeastFive{0, 1, dbm::rawWeak(-5)};
        ASSERT_TRUE(s->constrainN(&atLeastFive, 1));
    }
    const size_t pooled = system->pooledStates();
    ASSERT_EQ(putThrough(s, {}), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(system->pooledStates(), pooled + 1);
        EXPECT_TRUE(recorder.successors.empty());
        return;
    }
    ASSERT_EQ(recorder.successors.size(), 1u);
    // The forwarded state is the same object, narrowed in place.
    EXPECT_EQ(recorder.successors[0].state, s);
    EXPECT_EQ(reaches(s, 3), c.reachesThree);
    EXPECT_EQ(reaches(s, 4), c.beyondThree);
}

// With x >= 5 at the start and invariant x <= 3, no valuation is left, so the put is rejected.
// With guard v == 1 false while v is 0, the urgent channel is not enabled and time may pass.
INSTANTIATE_TEST_SUITE_P(
    DelayFilter, Delays,
    ::testing::Values(DelayCase{"PlainLocationLetsTimePass",
                                "clock x; process P() { state A; init A; }\nsystem P;", StartZone::zero, true,
                                true, true},
                      DelayCase{"InvariantBoundsTheDelay",
                                "clock x; process P() { state A { x <= 3 }; init A; }\nsystem P;",
                                StartZone::zero, true, true, false},
                      DelayCase{"UrgentLocationStopsTime",
                                "clock x; process P() { state A; urgent A; init A; }\nsystem P;",
                                StartZone::zero, true, false, false},
                      DelayCase{"CommittedLocationStopsTime",
                                "clock x; process P() { state A; commit A; init A; }\nsystem P;",
                                StartZone::zero, true, false, false},
                      DelayCase{"CommittedLocationIsStillCutByItsInvariant",
                                "clock x; process P() { state A { x <= 3 }; commit A; init A; }\nsystem P;",
                                StartZone::unbounded, true, true, false},
                      DelayCase{"EnabledUrgentChannelStopsTime",
                                "clock x; urgent chan u;\n"
                                "process P() { state A; init A; trans A -> A { sync u!; }; }\n"
                                "process Q() { state A; init A; trans A -> A { sync u?; }; }\n"
                                "system P, Q;",
                                StartZone::zero, true, false, false},
                      DelayCase{"DisabledUrgentChannelLetsTimePass",
                                "clock x; urgent chan u; int v = 0;\n"
                                "process P() { state A; init A; trans A -> A { sync u!; }; }\n"
                                "process Q() { state A; init A; trans A -> A { guard v == 1; sync u?; }; }\n"
                                "system P, Q;",
                                StartZone::zero, true, true, true},
                      DelayCase{"InvariantThatLeavesNothingRejects",
                                "clock x; process P() { state A { x <= 3 }; init A; }\nsystem P;",
                                StartZone::fromFive, false, false, false}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

TEST_F(DelayFilterFixture, FaultInAnInvariantGivesTheStateBack)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A { x <= 3 }; init A; }\nsystem P;"));
    SymbolicState* s = initialState();
    // The invariant is replaced after the initial state is made, so only the filter's check can
    // hit the probe.
    process("P")->getLocations()[0]->setInvariant(Counted<Expression>(new Probe(0, true)), "");
    const size_t pooled = system->pooledStates();
    EXPECT_THROW(putThrough(s, {}), CannotEvaluateExpression);
    EXPECT_EQ(system->pooledStates(), pooled + 1);
}

// ---- Drift widener.

using DriftFilterFixture = StageFixture<DriftFilter>;

TEST_F(DriftFilterFixture, WidensTheZoneAndForwardsEverySuccessor)
{
    ASSERT_NO_FATAL_FAILURE(load("clock x; process P() { state A; init A; }\nsystem P;"));
    SymbolicState* s = initialState();  // x = 0 exactly
    // Bound {0, 1, strict 0} reads 0 - x < 0, that is x > 0, which the point zone x = 0 does not
    // allow.
    const dbm::ClockConstraint positive{0, 1, dbm::rawStrict(0)};
    EXPECT_FALSE(s->satisfies(0, 1, positive.bound));
    EXPECT_TRUE(putThrough(s, {}));
    EXPECT_TRUE(s->satisfies(0, 1, positive.bound));  // 0 < x < 1 joined the zone
    // The widened zone reaches past 0 but not up to x = 1.
    EXPECT_FALSE(reaches(s, 1));

    recorder.answer = false;
    EXPECT_FALSE(putThrough(initialState(), {}));
    // The recorder is never cleared, so it holds the first successor and this one.
    EXPECT_EQ(recorder.successors.size(), 2u);
}

TEST_F(DriftFilterFixture, ForwardsAZoneWithoutClocksUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(load("process P() { state A; init A; }\nsystem P;"));
    SymbolicState* s = initialState();
    const dbm::fed_t zone = s->zone;
    EXPECT_TRUE(putThrough(s, {}));
    // With no clocks the widening leaves the zone exactly equal to the one before.
    EXPECT_EQ(s->zone.exactRelation(zone), dbm::Equal);
    EXPECT_EQ(recorder.successors.size(), 1u);
}

// ---- Factories.

TEST(SuccessorStageFactories, MakeTheirComponents)
{
    // Each factory is called with a null first argument and a name; the dynamic_casts below check
    // the concrete type each one builds.
    const std::unique_ptr<pipeline::Connectable> transitions(
        makeTransitionFilter(nullptr, "transition-filter"));
    const std::unique_ptr<pipeline::Connectable> successors(makeSuccessorFilter(nullptr, "successor-filter"));
    const std::unique_ptr<pipeline::Connectable> delay(makeDelayFilter(nullptr, "delay-filter"));
    const std::unique_ptr<pipeline::Connectable> drift(makeDriftFilter(nullptr, "drift-widener"));
    EXPECT_NE(dynamic_cast<TransitionFilter*>(transitions.get()), nullptr);
    EXPECT_NE(dynamic_cast<SuccessorFilter*>(successors.get()), nullptr);
    EXPECT_NE(dynamic_cast<DelayFilter*>(delay.get()), nullptr);
    EXPECT_NE(dynamic_cast<DriftFilter*>(drift.get()), nullptr);
}

}  // namespace
