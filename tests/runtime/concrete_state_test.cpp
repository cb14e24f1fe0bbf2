// Concrete states: constraint tests at the bound, the concrete initial state, the delay test
// and the conversion into a symbolic state.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/channel_table.h"
#include "runtime/concrete_state.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime_fixtures.h"
#include "system_fixtures.h"

using dbm::rawStrict;
using dbm::rawWeak;
using fixtures::clockExpr;
using fixtures::constant;

namespace {

// The static channel table is cleared around each test, and each test gets its own
// TwoProcessSystem.
class ConcreteStateTest : public ::testing::Test
{
protected:
    ConcreteStateTest() { ChannelTable::clear(); }
    ~ConcreteStateTest() override { ChannelTable::clear(); }

    fixtures::TwoProcessSystem model;
};

// The constraint x_i - x_j bounded by raw, at the clock values x and y.
struct ConstraintCase
{
    const char* name;
    double x;
    double y;
    dbm::ClockConstraint constraint;
    bool holds;
};

// Clock 1 holds x and clock 2 holds y. In the first two rows, 5 - 2 = 3 meets the bound exactly,
// so only the weak form holds. The negative rows encode x >= 2 as x_0 - x_1 <= -2: 1.5 fails, and
// the strict form fails at exactly 2.
const ConstraintCase constraintCases[] = {
    {"StrictDifferenceAtBound", 5, 2, {1, 2, rawStrict(3)}, false},
    {"WeakDifferenceAtBound", 5, 2, {1, 2, rawWeak(3)}, true},
    {"StrictUpperBelowBound", 4.5, 0, {1, 0, rawStrict(5)}, true},
    {"NegativeWeakBoundAtBound", 2, 0, {0, 1, rawWeak(-2)}, true},
    {"NegativeWeakBoundBelow", 1.5, 0, {0, 1, rawWeak(-2)}, false},
    {"NegativeStrictBoundAtBound", 2, 0, {0, 1, rawStrict(-2)}, false},
};

class ConstraintTest : public ConcreteStateTest, public ::testing::WithParamInterface<ConstraintCase>
{};

}  // namespace

TEST_P(ConstraintTest, TestsTheValuationWithoutChangingIt)
{
    const ConstraintCase& row = GetParam();
    ConcreteState state(&model.system);
    state.clockValues()[1] = row.x;
    state.clockValues()[2] = row.y;
    const dbm::ClockConstraint& c = row.constraint;
    // satisfies and constrainN must agree on a single constraint, and neither may alter the clock
    // values, as the next checks confirm.
    EXPECT_EQ(state.satisfies(static_cast<int>(c.i), static_cast<int>(c.j), c.bound), row.holds);
    EXPECT_EQ(state.constrainN(&c, 1), row.holds);
    EXPECT_EQ(state.clockValues()[1], row.x);
    EXPECT_EQ(state.clockValues()[2], row.y);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConstraintTest, ::testing::ValuesIn(constraintCases),
                         [](const ::testing::TestParamInfo<ConstraintCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConcreteStateTest, ConstrainNHoldsForNoConstraintsAndFailsOnAnyFailingOne)
{
    ConcreteState state(&model.system);
    state.clockValues()[1] = 5;
    const dbm::ClockConstraint pair[] = {{1, 0, rawWeak(5)}, {1, 0, rawStrict(5)}};
    // No constraints hold vacuously, even with a null array. At x = 5, x <= 5 holds but x < 5
    // fails, so checking both fails.
    EXPECT_TRUE(state.constrainN(nullptr, 0));
    EXPECT_TRUE(state.constrainN(pair, 1));
    EXPECT_FALSE(state.constrainN(pair, 2));
}

TEST_F(ConcreteStateTest, InitialStateHasInitialLocationsValuesAndZeroClocks)
{
    // The invariant x <= 0 holds only because every clock starts at 0; a failing invariant would
    // make construction throw, as the next test shows.
    model.location(1, 0)->setInvariant(clockExpr(1, 0, 0, false), "x <= 0");
    std::unique_ptr<ConcreteState> state(model.system.makeConcreteInitialState());
    EXPECT_EQ(state->size(), 2);
    EXPECT_EQ(state->getLocation(0), model.location(0, 0));
    EXPECT_EQ(state->getLocation(1), model.location(1, 0));
    // b's initial value 9 lies outside 0..5 and is refused: it stays 0.
    EXPECT_EQ(state->integers().data[0], 3);
    EXPECT_EQ(state->integers().data[1], 0);
    EXPECT_EQ(state->metaVariables().data[0], 4);
    // The state has three clock slots, and every one of them starts at 0.
    ASSERT_EQ(state->clockCount(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(state->clockValues()[k], 0.0);
    // A state made this way has no symbolic state attached.
    EXPECT_EQ(state->getSymbolicState(), nullptr);
}

TEST_F(ConcreteStateTest, FailingInitialInvariantRaises)
{
    // A constant 0 invariant is false in every state. The delete frees the state in case
    // construction unexpectedly returns one.
    model.location(1, 0)->setInvariant(constant(0), "false");
    try {
        delete model.system.makeConcreteInitialState();
        ADD_FAILURE() << "no exception";
    } catch (const InitialStateUndefinedException& error) {
        EXPECT_STREQ(error.what(), "The initial state is undefined");
    }
}

TEST_F(ConcreteStateTest, ClockResetIsSeenByTheInvariants)
{
    model.location(0, 0)->setInvariant(clockExpr(1, 0, 2, false), "x <= 2");
    std::unique_ptr<ConcreteState> state(model.system.makeConcreteInitialState());
    // Setting x writes clock slot 1. The value 3 breaks x <= 2, so the invariant check fails.
    ASSERT_TRUE(model.x->setValue(state.get(), 3));
    EXPECT_EQ(state->clockValues()[1], 3.0);
    EXPECT_FALSE(model.system.checkInvariants(state.get()));
}

namespace {

struct DelayCase
{
    const char* name;
    fixtures::LocationSpec first;
    bool urgentPair;  // P0 sends and P1 receives on an urgent channel from their locations 0
    bool canDelay;
};

const DelayCase delayCases[] = {
    {"Plain", {}, false, true},
    {"Committed", {true, false}, false, false},
    {"Urgent", {false, true}, false, false},
    {"UrgentSynchronisation", {}, true, false},
    {"CommittedWithUrgentSynchronisation", {true, false}, true, false},
};

class CanDelayTest : public ::testing::TestWithParam<DelayCase>
{
protected:
    // Rows with urgentPair add channel u to the static table, so the table is cleared around each
    // test.
    CanDelayTest() { ChannelTable::clear(); }
    ~CanDelayTest() override { ChannelTable::clear(); }
};

}  // namespace

TEST_P(CanDelayTest, NoUrgencyAndNoUrgentSynchronisation)
{
    const DelayCase& row = GetParam();
    fixtures::TwoProcessSystem model({row.first, {}});
    if (row.urgentPair) {
        // Channel u is urgent and not broadcast, and gets id 1. The edges use sync 1 and -1 for
        // the two sides. finalizeProcesses runs only after these edges exist.
        ChannelTable::add(true, false, "u");
        fixtures::addEdge(*model.processes[0], 0, 1, nullptr, nullptr, 1);
        fixtures::addEdge(*model.processes[1], 0, 1, nullptr, nullptr, -1);
    }
    model.system.finalizeProcesses();
    std::unique_ptr<ConcreteState> state(model.system.makeConcreteInitialState());
    // Only the Plain row can delay. A committed or urgent location, or an enabled urgent
    // synchronisation, each forbids delay on its own.
    EXPECT_EQ(state->canDelay(), row.canDelay);
}

INSTANTIATE_TEST_SUITE_P(Rows, CanDelayTest, ::testing::ValuesIn(delayCases),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConcreteStateTest, CopyToOverwritesARecycledSymbolicState)
{
    // The symbolic state is filled with values 9 and the zone x <= 1 so that every part copyTo
    // fails to overwrite would show up.
    SymbolicState* symbolic = model.state({0, 0}, {9, 9}, 9, fixtures::zoneOf(3, {{1, 0, rawWeak(1)}}));
    ConcreteState state(&model.system);
    state.setLocation(0, model.location(0, 1));
    state.setLocation(1, model.location(1, 0));
    state.integers().data[0] = 5;
    state.integers().data[1] = 2;
    state.metaVariables().data[0] = 7;
    state.clockValues()[1] = 3.5;
    state.copyTo(*symbolic);
    EXPECT_EQ(symbolic->locations[0], model.location(0, 1));
    EXPECT_EQ(symbolic->locations[1], model.location(1, 0));
    EXPECT_EQ(symbolic->integers.data[0], 5);
    EXPECT_EQ(symbolic->integers.data[1], 2);
    EXPECT_EQ(symbolic->meta.data[0], 7);
    // The zone must end up equal to zoneOf(3, {}), with nothing of the old x <= 1 restriction
    // left.
    EXPECT_EQ(symbolic->zone.relation(fixtures::zoneOf(3, {})), dbm::Equal);
    // The state from model.state is handed back with release, not delete.
    symbolic->release();
}
