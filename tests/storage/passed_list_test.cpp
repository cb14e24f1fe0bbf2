// Tests of the passed lists: exact coverage, the convex-hull joins and the bit-state table.
#include "storage/passed_list.h"

#include "storage/bit_state_list.h"
#include "storage/hull_list.h"

#include "list_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using liststest::federation;
using liststest::xInterval;
using storage::CSS;

/// A passed list of type List on a fresh store, forwarding to a recording sink.
template <typename List>
class PassedListFixture : public ::testing::Test
{
protected:
    // Only the store property is sent here; the bit-state test also sends a size and calls init
    // itself.
    PassedListFixture() : store(model.newStore()), list(new List())
    {
        pipeline::sendProperty(*list, pipeline::colorStateSetKey, store.get());
        list->connect(&sink);
    }

    bool put(SymbolicState* state) { return liststest::putState(*list, state); }

    /// Records a state of a == 1 with the zones and gives it back to the pool.
    void add(const std::vector<dbm::dbm_t>& zones)
    {
        // The state is released right after add, following the rule of Model::state that whoever
        // receives a pooled state gives it back.
        SymbolicState* state = model.state(0, 1, 1, federation(zones));
        list->add(state);
        state->release();
    }

    liststest::Model model;
    Counted<CSS> store;
    liststest::RecordingSink sink;
    std::unique_ptr<List> list;
};

using ExactPassedListTest = PassedListFixture<storage::CSSPassedList>;

TEST_F(ExactPassedListTest, PutDropsCoveredZonesAndRecordsNothing)
{
    add({xInterval(0, 5)});
    // The zone [1,2] lies inside the recorded [0,5], so put answers false and nothing reaches the
    // sink.
    EXPECT_FALSE(put(model.state(0, 1, 1, federation({xInterval(1, 2)}))));
    // Of the two zones only [7,8] lies outside [0,5], and only that zone is passed on.
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(1, 2), xInterval(7, 8)}))));
    ASSERT_EQ(sink.received.size(), 1u);
    ASSERT_EQ(sink.received[0].second.size(), 1u);
    EXPECT_TRUE(sink.received[0].second[0].equals(xInterval(7, 8)));
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(7, 8)}))));  // put recorded nothing
    EXPECT_EQ(store->size(), 1u);
}

TEST_F(ExactPassedListTest, AddReplacesRecordedZonesItIncludesAndClearForgetsAll)
{
    add({xInterval(1, 2)});
    add({xInterval(4, 5)});
    // The zone [0,3] includes the recorded [1,2] and takes its place, which leaves two zones,
    // [0,3] and [4,5], where three adds were made.
    add({xInterval(0, 3)});
    EXPECT_EQ(store->size(), 2u);
    list->clear();
    EXPECT_EQ(store->size(), 0u);
    // After clear the zone [1,2] is no longer covered.
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(1, 2)}))));
}

using HullPassedListTest = PassedListFixture<storage::CHPassedList>;

TEST_F(HullPassedListTest, AddKeepsOneHullPerDiscretePart)
{
    add({xInterval(0, 1)});
    add({xInterval(2, 3)});
    // The zones [0,1] and [2,3] are joined into the hull [0,3], so the store keeps one entry for
    // this discrete part.
    ASSERT_EQ(store->size(), 1u);
    // The zone [1,2] is refused because it lies inside the hull, even though it lies in neither of
    // the zones that were added.
    EXPECT_FALSE(put(model.state(0, 1, 1, federation({xInterval(1, 2)}))));
    // A successor that leaves the hull goes on joined with it.
    ASSERT_TRUE(put(model.state(0, 1, 1, federation({xInterval(5, 6)}))));
    ASSERT_EQ(sink.received[0].second.size(), 1u);
    EXPECT_TRUE(sink.received[0].second[0].equals(xInterval(0, 6)));
}

using BitStatePassedListTest = PassedListFixture<storage::BitStatePassedList>;

TEST_F(BitStatePassedListTest, RecordedZonesAreDroppedAndTheTableIsMadeAtFirstAdd)
{
    int bits = 12;
    pipeline::sendProperty(*list, pipeline::passedSizeKey, &bits);
    list->init();
    // A put before any add only tests, so the table is still not allocated afterwards.
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    EXPECT_FALSE(list->bitTable().isAllocated());  // testing needs no table

    add({xInterval(0, 1)});
    EXPECT_TRUE(list->bitTable().isAllocated());
    EXPECT_FALSE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
    // The zone [0,1] is dropped as recorded, and only [4,5] reaches the sink.
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1), xInterval(4, 5)}))));
    EXPECT_EQ(sink.received.back().second.size(), 1u);
    list->clear();
    EXPECT_TRUE(put(model.state(0, 1, 1, federation({xInterval(0, 1)}))));
}

/// Sizes asked for and the size the table takes.
struct SizeCase
{
    const char* name;
    int asked;
    // The width after clamping, between 5 and 32.
    int bits;
    // The table holds 2^bits bits: 27 bits gives 2^27 bits, which is 2^24 bytes, and 5 bits gives
    // 32 bits, which is 4 bytes.
    size_t bytes;
};

class BitTableSizeTest : public ::testing::TestWithParam<SizeCase>
{};

TEST_P(BitTableSizeTest, SizesAreClampedToFiveToThirtyTwoBits)
{
    storage::BitTable table;
    table.resize(GetParam().asked);
    EXPECT_EQ(table.bits(), GetParam().bits);
    EXPECT_EQ(table.byteSize(), GetParam().bytes);
    // Resizing only sets the size; the table is allocated later.
    EXPECT_FALSE(table.isAllocated());
}

const SizeCase sizeCases[] = {
    {"Negative", -7, 5, 4},
    {"BelowMinimum", 3, 5, 4},
    {"Minimum", 5, 5, 4},
    {"Default", 27, 27, size_t{1} << 24},
    {"Maximum", 32, 32, size_t{1} << 29},
    {"AboveMaximum", 40, 32, size_t{1} << 29},
};

INSTANTIATE_TEST_SUITE_P(Cases, BitTableSizeTest, ::testing::ValuesIn(sizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitTableTest, TopBitsIndexAndResizeDropsTheTable)
{
    storage::BitTable table(5);
    // With 5 bits the index is the top five bits of the hash; they are all set in 0xf8000000,
    // which gives 31.
    EXPECT_EQ(table.indexOf(0xf8000000u), 31u);
    table.set(31);
    EXPECT_TRUE(table.test(31));
    EXPECT_FALSE(table.test(30));
    table.resize(5);  // the same size keeps the bits
    EXPECT_TRUE(table.test(31));
    // A different size drops the table, so bit 31 reads false afterwards.
    table.resize(6);
    EXPECT_FALSE(table.isAllocated());
    EXPECT_FALSE(table.test(31));

    storage::BitTable whole(32);
    EXPECT_EQ(whole.indexOf(0x12345678u), 0x12345678u);  // 32 bits: the whole hash
}
}
