// The system's state operations on a hand-assembled system of two processes: the initial
// state, invariants, delay with stopwatches, the step back along a transition, and the pool
// around failures.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/trivial_expressions.h"
#include "runtime_fixtures.h"
#include "system_fixtures.h"

using dbm::rawWeak;
using fixtures::clockExpr;
using fixtures::constant;
using fixtures::holds;
using fixtures::zoneOf;

namespace {

// Builds a federation of dimension `dim` holding only the point where every clock is 0.
dbm::fed_t zeroZone(cindex_t dim)
{
    dbm::fed_t zone(dim);
    zone.setZero();
    return zone;
}

// P0.L0 has the invariant y <= 5. P1 has two edges L0 -> L1: "step" with guard x >= 2 and the
// update x := 0, a := 7; "failing" whose update cannot be evaluated.
class SystemStatesTest : public ::testing::Test
{
protected:
    // The channel table is cleared first, so channels left by earlier tests do not carry over into
    // this system.
    SystemStatesTest()
    {
        ChannelTable::clear();
        model.location(0, 0)->setInvariant(clockExpr(2, 0, 5, false), "y <= 5");
        Counted<Expression> update =
            new CommaExpression(new fixtures::Assign(model.x, 0), new fixtures::Assign(model.a, 7));
        // `clockExpr(0, 1, -2, false)` bounds t(0) - x by -2, that is, x >= 2.
        step = fixtures::addEdge(*model.processes[1], 0, 1, clockExpr(0, 1, -2, false), update);
        failing = fixtures::addEdge(*model.processes[1], 0, 1, nullptr, new fixtures::Failing());
        // Finalisation comes after every edge has been added, as the fixture requires.
        model.system.finalizeProcesses();
    }

    // A state in the pool whose every field differs from what the operations write.
    SymbolicState* poolStaleState()
    {
        // The stale zone requires x >= 100, and locations, integers and meta are all 9 or 1. This
        // way any field an operation fails to overwrite shows up as a mismatch.
        SymbolicState* stale = model.state({1, 1}, {9, 9}, 9, zoneOf(3, {{0, 1, rawWeak(-100)}}));
        stale->storeFlag = 1;
        stale->traceId = 5;
        // Releasing returns the state to the pool, so the next state taken is this one.
        stale->release();
        return stale;
    }

    fixtures::TwoProcessSystem model;
    const Edge* step;
    const Edge* failing;
};

}  // namespace

TEST_F(SystemStatesTest, InitialStateOverwritesARecycledState)
{
    SymbolicState* stale = poolStaleState();
    SymbolicState* initial = model.system.makeInitialState();
    EXPECT_EQ(initial, stale);
    EXPECT_EQ(initial->locations[0], model.location(0, 0));
    EXPECT_EQ(initial->locations[1], model.location(1, 0));
    // b's initial value 9 lies outside 0..5 and is refused: it stays 0.
    EXPECT_EQ(initial->integers.data[0], 3);
    EXPECT_EQ(initial->integers.data[1], 0);
    EXPECT_EQ(initial->meta.data[0], 4);
    // The zone is the single zero point, not the stale x >= 100.
    EXPECT_EQ(initial->zone.relation(zeroZone(3)), dbm::Equal);
    EXPECT_EQ(initial->storeFlag, 0);
    EXPECT_EQ(initial->traceId, -1);
    initial->release();
}

// At the zero point x <= 0 holds, so the initial state is made and keeps the zero zone.
TEST_F(SystemStatesTest, InitialInvariantMayHoldOnlyAtZero)
{
    model.location(1, 0)->setInvariant(clockExpr(1, 0, 0, false), "x <= 0");
    SymbolicState* initial = model.system.makeInitialState();
    EXPECT_EQ(initial->zone.relation(zeroZone(3)), dbm::Equal);
    initial->release();
}

// x >= 1 is false at the zero point, so `makeInitialState` raises. The state it took must go back
// to the pool: the pool still holds one state, and the next take returns that same pointer.
TEST_F(SystemStatesTest, FailingInitialInvariantRaisesAndReturnsTheState)
{
    model.location(1, 0)->setInvariant(clockExpr(0, 1, -1, false), "x >= 1");
    SymbolicState* pooled = poolStaleState();
    try {
        model.system.makeInitialState();
        ADD_FAILURE() << "no exception";
    } catch (const InitialStateUndefinedException& error) {
        EXPECT_STREQ(error.what(), "The initial state is undefined");
    }
    EXPECT_EQ(model.system.pooledStates(), 1u);
    SymbolicState* again = model.system.takeState();
    EXPECT_EQ(again, pooled);
    again->release();
}

// After the delay alone, the zone reaches x = y = 9. `checkInvariants` then cuts it to y <= 5. The
// point x = 2, y = 3 is never present because both clocks start at 0 and advance together.
TEST_F(SystemStatesTest, DelayUnderAnInvariant)
{
    SymbolicState* state = model.system.makeInitialState();
    ASSERT_FALSE(state->isUrgentOrCommitted());
    ASSERT_FALSE(state->hasEnabledUrgentEdge());
    state->delay();
    EXPECT_TRUE(holds(state->zone, {0, 9, 9}));
    EXPECT_TRUE(model.system.checkInvariants(state));
    EXPECT_TRUE(holds(state->zone, {0, 5, 5}));
    EXPECT_FALSE(holds(state->zone, {0, 6, 6}));
    EXPECT_FALSE(holds(state->zone, {0, 2, 3}));
    // No rates were given, so the stopwatch flag stays false.
    EXPECT_FALSE(model.system.getStopWatchUsed());
    state->release();
}

// The state is built before the invariants change; the invariants are only read when
// `checkInvariants` runs. Processes are checked in order: a false invariant in P0 means P1's stub
// is never evaluated, and once P0 is true the stub runs exactly once.
TEST_F(SystemStatesTest, CheckInvariantsStopsAtTheFirstFailingProcess)
{
    auto* second = new fixtures::StubExpression(1);
    model.location(1, 0)->setInvariant(second, "second");
    SymbolicState* state = model.state({0, 0}, {0, 0}, 0, zeroZone(3));
    model.location(0, 0)->setInvariant(constant(0), "false");
    EXPECT_FALSE(model.system.checkInvariants(state));
    EXPECT_EQ(second->evaluations, 0);
    model.location(0, 0)->setInvariant(constant(1), "true");
    EXPECT_TRUE(model.system.checkInvariants(state));
    EXPECT_EQ(second->evaluations, 1);
    state->release();
}

namespace {

// Rates of the clock x in P0.L0 and P1.L0 (none when empty) and the error they raise.
struct RateCase
{
    // `name` becomes the suffix of the test name. `stopped` is whether x stays at 0 and the
    // stopwatch flag is set. `error` is the expected message, or null when the delay succeeds.
    const char* name;
    std::optional<int> first;
    std::optional<int> second;
    bool stopped;
    const char* error;
};

// A rate of 0 in any location stops x unless another location gives 1. A clash of 0 and 1 is
// reported at the second location, P1.L0. A rate other than 0 or 1 is reported with the location
// and the clock.
const RateCase rateCases[] = {
    {"NoRates", std::nullopt, std::nullopt, false, nullptr},
    {"StoppedInFirst", 0, std::nullopt, true, nullptr},
    {"StoppedInBoth", 0, 0, true, nullptr},
    {"RunningInBoth", 1, 1, false, nullptr},
    {"StoppedThenRunning", 0, 1, false, "[P1.L0] Conflicting x'==1"},
    {"RunningThenStopped", 1, 0, false, "[P1.L0] Conflicting x'==0"},
    {"RateTwo", 2, std::nullopt, false, "[P0.L0:x] Clock rate(2) must be to 0 or 1."},
    {"RateMinusOne", std::nullopt, -1, false, "[P1.L0:x] Clock rate(-1) must be to 0 or 1."},
};

class StopwatchTest : public SystemStatesTest, public ::testing::WithParamInterface<RateCase>
{};

}  // namespace

TEST_P(StopwatchTest, DelayKeepsStoppedClocksOrRaises)
{
    const RateCase& row = GetParam();
    model.system.setHasStopWatches(true);
    // Rates name their clock by the clock's variable index, passed as a constant expression.
    const int xIndex = static_cast<int>(model.x->getIndex());
    if (row.first) model.location(0, 0)->addRate(constant(xIndex), constant(*row.first));
    if (row.second) model.location(1, 0)->addRate(constant(xIndex), constant(*row.second));
    SymbolicState* state = model.state({0, 0}, {0, 0}, 0, zeroZone(3));
    if (row.error != nullptr) {
        try {
            state->delay();
            ADD_FAILURE() << "no exception";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), row.error);
        }
        // A failing delay leaves the zone at the zero point.
        EXPECT_EQ(state->zone.relation(zeroZone(3)), dbm::Equal);
    } else {
        state->delay();
        // When x is stopped, y can reach 3 while x stays 0. When x runs, both clocks reach 3
        // together.
        EXPECT_EQ(holds(state->zone, {0, 0, 3}), row.stopped);
        EXPECT_EQ(holds(state->zone, {0, 3, 3}), !row.stopped);
    }
    // The flag is set only when a clock actually stops. Equal rates of 1 and the rows that raise
    // leave it false.
    EXPECT_EQ(model.system.getStopWatchUsed(), row.stopped);
    state->release();
}

// Each instance is named after its row, for example
// `Rows/StopwatchTest.DelayKeepsStoppedClocksOrRaises/NoRates`.
INSTANTIATE_TEST_SUITE_P(Rows, StopwatchTest, ::testing::ValuesIn(rateCases),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             return std::string(info.param.name);
                         });

// The target zone pins x to 0, since the step resets it, and has y <= 5. Stepping back frees x and
// then applies the guard x >= 2, giving x >= 2 and y <= 5.
TEST_F(SystemStatesTest, StepBackFreesTheResetClockAndAppliesTheGuard)
{
    SymbolicState* source = model.state({0, 0}, {3, 0}, 0, zoneOf(3, {}));
    // The edge list ends with nullptr.
    const Edge* tuple[] = {step, nullptr};
    dbm::fed_t zone = zoneOf(3, {{1, 0, rawWeak(0)}, {2, 0, rawWeak(5)}});
    // `zone` is both input and output; the null fourth argument means no extra condition.
    model.system.stepBack(source, tuple, zone, nullptr);
    EXPECT_EQ(zone.relation(zoneOf(3, {{0, 1, rawWeak(-2)}, {2, 0, rawWeak(5)}})), dbm::Equal);
    // The update a := 7 ran on a copy.
    EXPECT_EQ(source->integers.data[0], 3);
    EXPECT_EQ(source->zone.relation(zoneOf(3, {})), dbm::Equal);

    // A target with x >= 1 cannot follow a step that just set x to 0, so stepping back leaves the
    // zone empty.
    dbm::fed_t neverZero = zoneOf(3, {{0, 1, rawWeak(-1)}});
    model.system.stepBack(source, tuple, neverZero, nullptr);
    EXPECT_TRUE(neverZero.isEmpty());
    source->release();
}

// The pooled stale state has a zone with x >= 100. The condition y <= 3 must be applied to the
// zone computed from the step, giving y <= 3 and x >= 2. The state taken for this is returned, so
// the pool is back to one.
TEST_F(SystemStatesTest, StepBackConditionSeesTheComputedZoneNotThePooledOne)
{
    SymbolicState* source = model.state({0, 0}, {3, 0}, 0, zoneOf(3, {}));
    poolStaleState();
    const Edge* tuple[] = {step, nullptr};
    dbm::fed_t zone = zoneOf(3, {{1, 0, rawWeak(0)}, {2, 0, rawWeak(5)}});
    Counted<Expression> yAtMost3 = clockExpr(2, 0, 3, false);
    model.system.stepBack(source, tuple, zone, yAtMost3.get());
    EXPECT_EQ(zone.relation(zoneOf(3, {{0, 1, rawWeak(-2)}, {2, 0, rawWeak(3)}})), dbm::Equal);
    EXPECT_EQ(model.system.pooledStates(), 1u);
    source->release();
}

// Three failures are checked: a condition that is false raises `Bug`, a condition that cannot be
// evaluated raises, and an edge update that cannot be evaluated raises. After each, the pool again
// holds exactly one state.
TEST_F(SystemStatesTest, FailedStepBackLeaksNoPooledState)
{
    SymbolicState* source = model.state({0, 0}, {3, 0}, 0, zoneOf(3, {}));
    poolStaleState();
    const Edge* stepTuple[] = {step, nullptr};
    const Edge* failingTuple[] = {failing, nullptr};
    Counted<Expression> refuses = constant(0);
    Counted<Expression> raises = new fixtures::Failing();
    const dbm::fed_t after = zoneOf(3, {{1, 0, rawWeak(0)}});

    // `zone` is reset before each call because `stepBack` writes into it.
    dbm::fed_t zone = after;
    try {
        model.system.stepBack(source, stepTuple, zone, refuses.get());
        ADD_FAILURE() << "no exception";
    } catch (const Bug& error) {
        EXPECT_STREQ(error.what(), "stepBack failed due to inconsistent blocking.");
    }
    EXPECT_EQ(model.system.pooledStates(), 1u);

    zone = after;
    EXPECT_THROW(model.system.stepBack(source, stepTuple, zone, raises.get()), CannotEvaluateExpression);
    EXPECT_EQ(model.system.pooledStates(), 1u);

    zone = after;
    EXPECT_THROW(model.system.stepBack(source, failingTuple, zone, refuses.get()), CannotEvaluateExpression);
    EXPECT_EQ(model.system.pooledStates(), 1u);
    source->release();
}

// A model larger than every inline buffer: 200 clocks and 100 integer variables.
TEST(SystemStatesLargeModel, DelayAndStepBackBeyondInlineBuffers)
{
    ChannelTable::clear();
    System system;
    system.reserveLocations(2);
    system.addClock("t(0)");
    // The null entry makes `clocks[k]` clock k. Since clocks are the first variables added, each
    // clock's variable index equals its clock index.
    std::vector<Variable*> clocks{nullptr};
    for (int k = 1; k < 200; ++k) clocks.push_back(system.addClock("c" + std::to_string(k)));
    std::vector<Variable*> integers;
    for (int k = 0; k < 100; ++k)
        integers.push_back(system.addStateVariable("v" + std::to_string(k), 0, 9, 1));
    Process* process = fixtures::addProcess(system, "P", {{}, {}});
    // A rate of 0 in the initial location stops clock 150 during the delay.
    process->getLocations()[0]->addRate(constant(static_cast<int>(clocks[150]->getIndex())), constant(0));
    Counted<Expression> update =
        new CommaExpression(new fixtures::Assign(clocks[199], 0), new fixtures::Assign(integers[99], 5));
    const Edge* edge = fixtures::addEdge(*process, 0, 1, nullptr, update);
    system.finalizeProcesses();
    system.setHasStopWatches(true);

    SymbolicState* state = system.makeInitialState();
    state->delay();
    EXPECT_TRUE(system.getStopWatchUsed());
    // After the delay, clock 1 can reach 7, while clock 150 can never exceed 0.
    EXPECT_TRUE(state->zone.satisfies(0, 1, dbm::rawWeak(-7)));
    EXPECT_FALSE(state->zone.satisfies(0, 150, dbm::rawStrict(0)));

    const Edge* tuple[] = {edge, nullptr};
    // Stepping back from the all-zero zone frees clock 199, which the edge resets, so it can be 7.
    // Clock 1 is not reset and stays at 0.
    dbm::fed_t zone = zeroZone(200);
    system.stepBack(state, tuple, zone, nullptr);
    EXPECT_TRUE(zone.satisfies(0, 199, dbm::rawWeak(-7)));
    EXPECT_FALSE(zone.satisfies(0, 1, dbm::rawStrict(0)));
    // The update `v99 := 5` ran on a copy; the state keeps the initial value 1.
    EXPECT_EQ(state->integers.data[99], 1);
    state->release();
}
