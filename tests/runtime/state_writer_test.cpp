// The protocol's text form of a symbolic state: exact texts of the full and the minimal-graph
// form, the hidden clock, strict and weak bounds, internal meta variables, large zones.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/exceptions.h"
#include "runtime/state_writer.h"
#include "runtime/symbolic_state.h"
#include "runtime_fixtures.h"
#include "system_fixtures.h"

using dbm::rawStrict;
using dbm::rawWeak;
using fixtures::zoneOf;

namespace {

class StateWriterTest : public ::testing::Test
{
protected:
    ~StateWriterTest() override
    {
        if (state != nullptr) state->release();
        setHiddenClock(-1);
    }

    // One process of locationCount locations and the clocks t(0) and those named.
    void build(int locationCount, const std::vector<std::string>& clocks)
    {
        system.reserveLocations(static_cast<size_t>(locationCount));
        system.addClock("t(0)");
        for (const std::string& name : clocks) system.addClock(name);
        fixtures::addProcess(system, "P", std::vector<fixtures::LocationSpec>(locationCount));
    }

    // A pooled state in local location local with the zone.
    void place(int local, const dbm::fed_t& zone)
    {
        state = system.takeState();
        state->locations[0] = system.getProcesses()[0]->getLocations()[local];
        state->zone = zone;
    }

    std::string write(bool minimalGraph) const
    {
        std::ostringstream out;
        writeSymbolicStateData(*state, out, minimalGraph);
        return out.str();
    }

    System system;
    SymbolicState* state = nullptr;
};

struct BoundCase
{
    const char* name;
    raw_t upper;
    const char* full;
    const char* minimal;
};

// A process in location 2 with the clock x bounded above and no variables.
const BoundCase boundCases[] = {
    {"Weak", rawWeak(5), "2 \n.\n0 0 0\n.\n0 1 0\n.\n1 0 10\n.\n1 1 0\n.\n.\n\n.\n",
     "2 \n.\n0 1 0\n.\n1 0 10\n.\n.\n\n.\n"},
    {"Strict", rawStrict(5), "2 \n.\n0 0 0\n.\n0 1 0\n.\n1 0 11\n.\n1 1 0\n.\n.\n\n.\n",
     "2 \n.\n0 1 0\n.\n1 0 11\n.\n.\n\n.\n"},
};

class BoundTest : public StateWriterTest, public ::testing::WithParamInterface<BoundCase>
{};

}  // namespace

TEST_P(BoundTest, OneClockInBothForms)
{
    build(3, {"x"});
    place(2, zoneOf(2, {{1, 0, GetParam().upper}}));
    EXPECT_EQ(write(false), GetParam().full);
    EXPECT_EQ(write(true), GetParam().minimal);
}

INSTANTIATE_TEST_SUITE_P(Rows, BoundTest, ::testing::ValuesIn(boundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StateWriterTest, HiddenClockIsLeftOutAndFreedBeforeTheMinimalGraph)
{
    // x <= #tau <= y <= 5: the only link from x to y goes through the hidden clock.
    build(1, {"x", "y", "#tau"});
    setHiddenClock(3);
    place(0, zoneOf(4, {{1, 3, rawWeak(0)}, {3, 2, rawWeak(0)}, {2, 0, rawWeak(5)}}));
    EXPECT_EQ(write(false), "0 \n.\n"
                            "0 0 0\n.\n0 1 0\n.\n0 2 0\n.\n"
                            "1 0 10\n.\n1 1 0\n.\n1 2 0\n.\n"
                            "2 0 10\n.\n2 1 10\n.\n2 2 0\n.\n"
                            ".\n\n.\n");
    EXPECT_EQ(write(true), "0 \n.\n0 1 0\n.\n1 2 0\n.\n2 0 10\n.\n.\n\n.\n");
    EXPECT_EQ(state->zone.size(), 1u);
    EXPECT_EQ(state->zone.relation(zoneOf(4, {{1, 3, rawWeak(0)}, {3, 2, rawWeak(0)}, {2, 0, rawWeak(5)}})),
              dbm::Equal);
}

TEST_F(StateWriterTest, MetaVariablesNamedWithHashAreLeftOut)
{
    build(1, {});
    system.addStateVariable("a", 0, 10, 0);
    system.addStateVariable("#s", 0, 10, 0);
    system.addMetaVariable("#depth", 0, 100, 0);
    system.addMetaVariable("m", 0, 10, 0);
    place(0, zoneOf(1, {}));
    state->integers.data[0] = 3;
    state->integers.data[1] = 1;
    state->meta.data[0] = 7;
    state->meta.data[1] = 2;
    EXPECT_EQ(write(false), "0 \n.\n0 0 0\n.\n.\n3 1 2 \n.\n");
}

TEST_F(StateWriterTest, LargeZoneWritesItsWholeMinimalGraph)
{
    // 59 equal clocks at most 5: x1 >= 0, x1 <= 5 and the cycle through the 59 clocks.
    std::vector<std::string> clocks;
    for (int k = 1; k < 60; ++k) clocks.push_back("x" + std::to_string(k));
    build(1, clocks);
    dbm::fed_t zone(60);
    zone.setZero();
    zone.up();
    zone.constrain(1, 0, rawWeak(5));
    place(0, zone);
    // Entry lines are the lines of exactly three numbers.
    const auto countEntries = [](const std::string& text) {
        std::istringstream in(text);
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            long i = 0, j = 0, bound = 0;
            count += (fields >> i >> j >> bound) && (fields >> std::ws).eof() ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(countEntries(write(true)), 61);
    EXPECT_EQ(countEntries(write(false)), 60 * 60);
}

TEST_F(StateWriterTest, StateWithoutZoneIsRefusedBeforeAnythingIsWritten)
{
    build(1, {"x"});
    place(0, dbm::fed_t(2));
    std::ostringstream out;
    EXPECT_THROW(writeSymbolicStateData(*state, out, false), Bug);
    EXPECT_EQ(out.str(), "");
}
