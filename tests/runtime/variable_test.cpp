// Runtime variables: storage by kind, range checks, addValue, and layout lines.
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/exceptions.h"
#include "runtime/location_table.h"
#include "runtime/variable.h"
#include "runtime_fixtures.h"

using fixtures::PointState;

namespace {

std::string layoutOf(Variable& variable, uint32_t index)
{
    variable.setIndex(index);
    std::ostringstream out;
    out << variable;
    return out.str();
}

}  // namespace

TEST(VariableLayout, OneLinePerKind)
{
    LocationTable table;
    table.reserve(4);
    Location* plain = table.add(0, 0, "P.idle", false, false);
    Location* urgent = table.add(0, 1, "P.hurry", false, true);
    Location* committed = table.add(0, 2, "P.now", true, false);
    Location* both = table.add(0, 3, "P.both", true, true);

    struct Row
    {
        Counted<Variable> variable;
        uint32_t index;
        const char* line;
    };
    const std::vector<Row> rows = {
        {new ConstantVariable(-3), 0, "0:const:-3"},
        {new StaticVariable("s", -1, 9), 1, "1:static:-1:9:s"},
        {new StateVariable("x", -5, 10, 2, 3), 7, "7:var:-5:10:2:3:x"},
        {new MetaVariable("m", 0, 4, 1, 2), 8, "8:meta:0:4:1:2:m"},
        {new StateBitVariable("b[33]", 33, 1, 5), 9, "9:var:0:1:1:5:b[33]"},
        {new MetaBitVariable("c[0]", 0, 0, 1), 10, "10:meta:0:1:0:1:c[0]"},
        {new LocationVariable("P.idle", 0, plain), 11, "11:location::P.idle"},
        {new LocationVariable("P.hurry", 0, urgent), 12, "12:location:/urgent:P.hurry"},
        {new LocationVariable("P.now", 0, committed), 13, "13:location:/committed:P.now"},
        {new LocationVariable("P.both", 0, both), 14, "14:location:/urgent:P.both"},
        {new ClockVariable("x", 2), 4294967295u, "4294967295:clock:2:x"},
    };
    for (const Row& row : rows) EXPECT_EQ(layoutOf(*row.variable, row.index), row.line);
}

TEST(VariableLayout, UnknownKindAndIndexAsReadVariable)
{
    class Odd : public Variable
    {
    public:
        Odd() : Variable("odd", false, 0, 0, 0, 0) {}
        int32_t getValue(PublicState*) override { return 0; }
    };
    Odd odd;
    EXPECT_TRUE(odd.getReadVariables().empty());
    EXPECT_EQ(layoutOf(odd, 6), "6:unknown");
    EXPECT_EQ(odd.getReadVariables(), std::set<int>{6});
}

TEST(StateVariables, RangeIsCheckedAndAddValueStopsAtTheMaximum)
{
    PointState state;
    StateVariable x("x", -2, 3, 0, 1);
    MetaVariable m("m", 0, 1, 0, 2);
    EXPECT_TRUE(x.setValue(&state, 3));
    EXPECT_EQ(state.integers[1], 3);
    EXPECT_FALSE(x.addValue(&state, 1));
    EXPECT_EQ(x.getValue(&state), 3);
    EXPECT_FALSE(x.setValue(&state, -3));
    EXPECT_EQ(x.evaluate(&state), 3);
    EXPECT_TRUE(m.setValue(&state, 1));
    EXPECT_FALSE(m.setValue(&state, 2));
    EXPECT_EQ(state.meta[2], 1);
}

TEST(StateVariables, AddValueNeverOverflows)
{
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    constexpr int32_t min = std::numeric_limits<int32_t>::min();
    PointState state;
    StateVariable wide("w", min, max, 0, 0);
    ASSERT_TRUE(wide.setValue(&state, max));
    EXPECT_FALSE(wide.addValue(&state, 1));
    EXPECT_EQ(wide.getValue(&state), max);
    ASSERT_TRUE(wide.setValue(&state, min));
    EXPECT_FALSE(wide.addValue(&state, -1));
    EXPECT_TRUE(wide.addValue(&state, max));
    EXPECT_EQ(wide.getValue(&state), -1);
}

TEST(BitVariables, ShareAWordAndStoreAnyNonZeroAsOne)
{
    PointState state;
    StateBitVariable low("a[0]", 0, 0, 1);
    StateBitVariable high("a[1]", 1, 0, 1);
    EXPECT_TRUE(low.setValue(&state, 5));
    EXPECT_EQ(low.getValue(&state), 1);
    EXPECT_EQ(state.integers[1], 1);
    EXPECT_TRUE(high.setValue(&state, 1));
    EXPECT_EQ(state.integers[1], 3);
    EXPECT_TRUE(low.setValue(&state, 0));
    EXPECT_EQ(state.integers[1], 2);
    EXPECT_EQ(high.getValue(&state), 1);
    EXPECT_EQ(low.getValue(&state), 0);

    MetaBitVariable top("f[31]", 31, 1, 0);
    EXPECT_TRUE(top.setValue(&state, -1));
    EXPECT_EQ(static_cast<uint32_t>(state.meta[0]), 0x80000000u);
    EXPECT_EQ(top.getValue(&state), 1);
    EXPECT_EQ(top.getSlot(), std::numeric_limits<int32_t>::min());
}

TEST(StaticVariables, SharedByEveryStateAndSettableWithoutOne)
{
    StaticVariable s("s", 0, 10);
    EXPECT_EQ(s.getValue(nullptr), 0);
    EXPECT_TRUE(s.setValue(nullptr, 7));
    PointState a;
    PointState b;
    EXPECT_EQ(s.getValue(&a), 7);
    EXPECT_EQ(s.getValue(&b), 7);
    EXPECT_FALSE(s.setValue(nullptr, 11));
    EXPECT_EQ(s.getValue(nullptr), 7);
    EXPECT_EQ(s.getInitialValue(), 0);
}

TEST(ClockVariables, ValueIsTheNumberAndSettingResets)
{
    PointState state({0, 4, 9});
    ClockVariable y("y", 2);
    EXPECT_EQ(y.getValue(&state), 2);
    EXPECT_TRUE(y.isConstant());
    EXPECT_TRUE(y.setValue(&state, 0));
    EXPECT_EQ(state.clocks[2], 0);
    EXPECT_FALSE(y.setValue(&state, -1));
    // Values the zone library cannot hold are refused like negative ones.
    EXPECT_TRUE(y.setValue(&state, maxClockConstant));
    EXPECT_FALSE(y.setValue(&state, maxClockConstant + 1));
    EXPECT_EQ(state.clocks[2], maxClockConstant);
}

TEST(ConstantAndLocationVariables, ReadButCannotBeSet)
{
    LocationTable table;
    table.reserve(2);
    Location* idle = table.add(1, 0, "idle", false, false);
    Location* busy = table.add(1, 1, "busy", false, false);
    LocationVariable atIdle("P.idle", 1, idle);
    PointState state;
    state.locations = {nullptr, idle};
    EXPECT_EQ(atIdle.getValue(&state), 1);
    state.locations[1] = busy;
    EXPECT_EQ(atIdle.evaluate(&state), 0);
    EXPECT_THROW(atIdle.setValue(&state, 1), Bug);

    ConstantVariable five(5);
    EXPECT_EQ(five.getValue(nullptr), 5);
    EXPECT_EQ(five.getName(), "");
    try {
        five.addValue(&state, 1);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Variable::setValue() should never be called.");
    }
}

TEST(IncrementVariables, AddOneAndYieldZero)
{
    PointState state;
    MetaVariable depth("#depth", 0, 1, 0, 0);
    IncrementVariable step(&depth);
    EXPECT_EQ(step.evaluate(&state), 0);
    EXPECT_EQ(state.meta[0], 1);
    EXPECT_EQ(step.evaluate(&state), 0);  // refused at the maximum, silently
    EXPECT_EQ(state.meta[0], 1);
    EXPECT_TRUE(step.getReadVariables().empty());
}
