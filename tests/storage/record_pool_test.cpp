// The record pool: 32-bit handles of disjoint blocks, reuse of freed blocks of one size, large
// blocks in chunks of their own, and the allocator reference it holds.
#include "storage/record_pool.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using storage::Handle;
using storage::RecordPool;
using storagetest::Held;

static_assert(sizeof(Handle) == 4, "handles are one 32-bit word on every platform");

// Fills each block with its own number and checks that no block overwrote another.
TEST(RecordPool, BlocksAreDisjointAndKeepTheirWords)
{
    // The test takes a reference of its own, so it can still read the count after the pool is
    // gone. The pool adds a second reference, and its destructor drops it back to one.
    base::DataAllocator* allocator = storagetest::newAllocator();
    allocator->takeReference();
    {
        RecordPool pool(allocator);
        EXPECT_EQ(allocator->getReferenceCount(), 2);
        std::vector<std::pair<Handle, uint32_t>> blocks;
        // Sizes run from one word up to past largeBlockWords, so both small-block and own-chunk
        // paths are filled across 40 rounds.
        const uint32_t sizes[] = {
            1, 3, 17, 200, RecordPool::largeBlockWords, RecordPool::largeBlockWords + 1, 70000};
        for (uint32_t round = 0; round < 40; ++round) {
            for (uint32_t size : sizes) {
                const Handle block = pool.allocate(size);
                EXPECT_EQ(block & 3, 0u) << "the low two bits are the compressed storage's tags";
                uint32_t* words = pool.at(block);
                // Each word of a block holds that block's index in blocks, so an overlap would
                // show as a foreign index in the check below.
                for (uint32_t k = 0; k < size; ++k) words[k] = static_cast<uint32_t>(blocks.size());
                // wordOf names a word inside a block: here word 1 of the block, one word past its
                // start.
                EXPECT_EQ(pool.at(RecordPool::wordOf(block, 1)), words + 1);
                blocks.emplace_back(block, size);
            }
        }
        for (size_t b = 0; b < blocks.size(); ++b) {
            const uint32_t* words = pool.at(blocks[b].first);
            for (uint32_t k = 0; k < blocks[b].second; ++k)
                ASSERT_EQ(words[k], b) << "block " << b << " word " << k;
        }
    }
    EXPECT_EQ(allocator->getReferenceCount(), 1);
    allocator->dropReference();
}

TEST(RecordPool, FreedBlocksServeTheNextBlockOfTheirSize)
{
    Held<base::DataAllocator> allocator(storagetest::newAllocator());
    RecordPool pool(allocator.get());
    const Handle small = pool.allocate(9);
    const Handle large = pool.allocate(RecordPool::largeBlockWords + 5);
    const uint64_t reserved = pool.reservedWords();
    // A freed 9-word block is handed out again for the next 9-word request.
    pool.deallocate(small, 9);
    EXPECT_EQ(pool.allocate(9), small);
    // The large block's chunk is returned, so fewer words stay reserved, yet the same handle comes
    // back for the same size.
    pool.deallocate(large, RecordPool::largeBlockWords + 5);
    EXPECT_LT(pool.reservedWords(), reserved) << "a large block goes back to the allocator";
    const Handle again = pool.allocate(RecordPool::largeBlockWords + 5);
    EXPECT_EQ(again, large) << "its chunk slot is named again";
    // After reset the pool reserves no words.
    pool.reset();
    EXPECT_EQ(pool.reservedWords(), 0u);
}

}  // namespace
