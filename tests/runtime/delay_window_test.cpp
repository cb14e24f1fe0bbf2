// Delay windows: clock constraints read as delay bounds on a concrete state, and the window of a
// state's invariants.
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/channel_table.h"
#include "runtime/concrete_state.h"
#include "runtime/delay_window.h"
#include "runtime_fixtures.h"
#include "system_fixtures.h"

using dbm::rawStrict;
using dbm::rawWeak;
using fixtures::clockExpr;
using fixtures::constant;

namespace {

// Constraints on clocks x (1) and y (2) at the given values, and the window they leave.
struct CollectCase
{
    const char* name;
    double x;
    double y;
    std::vector<dbm::ClockConstraint> constraints;
    bool open;
    DelayWindow window;
};

// With x = 2, x <= 5 allows a delay of up to 3. With x = 1, x >= 4 needs a delay of at least 3 and
// leaves the top at DBL_MAX. When y = 1 and y < 3 gives 2 against x's 3, the tighter end wins.
// Equal ends keep the strict one. A range of exactly 3 is open only if both ends are weak. A
// constraint on a difference does not change with delay, so it either fails now or leaves the
// window as it was.
const CollectCase collectCases[] = {
    {"NoConstraint", 1, 0, {}, true, {}},
    {"WeakUpperBound", 2, 0, {{1, 0, rawWeak(5)}}, true, {0, false, 3, false}},
    {"StrictUpperBound", 2, 0, {{1, 0, rawStrict(5)}}, true, {0, false, 3, true}},
    {"WeakLowerBound", 1, 0, {{0, 1, rawWeak(-4)}}, true, {3, false, DBL_MAX, true}},
    {"StrictLowerBound", 1, 0, {{0, 1, rawStrict(-4)}}, true, {3, true, DBL_MAX, true}},
    {"LowerBoundAlreadyPassed", 6, 0, {{0, 1, rawWeak(-4)}}, true, {0, false, DBL_MAX, true}},
    {"TighterUpperBoundWins", 2, 1, {{1, 0, rawWeak(5)}, {2, 0, rawStrict(3)}}, true, {0, false, 2, true}},
    {"EqualEndsTakeTheStrictOne",
     2,
     2,
     {{1, 0, rawWeak(5)}, {2, 0, rawStrict(5)}},
     true,
     {0, false, 3, true}},
    {"SinglePoint", 0, 0, {{0, 1, rawWeak(-3)}, {1, 0, rawWeak(3)}}, true, {3, false, 3, false}},
    {"SinglePointOpenAtOneEnd",
     0,
     0,
     {{0, 1, rawWeak(-3)}, {1, 0, rawStrict(3)}},
     false,
     {3, false, 3, true}},
    {"LowerAboveUpper", 0, 0, {{0, 1, rawWeak(-4)}, {1, 0, rawWeak(3)}}, false, {4, false, 3, false}},
    {"UpperBoundAlreadyPassed", 6, 0, {{1, 0, rawWeak(5)}}, false, {}},
    {"DifferenceFailsNow", 5, 2, {{1, 2, rawWeak(2)}}, false, {}},
    {"DifferenceHoldsAndLeavesTheWindow", 5, 2, {{1, 2, rawWeak(3)}}, true, {}},
};

class DelayWindowTest : public ::testing::Test
{
protected:
    DelayWindowTest() { ChannelTable::clear(); }
    ~DelayWindowTest() override { ChannelTable::clear(); }

    fixtures::TwoProcessSystem model;
};

class CollectTest : public DelayWindowTest, public ::testing::WithParamInterface<CollectCase>
{};

// Each of the four fields is compared separately, so a failure names the field that differs.
void expectWindow(const DelayWindow& actual, const DelayWindow& expected)
{
    EXPECT_EQ(actual.lower, expected.lower);
    EXPECT_EQ(actual.lowerStrict, expected.lowerStrict);
    EXPECT_EQ(actual.upper, expected.upper);
    EXPECT_EQ(actual.upperStrict, expected.upperStrict);
}

}  // namespace

TEST_P(CollectTest, NarrowsTheWindowWithoutChangingTheState)
{
    const CollectCase& row = GetParam();
    ConcreteState state(&model.system);
    state.clockValues()[1] = row.x;
    state.clockValues()[2] = row.y;
    GuardCollector collector(state);
    EXPECT_EQ(collector.constrainN(row.constraints.data(), static_cast<int>(row.constraints.size())),
              row.open);
    expectWindow(collector.window(), row.window);
    EXPECT_EQ(state.clockValues()[1], row.x);
    EXPECT_EQ(state.clockValues()[2], row.y);
}

INSTANTIATE_TEST_SUITE_P(Rows, CollectTest, ::testing::ValuesIn(collectCases),
                         [](const ::testing::TestParamInfo<CollectCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DelayWindowTest, InvariantsCloseTheWindowOfTheState)
{
    // x < 5 with x at 2 leaves the window [0, 3).
    model.location(0, 0)->setInvariant(clockExpr(1, 0, 5, true), "x < 5");
    model.system.finalizeProcesses();
    std::unique_ptr<ConcreteState> state(model.system.makeConcreteInitialState());
    state->clockValues()[1] = 2;
    DelayWindow window;
    ASSERT_TRUE(invariantWindow(model.system, *state, window));
    expectWindow(window, {0, false, 3, true});
}

TEST_F(DelayWindowTest, StateThatCannotDelayHasAWindowEndingNow)
{
    // Process 0 starts in an urgent location, so the window closes at 0 even though x <= 5 alone
    // would allow a delay of 5.
    fixtures::TwoProcessSystem urgent({{false, true}, {}});
    urgent.location(0, 0)->setInvariant(clockExpr(1, 0, 5, false), "x <= 5");
    urgent.system.finalizeProcesses();
    std::unique_ptr<ConcreteState> state(urgent.system.makeConcreteInitialState());
    DelayWindow window;
    ASSERT_TRUE(invariantWindow(urgent.system, *state, window));
    expectWindow(window, {0, false, 0, false});
}

TEST_F(DelayWindowTest, ViolatedInvariantIsReported)
{
    model.location(1, 0)->setInvariant(clockExpr(1, 0, 2, false), "x <= 2");
    model.system.finalizeProcesses();
    std::unique_ptr<ConcreteState> state(model.system.makeConcreteInitialState());
    // At x = 3 the invariant x <= 2 already fails, so invariantWindow returns false; the window
    // itself is not checked.
    state->clockValues()[1] = 3;
    DelayWindow window;
    EXPECT_FALSE(invariantWindow(model.system, *state, window));
}
