// The channel table: numbering, urgent count and clearing.
#include <gtest/gtest.h>

#include "runtime/channel_table.h"
#include "runtime/exceptions.h"

namespace {
class ChannelTableTest : public ::testing::Test
{
protected:
    ChannelTableTest() { ChannelTable::clear(); }
    ~ChannelTableTest() override { ChannelTable::clear(); }
};
}  // namespace

TEST_F(ChannelTableTest, NumbersFromOneAndCountsUrgentChannels)
{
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
    EXPECT_EQ(&ChannelTable::ofSync(3), &ChannelTable::ofSync(-3));

    ChannelTable::clear();
    EXPECT_EQ(ChannelTable::urgentCount(), 0);
    EXPECT_EQ(ChannelTable::add(false, false, "d"), 1);
}

TEST_F(ChannelTableTest, SynchronisationWithoutChannelIsABug)
{
    ChannelTable::add(false, false, "a");
    EXPECT_THROW(ChannelTable::ofSync(0), Bug);
    EXPECT_THROW(ChannelTable::ofSync(2), Bug);
    EXPECT_THROW(ChannelTable::ofSync(-2147483647 - 1), Bug);
}
