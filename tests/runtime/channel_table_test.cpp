// The channel table: numbering, urgent count and clearing.
#include <gtest/gtest.h>

#include "runtime/channel_table.h"
#include "runtime/exceptions.h"

namespace {
// Clearing the static table both before and after each test means every test starts numbering from
// 1 and leaves no channels behind for other suites.
class ChannelTableTest : public ::testing::Test
{
protected:
    ChannelTableTest() { ChannelTable::clear(); }
    ~ChannelTableTest() override { ChannelTable::clear(); }
};
}  // namespace

TEST_F(ChannelTableTest, NumbersFromOneAndCountsUrgentChannels)
{
    // The first flag is the urgent one and the second is broadcast, as the checks on channel b
    // show. Ids count up from 1, and the urgent count covers a and c, which gives 2.
    EXPECT_EQ(ChannelTable::add(true, false, "a"), 1);
    EXPECT_EQ(ChannelTable::add(false, true, "b"), 2);
    EXPECT_EQ(ChannelTable::add(true, true, "c"), 3);
    EXPECT_EQ(ChannelTable::size(), 3);
    EXPECT_EQ(ChannelTable::urgentCount(), 2);
    const Channel& b = ChannelTable::ofSync(-2);
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(b.name, "b");
    EXPECT_TRUE(b.broadcast);
    EXPECT_FALSE(b.urgent);
    EXPECT_EQ(ChannelTable::ofSync(3).name, ChannelTable::ofSync(-3).name);

    // Clearing resets both the urgent count and the numbering, so the next add returns 1 again.
    ChannelTable::clear();
    EXPECT_EQ(ChannelTable::urgentCount(), 0);
    EXPECT_EQ(ChannelTable::add(false, false, "d"), 1);
}

// The channels of an array share one entry; each still has its own id, flags and name.
TEST_F(ChannelTableTest, AnArrayNumbersItsElementsInOrder)
{
    EXPECT_EQ(ChannelTable::add(false, false, "a"), 1);
    // The array takes three consecutive ids, 2 to 4, which is why the following add returns 5.
    // Only these three elements are urgent, so urgentCount is 3.
    EXPECT_EQ(ChannelTable::addArray(true, true, "c", 2, 3), 2);
    EXPECT_EQ(ChannelTable::add(false, false, "d"), 5);
    EXPECT_EQ(ChannelTable::size(), 5);
    EXPECT_EQ(ChannelTable::urgentCount(), 3);
    struct Row
    {
        int sync;
        const char* name;
        bool urgent;
    };
    // The rows mix positive and negative sync values, and the expected id is the absolute value.
    // Broadcast equals urgent in every row because the array was added with both flags set and
    // channels a and d with neither.
    for (const Row& row : {Row{1, "a", false}, Row{2, "c[2]", true}, Row{-4, "c[4]", true}, Row{5, "d", false}}) {
        const Channel channel = ChannelTable::ofSync(row.sync);
        EXPECT_EQ(channel.id, row.sync < 0 ? -row.sync : row.sync) << row.name;
        EXPECT_EQ(channel.name, row.name);
        EXPECT_EQ(channel.urgent, row.urgent) << row.name;
        EXPECT_EQ(ChannelTable::isUrgent(row.sync), row.urgent) << row.name;
        EXPECT_EQ(ChannelTable::isBroadcast(row.sync), row.urgent) << row.name;
    }
    // With five channels, 6 is past the end and throws Bug instead of reading outside the table.
    EXPECT_THROW(ChannelTable::ofSync(6), Bug);
}

TEST_F(ChannelTableTest, SynchronisationWithoutChannelIsABug)
{
    ChannelTable::add(false, false, "a");
    // Zero names no channel, and 2 is past the single entry. The value -2147483647 - 1 is the int
    // minimum written without an overflowing literal; its negation does not fit in an int, and it
    // must still throw Bug.
    EXPECT_THROW(ChannelTable::ofSync(0), Bug);
    EXPECT_THROW(ChannelTable::ofSync(2), Bug);
    EXPECT_THROW(ChannelTable::ofSync(-2147483647 - 1), Bug);
}
