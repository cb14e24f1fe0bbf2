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

    // Each row pairs a variable with the table index it is given and the exact line it must print:
    // the index, the kind, then the kind's fields with the name last.
    struct Row
    {
        Counted<Variable> variable;
        uint32_t index;
        const char* line;
    };
    // Bit variables print the range 0:1 followed by their initial value and word, but not their
    // bit position. A location that is both committed and urgent prints only /urgent. The clock's
    // index is the largest uint32_t, so an index must print unsigned.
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
    // layoutOf calls setIndex before streaming because every printed line begins with the index.
    for (const Row& row : rows) EXPECT_EQ(layoutOf(*row.variable, row.index), row.line);
}

// A subclass that defines no layout of its own prints as "index:unknown". Printing is also what
// records the index as read: the read set is empty before the variable is streamed and {6} after.
TEST(VariableLayout, UnknownKindAndIndexAsReadVariable)
{
    class Odd : public Variable
    {
    public:
        Odd() : Variable("odd", false, 0, 0, 0, 0) {}
        int32_t valueAt(PublicState*, uint32_t) override { return 0; }
    };
    Odd odd;
    EXPECT_TRUE(odd.getReadVariables().empty());
    EXPECT_EQ(layoutOf(odd, 6), "6:unknown");
    EXPECT_EQ(odd.getReadVariables(), std::set<int>{6});
}

// x takes values from -2 to 3 and is stored in integers[1]. Adding 1 to 3 would give 4, so
// addValue refuses and the value stays 3. Setting -3 falls below the minimum and is refused too. m
// is stored in meta[2], where 2 is above its maximum of 1.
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

// addValue has to detect a sum outside the range without computing it in int32_t. Both max + 1 and
// min - 1 are refused. min + max gives -1, which lies inside the range and is accepted.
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

// Both bits live in integers[1], low as bit 0 and high as bit 1. Setting low to 5 stores 1, so the
// word is 1. Setting high makes it 3, and clearing low leaves 2. Setting bit 31 of meta[0] gives
// 0x80000000, and getSlot returns that same mask read as int32_t, which is the minimum.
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

// A static value is held by the variable itself, so a null state is accepted and every state reads
// the same value. Setting 11 is above the maximum of 10 and is refused. The initial value stays 0
// after the set.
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

// A clock's value is its clock number, 2, not the stored clocks[2] of 9. Setting resets clocks[2].
// A negative value is refused, and so is anything above maxClockConstant, which leaves the last
// accepted value in place.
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

// The location variable reads 1 while process 1 is in its location and 0 otherwise. Setting it
// throws Bug.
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
    // addValue on a constant reaches the base setValue, so the Bug's message names
    // Variable::setValue.
    try {
        five.addValue(&state, 1);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Variable::setValue() should never be called.");
    }
}

// Each evaluation adds one to depth and yields 0. At depth's maximum of 1 the add is refused
// without an error, and the increment reports no variables as read.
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

// ---- One record for the elements of an array.

namespace {

// The record's elements are named from the given table index on. For example, ("a", 5, 2) names
// index 5 as a[2] and index 7 as a[4].
Counted<VariableName> elementNames(const char* array, uint32_t firstIndex, int32_t first)
{
    return Counted<VariableName>(new VariableName(array, firstIndex, first));
}

struct ArrayRecord
{
    const char* name;
    Counted<Variable> record;      // three elements at table indices 5, 6 and 7
    std::vector<std::string> lines;  // the elements' layout lines
    bool settable;
};

std::ostream& operator<<(std::ostream& out, const ArrayRecord& row) { return out << row.name; }

// State and meta elements take consecutive slots from the last argument, 1, 2 and 3, as their
// lines show. The three bit elements all print the same word. Constants have no storage, so their
// row is marked not settable.
std::vector<ArrayRecord> arrayRecords()
{
    return {
        {"State", new StateVariable(elementNames("a", 5, 2), 0, 9, {1, 2, 3}, 1),
         {"5:var:0:9:1:1:a[2]", "6:var:0:9:2:2:a[3]", "7:var:0:9:3:3:a[4]"}, true},
        {"Meta", new MetaVariable(elementNames("m", 5, 0), -1, 1, {0, 0, 0}, 1),
         {"5:meta:-1:1:0:1:m[0]", "6:meta:-1:1:0:2:m[1]", "7:meta:-1:1:0:3:m[2]"}, true},
        {"StateBits", new StateBitVariable(elementNames("b", 5, 0), {1, 0, 1}, 2),
         {"5:var:0:1:1:2:b[0]", "6:var:0:1:0:2:b[1]", "7:var:0:1:1:2:b[2]"}, true},
        {"MetaBits", new MetaBitVariable(elementNames("f", 5, 0), {0, 0, 0}, 3),
         {"5:meta:0:1:0:3:f[0]", "6:meta:0:1:0:3:f[1]", "7:meta:0:1:0:3:f[2]"}, true},
        {"Static", new StaticVariable(elementNames("s", 5, 0), 0, 4, 3),
         {"5:static:0:4:s[0]", "6:static:0:4:s[1]", "7:static:0:4:s[2]"}, true},
        {"Constant", new ConstantVariable(std::vector<int32_t>{4, 5, 6}), {"5:const:4", "6:const:5", "7:const:6"},
         false},
    };
}

class ArrayRecords : public ::testing::TestWithParam<ArrayRecord>
{};

// setIndex(5) must come first, since printLayoutAt and elementAt address elements by table index 5
// to 7. A view made by elementAt must print, name and initialise exactly as the record does for
// that index.
TEST_P(ArrayRecords, PrintEveryElementAsItsOwnVariable)
{
    const ArrayRecord& row = GetParam();
    row.record->setIndex(5);
    ASSERT_EQ(row.record->size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        std::ostringstream line;
        row.record->printLayoutAt(line, 5 + k);
        EXPECT_EQ(line.str(), row.lines[k]);
        // A view prints and names its element like the record.
        const Counted<Variable> view = row.record->elementAt(5 + k);
        EXPECT_EQ(layoutOf(*view, 5 + k), row.lines[k]);
        EXPECT_EQ(view->getName(), row.record->nameAt(5 + k));
        EXPECT_EQ(view->getInitialValue(), row.record->initialValueAt(5 + k));
    }
}

// Setting the middle element through a view leaves its neighbours at 0. A value set through the
// record is then read back through a view, so views and the record share storage. For bit records
// this also shows that elements sharing one word keep separate bits.
TEST_P(ArrayRecords, EveryElementKeepsItsOwnValue)
{
    const ArrayRecord& row = GetParam();
    if (!row.settable) GTEST_SKIP() << "constants cannot be set";
    row.record->setIndex(5);
    PointState state;
    for (uint32_t k = 0; k < 3; ++k) ASSERT_TRUE(row.record->setValueAt(&state, 5 + k, 0));
    const Counted<Variable> middle = row.record->elementAt(6);
    ASSERT_TRUE(middle->setValue(&state, 1));
    EXPECT_EQ(row.record->valueAt(&state, 5), 0);
    EXPECT_EQ(row.record->valueAt(&state, 6), 1);
    EXPECT_EQ(row.record->valueAt(&state, 7), 0);
    ASSERT_TRUE(row.record->setValueAt(&state, 7, 1));
    EXPECT_EQ(middle->getValue(&state), 1);
    EXPECT_EQ(row.record->elementAt(7)->getValue(&state), 1);
}

// Test names come from the row names, such as Variables/ArrayRecords.State.
INSTANTIATE_TEST_SUITE_P(Variables, ArrayRecords, ::testing::ValuesIn(arrayRecords()),
                         [](const ::testing::TestParamInfo<ArrayRecord>& info) { return info.param.name; });

}  // namespace

// With slot 0, index 6 is a[3] and is stored in integers[1]. The range 0 to 9 is checked for that
// element alone, both on setValueAt and addValueAt.
TEST(ArrayRecords, RangeIsCheckedPerElementAndNamesAreFound)
{
    PointState state;
    StateVariable array(elementNames("a", 5, 2), 0, 9, {1, 2, 3}, 0);
    array.setIndex(5);
    EXPECT_FALSE(array.setValueAt(&state, 6, 10));
    EXPECT_TRUE(array.setValueAt(&state, 6, 9));
    EXPECT_FALSE(array.addValueAt(&state, 6, 1));
    EXPECT_EQ(state.integers[1], 9);
    struct Row
    {
        const char* wanted;
        bool found;
        uint32_t at;
    };
    // find accepts only the exact element names a[2] to a[4] and returns the matching table index
    // in at. Subscripts outside the range, leading zeros, trailing text, the bare name, another
    // array and a subscript too large for 32 bits are all not found.
    for (const Row& row : {Row{"a[2]", true, 5}, Row{"a[4]", true, 7}, Row{"a[5]", false, 0}, Row{"a[1]", false, 0},
                           Row{"a[03]", false, 0}, Row{"a[3]x", false, 0}, Row{"a", false, 0}, Row{"b[3]", false, 0},
                           Row{"a[99999999999999999999]", false, 0}}) {
        uint32_t at = 0;
        EXPECT_EQ(array.find(row.wanted, at), row.found) << row.wanted;
        if (row.found) {
            EXPECT_EQ(at, row.at) << row.wanted;
        }
    }
}
