// Channel priorities of compiled models: the closed priority matrix of each declaration, the
// consistency check, and the total order that QUORVA_FORCE_FULL_PRIORITY_ORDER demands. CTest
// runs this again with that switch defined; each case states what it yields both ways.

#include "compiled_model_fixture.h"

#include <ostream>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/start_up_switches.h"

namespace {

using fixtures::CompiledModelFixture;
using Order = std::set<std::pair<int, int>>;  // (a, b): channel a ranks above channel b; 0 is default

struct PriorityCase
{
    std::string name;
    std::string declarations;  // channels (numbered from 1) and priority declarations
    Order order;               // the closed order without the switch
    std::string error;         // the CompileError without the switch; empty when none
    Order forcedOrder;         // the same with QUORVA_FORCE_FULL_PRIORITY_ORDER
    std::string forcedError;
};

std::ostream& operator<<(std::ostream& out, const PriorityCase& priority) { return out << priority.name; }

class ChannelPriorities : public CompiledModelFixture, public ::testing::WithParamInterface<PriorityCase>
{
protected:
    /// Every pair of the closed matrix.
    Order order() const
    {
        Order result;
        const int n = ChannelTable::size() + 1;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                if (system->hasPriority(a, b)) result.emplace(a, b);
        return result;
    }
};

TEST_P(ChannelPriorities, FillTheClosedMatrix)
{
    const bool forced = startUpSwitches().forceFullPriorityOrder;
    const std::string& error = forced ? GetParam().forcedError : GetParam().error;
    const std::string text = GetParam().declarations + "\nprocess P() { state A; init A; }\nsystem P;";
    if (!error.empty()) {
        const Refusal refused = refusal(text);
        EXPECT_EQ(refused.message, error);
        EXPECT_EQ(refused.range, std::make_pair(0, -1));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(compile(text));
    EXPECT_TRUE(system->getHasPriorities());
    EXPECT_EQ(order(), forced ? GetParam().forcedOrder : GetParam().order);
    if (forced) {
        EXPECT_TRUE(system->getTotalPriorityOrder());
    }
}

// After the closure the first pair ordered both ways, in row order, is channel 1 with itself.
const std::string inconsistent = "Incosistent priorities for channels 1 and 1";
const std::string oneLine =
    "QUORVA_FORCE_FULL_PRIORITY_ORDER defined: priority declaration must be on single line";

INSTANTIATE_TEST_SUITE_P(
    PriorityCompilation, ChannelPriorities,
    ::testing::Values(
        PriorityCase{"OneAboveAnother",
                     "chan a, b; chan priority a < b;",
                     {{2, 1}},
                     "",
                     // default goes directly below the head a
                     {{2, 1}, {1, 0}, {2, 0}},
                     ""},
        PriorityCase{"GroupBelowOne",
                     "chan a, b, c; chan priority a, b < c;",
                     {{3, 1}, {3, 2}},
                     "",
                     {},
                     "Priority-order not total"},
        PriorityCase{
            "Cycle", "chan a, b; chan priority a < b; chan priority b < a;", {}, inconsistent, {}, oneLine},
        PriorityCase{"DefaultBelowOne",
                     "chan a, b, c; chan priority default < c;",
                     {{3, 0}, {3, 1}, {3, 2}},
                     "",
                     {{3, 0}, {3, 1}, {3, 2}},
                     ""},
        PriorityCase{"OneArrayElement",
                     "chan c[2], d; chan priority c[0] < d;",
                     {{3, 1}},
                     "",
                     {{3, 1}, {1, 0}, {3, 0}, {1, 2}, {3, 2}},
                     ""},
        PriorityCase{"WholeArray",
                     "chan c[3], d; chan priority c < d;",
                     {{4, 1}, {4, 2}, {4, 3}},
                     "",
                     {{4, 1}, {4, 2}, {4, 3}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                     ""},
        PriorityCase{"UnnamedChannelsStayUnordered",
                     "chan a, b, e; chan priority a < b;",
                     {{2, 1}},
                     "",
                     {{2, 1}, {1, 0}, {2, 0}, {1, 3}, {2, 3}},
                     ""},
        PriorityCase{"ThreeLevelsClose",
                     "chan a, b, c; chan priority a < b < c;",
                     {{2, 1}, {3, 2}, {3, 1}},
                     "",
                     {{2, 1}, {3, 2}, {3, 1}, {1, 0}, {2, 0}, {3, 0}},
                     ""}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) { return info.param.name; });

// Process levels alone still switch priorities on; the channel matrix stays clear.
TEST_F(CompiledModelFixture, ProcessLevelsAloneLeaveTheChannelMatrixClear)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("chan a;\nprocess P() { state A; init A; }\nprocess Q() { state B; init B; }\n"
                "system P < Q;"));
    EXPECT_TRUE(system->getHasPriorities());
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_FALSE(system->hasPriority(x, y)) << x << " over " << y;
    EXPECT_EQ(process("Q")->getPriority(), 1);
}

TEST_F(CompiledModelFixture, AModelWithoutPrioritiesHasNone)
{
    ASSERT_NO_FATAL_FAILURE(compile("chan a;\nprocess P() { state A; init A; }\nsystem P;"));
    EXPECT_FALSE(system->getHasPriorities());
}

}  // namespace
