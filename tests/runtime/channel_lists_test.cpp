// Tests of the channel lists' layout: lists only for the channels that edges use, each as long
// as the most edges of one location per process can fill, made once per model.
#include "runtime/channel_lists.h"

#include <vector>

#include <gtest/gtest.h>

#include "runtime/channel_table.h"
#include "runtime/edge.h"
#include "system_fixtures.h"

namespace {

class ChannelListsTest : public ::testing::Test
{
protected:
    void SetUp() override { ChannelTable::clear(); }
    void TearDown() override { ChannelTable::clear(); }
};

struct Lists
{
    uint32_t channel;
    size_t sendersAt;
    size_t receiversAt;
    bool operator==(const Lists& other) const
    {
        return channel == other.channel && sendersAt == other.sendersAt && receiversAt == other.receiversAt;
    }
};

std::vector<Lists> layoutOf(const ChannelLists& lists)
{
    std::vector<Lists> result;
    for (const ChannelLists::UsedChannel& used : lists.channels())
        result.push_back({used.channel, used.sendersAt, used.receiversAt});
    return result;
}

TEST_F(ChannelListsTest, ListsTheUsedChannelsOfALargeArraySizedByTheBusiestLocation)
{
    ChannelTable::add(false, false, "a");                          // 1
    ChannelTable::addArray(false, true, "c", 0, 1000000);          // 2 to 1000001
    const int d = ChannelTable::add(false, false, "d");            // 1000002
    fixtures::TwoProcessSystem model;
    Process& p0 = *model.processes[0];
    Process& p1 = *model.processes[1];
    // P0 sends on channel 7 twice from L0 and once from L1, and receives on d in L0.
    fixtures::addEdge(p0, 0, 0, nullptr, nullptr, 7);
    fixtures::addEdge(p0, 0, 1, nullptr, nullptr, 7);
    fixtures::addEdge(p0, 0, 0, nullptr, nullptr, -d);
    fixtures::addEdge(p0, 1, 0, nullptr, nullptr, 7);
    // P1 receives on 7 three times from L0; from L1 once, and once more on an edge that may
    // instead send on 3.
    for (int k = 0; k < 3; ++k) fixtures::addEdge(p1, 0, 0, nullptr, nullptr, -7);
    fixtures::addEdge(p1, 1, 1, nullptr, nullptr, -7);
    Edge* either = fixtures::addEdge(p1, 1, 0, nullptr, nullptr, 3);
    either->setSync(either->getSync(), {3, -7}, "c[k]");
    model.system.finalizeProcesses();

    const ChannelLists& lists = model.system.getChannelLists();
    // Senders: 1 on 3, 2 on 7 (P0's busiest location), none on d; then receivers: none on 3,
    // 3 on 7 (P1's L0), 1 on d.
    EXPECT_EQ(layoutOf(lists), (std::vector<Lists>{{3, 0, 3}, {7, 1, 3}, {1000002, 3, 6}}));
    EXPECT_EQ(lists.slotCount(), 7u);
    EXPECT_EQ(lists.maxReceivers(), 3u);
    EXPECT_TRUE(lists.channels()[1].broadcast);
    EXPECT_FALSE(lists.channels()[2].broadcast);
    EXPECT_EQ(lists.positionOf(-7), 1u);
    EXPECT_EQ(lists.positionOf(d), 2u);
    EXPECT_EQ(lists.positionOf(0), ChannelLists::unused);
    EXPECT_EQ(lists.positionOf(1), ChannelLists::unused);
    EXPECT_EQ(lists.positionOf(1000003), ChannelLists::unused);
    EXPECT_EQ(&model.system.getChannelLists(), &lists);
}

}  // namespace
