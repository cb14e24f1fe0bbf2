/*
 * Checks the word pool allocator through its public calls: blocks carved one after another from a
 * pool, the bump pointer rolling back when the newest block is freed, freed blocks reused only for
 * their exact size, growth of the per-size table, a second pool when one runs out, separate blocks
 * for requests larger than a pool, reset, the static hooks and the statistics report. Each test
 * gets its own allocator, whose reference the fixture takes and drops. Many checks compare
 * printStats text exactly or search for one of its lines, so they follow its wording.
 */
#include "base/data_allocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {
using base::DataAllocator;

class DataAllocatorTest : public ::testing::Test
{
protected:
    DataAllocatorTest() { allocator->takeReference(); }
    ~DataAllocatorTest() override { allocator->dropReference(); }

    // The report as one string, so a test can compare a whole report or search for one line;
    // StatisticsToACStream checks the FILE* form against it.
    std::string stats() const
    {
        std::ostringstream out;
        allocator->printStats(out);
        return out.str();
    }

    // The default member initialiser runs before the constructor body, so allocator is already set
    // when takeReference is called.
    DataAllocator* allocator = new DataAllocator;
};

TEST_F(DataAllocatorTest, ZeroWordsIsNullAndChangesNothing)
{
    // Equal reports before and after show that the zero-word calls and the four-word block left
    // nothing behind.
    const std::string before = stats();
    EXPECT_EQ(allocator->allocate(0), nullptr);
    uint32_t* block = allocator->allocate(4);
    // A zero-word deallocate leaves the block allocated; only the call with its true size frees
    // it.
    allocator->deallocate(block, 0);
    EXPECT_TRUE(allocator->isAllocated(block, 4));
    allocator->deallocate(block, 4);
    EXPECT_EQ(stats(), before);
}

TEST_F(DataAllocatorTest, FreeingTheLastBlockRollsTheBumpPointerBack)
{
    uint32_t* first = allocator->allocate(10);
    uint32_t* second = allocator->allocate(7);
    uint32_t* third = allocator->allocate(3);
    // Blocks are carved back to back: second starts ten words after first, third seven words after
    // second.
    EXPECT_EQ(second, first + 10);
    EXPECT_EQ(third, second + 7);

    // Freed in reverse order of carving, each goes straight back to the pool.
    allocator->deallocate(third, 3);
    allocator->deallocate(second, 7);
    // With third and second freed the bump pointer is back at second, so the next three-word
    // request lands there and nothing waits on a free list (0B deallocated available).
    EXPECT_EQ(allocator->allocate(3), second);
    EXPECT_NE(stats().find("Deallocated available    : 0B\n"), std::string::npos);
    // The four words after the new three-word block, up to second + 7, are unallocated pool space
    // again.
    EXPECT_FALSE(allocator->isAllocated(second + 3, 7));
}

TEST_F(DataAllocatorTest, FreedBlocksAreReusedForTheirExactSizeOnly)
{
    uint32_t* old = allocator->allocate(5);
    // keep is carved after old, so freeing old cannot roll the pointer back and old goes to the
    // freed blocks instead.
    uint32_t* keep = allocator->allocate(6);
    allocator->deallocate(old, 5);
    EXPECT_FALSE(allocator->isAllocated(old, 5));
    EXPECT_TRUE(allocator->isAllocated(keep, 6));

    uint32_t* other = allocator->allocate(4);
    // A four-word request does not take the five-word hole, though it would fit; only the next
    // five-word request gets old back.
    EXPECT_NE(other, old);
    EXPECT_EQ(allocator->allocate(5), old);
    EXPECT_TRUE(allocator->isAllocated(old, 5));
}

TEST_F(DataAllocatorTest, OneWordFreeBlocksDoNotOverwriteTheirNeighbours)
{
    uint32_t* a = allocator->allocate(1);
    uint32_t* b = allocator->allocate(1);
    // c is carved last, so neither a nor b is the newest block when freed; both take the
    // freed-block path, which must leave c's value alone.
    uint32_t* c = allocator->allocate(1);
    *b = 0x0b0b0b0b;
    *c = 0x0c0c0c0c;
    allocator->deallocate(a, 1);
    allocator->deallocate(b, 1);
    EXPECT_EQ(*c, 0x0c0c0c0cu);
    uint32_t* again = allocator->allocate(1);
    uint32_t* andAgain = allocator->allocate(1);
    EXPECT_NE(again, andAgain);
    *again = 1;
    *andAgain = 2;
    EXPECT_EQ(*again, 1u);
    EXPECT_EQ(*c, 0x0c0c0c0cu);
}

TEST_F(DataAllocatorTest, LargeFreedBlockGrowsTheSizeTable)
{
    // The size table starts at 145 entries; freeing a 200-word block that is not the newest grows
    // it to 208.
    EXPECT_EQ(allocator->getTableSize(), 145u);
    uint32_t* big = allocator->allocate(200);
    // Keeps big from being the newest block, so its deallocate files it by size instead of rolling
    // back the pointer.
    allocator->allocate(1);
    allocator->deallocate(big, 200);
    EXPECT_EQ(allocator->getTableSize(), 208u);
    EXPECT_FALSE(allocator->isAllocated(big, 200));
    EXPECT_EQ(allocator->allocate(200), big);
}

TEST_F(DataAllocatorTest, FreshStatistics)
{
    // A fresh allocator has one pool of 16777216 bytes, with nothing allocated or freed.
    EXPECT_EQ(stats(), "DataAllocator stats: 1 pools allocated\n"
                       "Total memory             : 16777216B\t= 16.0MB\n"
                       "Memory allocated         : 0B\n"
                       "Available in current pool: 16777216B\t= 16.0MB\n"
                       "Deallocated available    : 0B\n"
                       "Details of deallocated memory:\n");
}

TEST_F(DataAllocatorTest, ExhaustedPoolFilesItsRestAndOpensAnother)
{
    // Leaves 100 words in the first pool, too few for the 200-word request that follows, so a
    // second pool opens and the 100-word rest is filed by size.
    const uint32_t most = DataAllocator::poolWords - 100;
    uint32_t* first = allocator->allocate(most);
    uint32_t* second = allocator->allocate(200);
    EXPECT_EQ(allocator->getPoolCount(), 2u);
    EXPECT_TRUE(allocator->isAllocated(first, most));
    EXPECT_TRUE(allocator->isAllocated(second, 200));
    EXPECT_GE(allocator->getTableSize(), 101u);
    // Worked numbers: 16777216 bytes per pool is 4194304 words, so allocated is (4194304 - 100) *
    // 4 + 200 * 4 = 16777616 bytes, the new pool has 16777216 - 800 = 16776416 left, and the filed
    // rest is 100 * 4 = 400 bytes.
    EXPECT_EQ(stats(), "DataAllocator stats: 2 pools allocated\n"
                       "Total memory             : 33554432B\t= 32.0MB\n"
                       "Memory allocated         : 16777616B\t= 16.0MB\n"
                       "Available in current pool: 16776416B\t= 16.0MB\n"
                       "Deallocated available    : 400B\n"
                       "Details of deallocated memory: [100]=400B\n");
    // The rest of the first pool serves the next request of its size.
    EXPECT_EQ(allocator->allocate(100), first + most);
}

TEST_F(DataAllocatorTest, RequestLargerThanAPoolGetsItsOwnBlock)
{
    const uint32_t words = DataAllocator::poolWords + 1000;
    uint32_t* small = allocator->allocate(16);
    uint32_t* huge = allocator->allocate(words);
    ASSERT_NE(huge, nullptr);
    // Every word is writable (the sanitizer build catches an overrun).
    std::memset(huge, 0x5a, size_t{words} * sizeof(uint32_t));
    EXPECT_EQ(huge[words - 1], 0x5a5a5a5au);
    EXPECT_TRUE(allocator->isAllocated(huge, words));
    // The oversized block does not count as a pool, and small requests keep coming from the
    // current pool right after small.
    EXPECT_EQ(allocator->getPoolCount(), 1u);
    EXPECT_EQ(allocator->allocate(16), small + 16);

    allocator->deallocate(huge, words);
    EXPECT_FALSE(allocator->isAllocated(huge, words));
    // Freeing the oversized block takes it out of the total; only the one pool remains counted.
    EXPECT_NE(stats().find("Total memory             : 16777216B"), std::string::npos);

    // A second oversized block is left allocated so that reset and the fixture's drop must deal
    // with it.
    allocator->allocate(words);  // left for reset and destruction to free
    allocator->reset();
    EXPECT_EQ(stats().find("Memory allocated         : 0B\n") != std::string::npos, true);
}

TEST_F(DataAllocatorTest, ResetKeepsOnePoolAndForgetsEverything)
{
    uint32_t* first = allocator->allocate(DataAllocator::poolWords);
    allocator->allocate(50);
    uint32_t* freed = allocator->allocate(3);
    allocator->allocate(1);
    allocator->deallocate(freed, 3);
    ASSERT_EQ(allocator->getPoolCount(), 2u);

    allocator->reset();
    EXPECT_EQ(allocator->getPoolCount(), 1u);
    // After reset the second pool is gone and the block that filled the first is no longer
    // allocated.
    EXPECT_FALSE(allocator->isAllocated(first, DataAllocator::poolWords));
    const uint32_t* fresh = allocator->allocate(3);
    EXPECT_NE(fresh, nullptr);
    // Two three-word requests come back to back, so the freed three-word block was forgotten
    // rather than reused.
    EXPECT_EQ(allocator->allocate(3), fresh + 3);  // the free list was emptied
}

TEST_F(DataAllocatorTest, HooksForwardToTheAllocator)
{
    // The static hooks take the allocator as an argument; the freed eight-word block serves the
    // next eight-word request.
    uint32_t* block = DataAllocator::allocateHook(8, allocator);
    EXPECT_TRUE(allocator->isAllocated(block, 8));
    DataAllocator::deallocateHook(block, 8, allocator);
    EXPECT_EQ(allocator->allocate(8), block);
}

TEST_F(DataAllocatorTest, StatisticsToACStream)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    allocator->printStats(file);
    std::rewind(file);
    // 512 bytes hold a fresh report; the buffer is zeroed and one byte is kept spare.
    char text[512] = {};
    size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, length), stats());
}

// Only checks that the plain word array calls run: allocating, writing the last word, deleting,
// deleting null, and the default word allocator.
TEST(WordArrayAllocation, NewAndDeleteWords)
{
    uint32_t* block = base_newWords(10);
    block[9] = 1;
    base_deleteWords(block);
    base_deleteWords(nullptr);
    uint32_t* viaDefault = base::defaultWordAllocator.allocate(3);
    base::defaultWordAllocator.release(viaDefault);
}
}
