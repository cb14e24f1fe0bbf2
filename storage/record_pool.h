// The record pool: the memory of one storage's records, named by 32-bit handles.
#ifndef QUORVA_STORAGE_RECORD_POOL_H
#define QUORVA_STORAGE_RECORD_POOL_H

#include "base/data_allocator.h"
#include "storage/handle.h"

#include <cstdint>
#include <vector>

namespace storage {

/// Blocks of 32-bit words carved from chunks that the shared DataAllocator gives, named by
/// handles (storage/handle.h) instead of addresses so that they fit one word on every
/// platform. A block never straddles two chunks: word k of a block is named by the block's
/// handle + 4k. Blocks larger than largeBlockWords get a chunk of their own. Freed blocks wait
/// on free lists kept per exact size. Holds one counted reference to the allocator.
class RecordPool
{
public:
    /// Bits of the word offset within a chunk.
    static constexpr uint32_t offsetBits = 16;
    /// Words of an ordinary chunk.
    static constexpr uint32_t chunkWords = 1u << offsetBits;
    /// Chunks a pool can name: 2^30 words in all.
    static constexpr uint32_t maxChunks = 1u << (30 - offsetBits);
    /// Blocks above this size get a chunk of their own.
    static constexpr uint32_t largeBlockWords = chunkWords / 8;

    /// An empty pool on allocator, taking one reference to it.
    explicit RecordPool(base::DataAllocator* allocator);
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    /// Gives every chunk back to the allocator and drops the reference.
    ~RecordPool();

    /// A block of n >= 1 words, contents undefined. Throws std::bad_alloc when the allocator
    /// or the handle space (maxChunks chunks) is exhausted.
    Handle allocate(uint32_t n);
    /// Takes back a block with the size it was allocated with.
    void deallocate(Handle block, uint32_t n);
    /// Forgets every block and gives every chunk back to the allocator.
    void reset();

    /// Address of the word a handle names.
    uint32_t* at(Handle h) const { return chunks[h >> (offsetBits + 2)] + ((h >> 2) & (chunkWords - 1)); }
    /// Handle of word k of the block named block.
    static constexpr Handle wordOf(Handle block, uint32_t k) { return block + (k << 2); }

    /// The allocator the chunks come from.
    base::DataAllocator* getAllocator() const { return allocator; }
    /// Words taken from the allocator, chunks and large blocks together.
    uint64_t reservedWords() const { return reserved; }

private:
    static constexpr Handle noBlock = 0xffffffff;
    static constexpr uint32_t noChunk = 0xffffffff;

    static constexpr Handle handleOf(uint32_t chunk, uint32_t offset)
    {
        return ((chunk << offsetBits) | offset) << 2;
    }
    uint32_t addChunk(uint32_t words);
    void fileFreeBlock(Handle block, uint32_t n);
    void releaseChunks();

    base::DataAllocator* allocator;
    std::vector<uint32_t*> chunks;         // null for a given-back large block's slot
    std::vector<uint32_t> chunkSizes;      // words of each chunk
    std::vector<uint32_t> freeChunkSlots;  // slots of given-back large blocks
    std::vector<Handle> freeLists;         // by block size: first free block or noBlock
    uint32_t current = noChunk;            // the ordinary chunk blocks are carved from
    uint32_t used = chunkWords;            // words carved from it
    uint64_t reserved = 0;
};

}  // namespace storage

#endif
