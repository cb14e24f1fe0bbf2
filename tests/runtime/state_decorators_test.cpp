// State decorators: forwarding, read-only views, simulated updates and step-back recording.
#include <gtest/gtest.h>

#include "runtime/state_decorators.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"
#include "runtime_fixtures.h"

using fixtures::clockExpr;

namespace {

// Adds nothing to StateDecorator, so the tests observe the base class's forwarding behaviour as it
// is.
class Forwarding : public StateDecorator
{
public:
    explicit Forwarding(PublicState* state) : StateDecorator(state) {}
};

// Adds nothing to ConstStateDecorator, so the tests observe its read-only behaviour unchanged.
class ReadOnly : public ConstStateDecorator
{
public:
    explicit ReadOnly(PublicState* state) : ConstStateDecorator(state) {}
};

// A symbolic state of one process, clocks 0 and x, integers {4, 9} and meta {7}.
class DecoratorTest : public ::testing::Test
{
protected:
    DecoratorTest() : state(1, 2, 2, 1)
    {
        // The zone {1, 0, weak 10} is 0 <= x <= 10. The later holds checks use the points x = 0
        // and x = 10 to see whether a decorator altered it.
        state.zone = fixtures::zoneOf(2, {{1, 0, dbm::rawWeak(10)}});
        state.integers.data[0] = 4;
        state.integers.data[1] = 9;
        state.meta.data[0] = 7;
        state.locations[0] = nullptr;
    }

    SymbolicState state;
    // Zero-filled buffers handed to the simulating decorator and the recorder.
    int32_t integerBuffer[2] = {};
    int32_t metaBuffer[1] = {};
};

}  // namespace

// Writing 42 to integer 1 through the simulating decorator shows up in the decorator's view. The
// state itself still holds 9, and the decorator reports the state's own 4 and 7 for the untouched
// integer and meta slots.
TEST_F(DecoratorTest, UpdateOnSimulatingDecoratorChangesOnlyTheCopy)
{
    SimulatingStateDecorator simulating(&state, integerBuffer, metaBuffer);
    StateVariable second("b", 0, 100, 0, 1);
    ASSERT_TRUE(second.setValue(&simulating, 42));
    EXPECT_EQ(simulating.getIntegers()[1], 42);
    EXPECT_EQ(simulating.getIntegers()[0], 4);
    EXPECT_EQ(simulating.getMetaVariables()[0], 7);
    EXPECT_EQ(state.integers.data[1], 9);
}

TEST_F(DecoratorTest, ClockGuardOnRecorderHoldsAndIsRecordedInOrder)
{
    StepBackRecorder recorder(&state, integerBuffer, metaBuffer);
    // x > 20 would empty the zone 0 <= x <= 10.
    EXPECT_EQ(clockExpr(0, 1, -20, true)->evaluate(&recorder), 1);
    EXPECT_EQ(clockExpr(1, 0, 3, false)->evaluate(&recorder), 1);
    const auto& recorded = recorder.getConstraints();
    ASSERT_EQ(recorded.size(), 2u);
    // Constraints are stored in evaluation order, with the bound encoded as rawStrict or rawWeak
    // from the term's strict flag.
    EXPECT_EQ(recorded[0], (dbm::ClockConstraint{0, 1, dbm::rawStrict(-20)}));
    EXPECT_EQ(recorded[1], (dbm::ClockConstraint{1, 0, dbm::rawWeak(3)}));
    EXPECT_TRUE(fixtures::holds(state.zone, {0, 10}));
}

// Clock assignments through the recorder become (clock, value) pairs in call order, and the zone
// keeps the point x = 10.
TEST_F(DecoratorTest, ResetsOnRecorderAreRecordedInOrder)
{
    StepBackRecorder recorder(&state, integerBuffer, metaBuffer);
    ClockVariable x("x", 1);
    ClockVariable y("y", 2);
    ASSERT_TRUE(x.setValue(&recorder, 0));
    ASSERT_TRUE(y.setValue(&recorder, 3));
    EXPECT_EQ(recorder.getResets(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 3}}));
    EXPECT_TRUE(fixtures::holds(state.zone, {0, 10}));
}

// Only the plain forwarding decorator exposes the symbolic state and its integer array. The
// read-only view returns null for both, and the simulating decorator and the recorder also hide
// the symbolic state.
TEST_F(DecoratorTest, SymbolicStateIsReachableOnlyThroughForwardingDecorators)
{
    Forwarding forwarding(&state);
    ReadOnly readOnly(&state);
    SimulatingStateDecorator simulating(&state, integerBuffer, metaBuffer);
    StepBackRecorder recorder(&state, integerBuffer, metaBuffer);
    EXPECT_EQ(forwarding.getSymbolicState(), &state);
    EXPECT_EQ(forwarding.getIntegers(), state.integers.data.get());
    EXPECT_EQ(readOnly.getSymbolicState(), nullptr);
    EXPECT_EQ(readOnly.getIntegers(), nullptr);
    EXPECT_EQ(simulating.getSymbolicState(), nullptr);
    EXPECT_EQ(recorder.getSymbolicState(), nullptr);
}

// Both views accept x > 20 and ignore resetClock(1, 5). Afterwards the zone still contains both x
// = 10 and x = 0, so neither the constraint nor the reset reached it.
TEST_F(DecoratorTest, ReadOnlyViewsAcceptEveryConstraintAndIgnoreResets)
{
    ReadOnly readOnly(&state);
    SimulatingStateDecorator simulating(&state, integerBuffer, metaBuffer);
    for (PublicState* view : {static_cast<PublicState*>(&readOnly), static_cast<PublicState*>(&simulating)}) {
        EXPECT_EQ(clockExpr(0, 1, -20, true)->evaluate(view), 1);
        EXPECT_TRUE(view->satisfies(0, 1, dbm::rawStrict(-20)));
        view->resetClock(1, 5);
    }
    EXPECT_TRUE(fixtures::holds(state.zone, {0, 10}));
    EXPECT_TRUE(fixtures::holds(state.zone, {0, 0}));
}

// x <= 3 is applied to the zone, which removes x = 4. x > 20 then empties it, and evaluate reports
// 0 for the failed guard.
TEST_F(DecoratorTest, ForwardingDecoratorAppliesConstraintsToTheZone)
{
    Forwarding forwarding(&state);
    EXPECT_EQ(clockExpr(1, 0, 3, false)->evaluate(&forwarding), 1);
    EXPECT_FALSE(fixtures::holds(state.zone, {0, 4}));
    EXPECT_EQ(clockExpr(0, 1, -20, true)->evaluate(&forwarding), 0);
    EXPECT_TRUE(state.zone.isEmpty());
}
