// Locations and the location table: numbering, the 65535 limit, fixed addresses, channel sets
// and the test for an enabled urgent synchronisation.
#include <gtest/gtest.h>

#include "model_builder.h"
#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/location_table.h"
#include "runtime/process.h"
#include "runtime_fixtures.h"

using fixtures::EdgeSpec;
using fixtures::makeProcess;

// Exercises LocationTable, ChannelSet and the hasEnabledUrgentSynchronisation check. The table
// takes its room once through reserve, at most 65535 records, and add numbers records 0, 1, ... in
// call order. ChannelSet entries are signed channel numbers, and a set synchronises with one
// holding the opposite sign of the same channel. The UrgencyTest fixture fills the static
// ChannelTable before each test and clears it after, and each urgentWith call adds two
// one-location processes to the fixture's table.
TEST(LocationTableLimits, ReserveRefusesMoreThan65535)
{
    LocationTable table;
    EXPECT_NO_THROW(table.reserve(65535));
    LocationTable other;
    try {
        other.reserve(65536);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Cannot handle systems with more than 65535 locations");
    }
    // The refused reserve must not have taken any room before throwing.
    EXPECT_EQ(other.capacity(), 0u);
}

TEST(LocationTableLimits, NeverGrowsPastTheReservedRoom)
{
    LocationTable table;
    // Without a prior reserve the table has no room, so even the first add is a Bug.
    EXPECT_THROW(table.add(0, 0, "A", false, false), Bug);
    table.reserve(2);
    Location* first = table.add(0, 0, "A", false, false);
    Location* second = table.add(1, 0, "B", true, false);
    EXPECT_THROW(table.add(1, 1, "C", false, false), Bug);
    // Once room is set, another amount is a Bug, while the same amount again is accepted.
    EXPECT_THROW(table.reserve(100), Bug);
    EXPECT_NO_THROW(table.reserve(2));
    EXPECT_EQ(first, &table.at(0));
    EXPECT_EQ(second, &table.at(1));
    EXPECT_EQ(table.size(), 2u);
}

TEST(LocationTableLimits, RecordsAreNumberedInOrderWithFreshValues)
{
    LocationTable table;
    table.reserve(2);
    Location* a = table.add(3, 5, "A", true, false);
    Location* b = table.add(0, 0, "B", false, true);
    EXPECT_EQ(a->getIndex(), 0);
    EXPECT_EQ(b->getIndex(), 1);
    EXPECT_EQ(a->getProcessNumber(), 3);
    EXPECT_EQ(a->getLocalNumber(), 5);
    EXPECT_TRUE(a->isCommitted());
    EXPECT_TRUE(b->isUrgent());
    // A fresh record has no invariant, distance -1 and one extrapolation upper bound, whatever
    // numbers and flags it was given.
    EXPECT_FALSE(a->isLoopEntry());
    EXPECT_FALSE(a->getInvariant());
    EXPECT_EQ(a->getDistance(), -1);
    EXPECT_EQ(a->getExtrapolation().getUpperBounds().size(), 1u);
}

TEST(ChannelSets, DirectionsAndSynchronisation)
{
    ChannelSet sender;
    ChannelSet receiver;
    sender.reset(40);
    receiver.reset(40);
    EXPECT_FALSE(sender.any());
    sender.set(35);
    receiver.set(-35);
    EXPECT_TRUE(sender.contains(35));
    EXPECT_FALSE(sender.contains(-35));
    EXPECT_TRUE(sender.any());
    // A positive and a negative entry of channel 35 synchronise either way round, while the set
    // holding only the positive entry does not synchronise with itself.
    EXPECT_TRUE(sender.canSynchronise(receiver));
    EXPECT_TRUE(receiver.canSynchronise(sender));
    EXPECT_FALSE(sender.canSynchronise(sender));
    // 41 lies past the 40 given to reset, and 0 is refused too.
    EXPECT_THROW(sender.set(41), Bug);
    EXPECT_THROW(sender.set(0), Bug);
}

namespace {

// Two processes, each with one location and one edge; channel 1 urgent binary, channel 2
// urgent broadcast, channel 3 not urgent.
class UrgencyTest : public ::testing::Test
{
protected:
    UrgencyTest()
    {
        // Channels are numbered in the order added, so u, ub and n are 1, 2 and 3 as the edge
        // specs use them.
        ChannelTable::clear();
        ChannelTable::add(true, false, "u");
        ChannelTable::add(true, true, "ub");
        ChannelTable::add(false, false, "n");
        // Each urgentWith call adds two locations, so eight leaves room for up to four calls in
        // one test.
        table.reserve(8);
    }
    ~UrgencyTest() override { ChannelTable::clear(); }

    // Prepares one single-location process per edge and asks the urgency test.
    bool urgentWith(const EdgeSpec& first, const EdgeSpec& second)
    {
        Counted<Process> p = makeProcess(table, 0, 1, {first});
        Counted<Process> q = makeProcess(table, 1, 1, {second});
        p->prepare(fixtures::clocksAmong);
        q->prepare(fixtures::clocksAmong);
        fixtures::PointState state;
        state.locations = {p->getLocations()[0], q->getLocations()[0]};
        return hasEnabledUrgentSynchronisation(&state, 2);
    }

    LocationTable table;
};

}  // namespace

TEST_F(UrgencyTest, MatchingUrgentSendAndReceiveWithTrueGuards)
{
    // Specs read from, to, sync values, sync value, guard: value 1 on urgent channel 1 meets -1,
    // both guards 1.
    EXPECT_TRUE(urgentWith({0, 0, {1}, 1, 1}, {0, 0, {-1}, -1, 1}));
}

TEST_F(UrgencyTest, OneFalseGuardDisablesThePair)
{
    // The guard 0 on the second edge alone makes the answer false.
    EXPECT_FALSE(urgentWith({0, 0, {1}, 1, 1}, {0, 0, {-1}, -1, 0}));
}

TEST_F(UrgencyTest, TwoSendersDoNotSynchronise)
{
    EXPECT_FALSE(urgentWith({0, 0, {1}, 1, 1}, {0, 0, {1}, 1, 1}));
}

TEST_F(UrgencyTest, UrgentBroadcastSendAloneIsEnough)
{
    // The second process takes an edge with no sync values, so only the broadcast on channel 2 can
    // count.
    EXPECT_TRUE(urgentWith({0, 0, {2}, 2, 1}, {0, 0, {}, 0, 1}));
    // A broadcast receive alone is not urgent.
    EXPECT_FALSE(urgentWith({0, 0, {-2}, -2, 1}, {0, 0, {}, 0, 1}));
}

TEST_F(UrgencyTest, NoUrgentChannelAnswersAtOnce)
{
    // With only a non-urgent channel left, the check returns false without reading the empty
    // state, although 5 processes are claimed.
    ChannelTable::clear();
    ChannelTable::add(false, false, "n");
    fixtures::PointState state;  // no locations: would fail if read
    EXPECT_FALSE(hasEnabledUrgentSynchronisation(&state, 5));
}
