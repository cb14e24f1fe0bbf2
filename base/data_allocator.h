#ifndef QUORVA_BASE_DATA_ALLOCATOR_H
#define QUORVA_BASE_DATA_ALLOCATOR_H

#include "base/object.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

/// A new heap array of n words (std::bad_alloc when memory is exhausted).
uint32_t* base_newWords(size_t n);

/// Frees an array made by base_newWords; null is ignored.
void base_deleteWords(uint32_t* block);

namespace base {
/// Callback that returns a block of at least words 32-bit words; data is the caller's.
typedef uint32_t* (*allocateWords_f)(uint32_t words, void* data);

/// Callback that takes back a block of words words; data is the caller's.
typedef void (*releaseWords_f)(uint32_t* block, uint32_t words, void* data);

/// A pair of plain word-block functions.
struct WordAllocator
{
    uint32_t* (*allocate)(size_t words);
    void (*release)(uint32_t* block);
};

/// The default word allocator: base_newWords and base_deleteWords.
extern const WordAllocator defaultWordAllocator;

/// Pool allocator of blocks measured in 32-bit words. Blocks are carved from 16 MiB pools and
/// freed blocks wait on free lists kept per exact size; the caller passes a block's size
/// again when it frees it. Blocks are 4-byte aligned and their contents are undefined.
/// Requests larger than a pool get a heap block of their own. Single-threaded.
class DataAllocator : public Object
{
public:
    /// Words of block space in one pool.
    static constexpr uint32_t poolWords = 0x400000;

    /// Free-list table size at construction.
    static constexpr uint32_t initialTableSize = 145;

    /// One empty pool and an empty free-list table (std::bad_alloc when memory is exhausted).
    DataAllocator();
    DataAllocator(const DataAllocator&) = delete;
    DataAllocator& operator=(const DataAllocator&) = delete;

    /// Frees every pool, every large block and the free-list table.
    ~DataAllocator() override;

    /// A block of n words; null for n = 0. Throws std::bad_alloc when memory is exhausted.
    uint32_t* allocate(uint32_t n);

    /// Takes back a block of this allocator with the size it was allocated with; n = 0 or a
    /// null block does nothing. A wrong size, a second free or a foreign block corrupts the
    /// free lists. Never throws: when memory is exhausted the block stays unused in its pool.
    void deallocate(uint32_t* block, uint32_t n);

    /// allocate on the DataAllocator given as allocator.
    static uint32_t* allocateHook(uint32_t n, void* allocator);

    /// deallocate on the DataAllocator given as allocator.
    static void deallocateHook(uint32_t* block, uint32_t n, void* allocator);

    /// Forgets every block: keeps the newest pool, empty, and frees every other one.
    void reset();

    /// True when block lies in carved pool space (or is a large block) and is not on the
    /// free list of size n. A consistency test for callers.
    bool isAllocated(const uint32_t* block, uint32_t n) const;

    /// Writes the pool and free-memory statistics.
    std::ostream& printStats(std::ostream& out) const;

    /// Writes the statistics to a C stream and flushes it.
    void printStats(FILE* file) const;

    /// Number of entries of the free-list table.
    uint32_t getTableSize() const { return tableSize; }

    /// Number of pools.
    uint32_t getPoolCount() const;

private:
    struct Pool;
    struct LargeBlock;

    uint32_t* carveFromNewPool(uint32_t n);
    void fileFreeBlock(uint32_t* block, uint32_t n);
    void ensureTableCovers(uint32_t n);
    /// Grows the free-list table to cover size n; false, and the table as it was, when memory
    /// is exhausted.
    bool growTableToCover(uint32_t n) noexcept;
    void releaseLargeBlock(uint32_t* block);
    void freeOlderPools();
    void freeLargeBlocks();
    bool isOnFreeList(const uint32_t* block, uint32_t n) const;
    bool isInCarvedSpace(const uint32_t* block) const;
    bool isLargeBlock(const uint32_t* block) const;
    uint64_t largeBytes() const;

    uint32_t** freeLists;
    uint32_t tableSize;
    Pool* pools;
    uint32_t* bump;
    uint32_t* end;
    LargeBlock* largeBlocks = nullptr;
};
}

#endif
