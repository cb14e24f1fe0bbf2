// Tests of the cost functions: the lower bound of "#tau" and the published variables.
#include "verifier/cost_functions.h"

#include <gtest/gtest.h>

#include <vector>

#include "dbm/constraints.h"
#include "runtime/exceptions.h"
#include "verifier_test_support.h"

namespace {
using verifiertest::SmallSystem;
// The hidden clock that timeCost reads. The zones that tauFrom builds have three clocks: the
// reference clock 0, tau, and x, which tauFrom leaves unconstrained.
constexpr cindex_t tau = SmallSystem::tauClock;

class CostFunctionTest : public ::testing::Test
{
protected:
    // The hidden clock and the cost variables are settings shared by the whole program. SetUp
    // installs them before each test, and TearDown puts back -1 and null. A test that changes
    // them, as the Bug tests do, therefore cannot leak into the next test.
    void SetUp() override
    {
        setHiddenClock(SmallSystem::tauClock);
        setCostVariables(model.depth, model.dist);
        // The depth 4 and distance 11 set here are the values that depthCost and distanceCost must
        // read back.
        state = model.state(4, 11);
    }
    void TearDown() override
    {
        state->release();
        setHiddenClock(-1);
        setCostVariables(nullptr, nullptr);
    }

    /// The zone where lower <= #tau <= lower + 1 (strictly above lower when strict) and x is free.
    dbm::dbm_t tauFrom(int32_t lower, bool strict)
    {
        dbm::dbm_t zone(3);
        zone.setInit();
        // For example, tauFrom(3, false) first adds 0 - tau <= -3, that is tau >= 3, and then tau
        // <= 4.
        zone.constrain(0, tau, dbm::boundToRaw(-lower, strict));
        zone.constrain(tau, 0, dbm::rawWeak(lower + 1));
        return zone;
    }

    SmallSystem model;
    SymbolicState* state = nullptr;
};

TEST_F(CostFunctionTest, TimeCostOfAnEmptyFederationIsInfinite)
{
    state->zone.setEmpty();
    EXPECT_EQ(timeCost(state), 0x3fffffff);
}

// The zones [5, 6] and [3, 4] of tau do not overlap, so the federation keeps both. The cost is the
// lower bound 3 of the second zone.
TEST_F(CostFunctionTest, TimeCostIsTheSmallestLowerBoundOverTheZones)
{
    state->zone.setEmpty();
    state->zone.unionWithDBM(tauFrom(5, false));
    state->zone.unionWithDBM(tauFrom(3, false));
    ASSERT_EQ(state->zone.size(), 2u);
    EXPECT_EQ(timeCost(state), 3);
}

// The zone is tau > 2; the cost keeps the bound 2 and drops the strictness.
TEST_F(CostFunctionTest, TimeCostDropsTheStrictness)
{
    state->zone.setEmpty();
    state->zone.unionWithDBM(tauFrom(2, true));
    EXPECT_EQ(timeCost(state), 2);
}

TEST_F(CostFunctionTest, TimeCostOfTheZeroZoneIsZero) { EXPECT_EQ(timeCost(state), 0); }

// Both -1 and 3 are refused. The second is outside clocks 0 to 2 of the three-clock zones.
TEST_F(CostFunctionTest, TimeCostWithoutTheClockIsABug)
{
    setHiddenClock(-1);
    EXPECT_THROW(timeCost(state), Bug);
    setHiddenClock(3);
    EXPECT_THROW(timeCost(state), Bug) << "a clock number beyond the zones";
}

TEST_F(CostFunctionTest, DepthAndDistanceCostsReadTheirVariables)
{
    EXPECT_EQ(depthCost(state), 4);
    EXPECT_EQ(distanceCost(state), 11);
    EXPECT_EQ(depthVariable(), model.depth);
    EXPECT_EQ(distanceVariable(), model.dist);
}

TEST_F(CostFunctionTest, ACostWithoutItsVariableIsABug)
{
    setCostVariables(nullptr, nullptr);
    EXPECT_THROW(depthCost(state), Bug);
    EXPECT_THROW(distanceCost(state), Bug);
}

}  // namespace
