// The record pool: chunks from the shared allocator, bump carving and per-size free lists.
#include "storage/record_pool.h"

#include <new>

namespace storage {

// The reference taken here is dropped in the destructor after every chunk is given back.
RecordPool::RecordPool(base::DataAllocator* allocator) : allocator(allocator) { allocator->takeReference(); }

RecordPool::~RecordPool()
{
    releaseChunks();
    allocator->dropReference();
}

Handle RecordPool::allocate(uint32_t n)
{
    // A large block is offset 0 of its own chunk, so deallocate can free the chunk found from its
    // handle.
    if (n > largeBlockWords) return handleOf(addChunk(n), 0);
    if (n < freeLists.size() && freeLists[n] != noBlock) {
        const Handle block = freeLists[n];
        // A free block's first word holds the handle of the next free block of its size.
        freeLists[n] = *at(block);
        return block;
    }
    // The start values current == noChunk and used == chunkWords make the first allocate open a
    // chunk; with used 65530 and n 10, the 6-word tail goes on the size-6 list.
    if (used + n > chunkWords) {
        // The tail that is too short for this block serves later blocks of its size.
        if (current != noChunk && used < chunkWords)
            fileFreeBlock(handleOf(current, used), chunkWords - used);
        current = addChunk(chunkWords);
        used = 0;
    }
    const Handle block = handleOf(current, used);
    used += n;
    return block;
}

void RecordPool::deallocate(Handle block, uint32_t n)
{
    if (n <= largeBlockWords) {
        fileFreeBlock(block, n);
        return;
    }
    // handleOf shifts the chunk index by offsetBits and then by 2, so the index is the handle
    // shifted right by 18.
    const uint32_t chunk = block >> (offsetBits + 2);
    allocator->deallocate(chunks[chunk], chunkSizes[chunk]);
    reserved -= chunkSizes[chunk];
    // The slot stays null and is reused by addChunk, so the handles of other chunks keep naming
    // the same chunks.
    chunks[chunk] = nullptr;
    chunkSizes[chunk] = 0;
    freeChunkSlots.push_back(chunk);
}

void RecordPool::reset()
{
    releaseChunks();
    chunks.clear();
    chunkSizes.clear();
    freeChunkSlots.clear();
    freeLists.clear();
    current = noChunk;
    // used at chunkWords makes the next allocate open a fresh chunk.
    used = chunkWords;
}

uint32_t RecordPool::addChunk(uint32_t words)
{
    uint32_t slot;
    if (!freeChunkSlots.empty()) {
        slot = freeChunkSlots.back();
    } else {
        // Handles have room for maxChunks chunks: a full handle space is exhausted memory.
        if (chunks.size() >= maxChunks) throw std::bad_alloc();
        // Reserving room before allocating means push_back cannot throw once the allocator has
        // given a chunk.
        chunks.reserve(chunks.size() + 1);
        chunkSizes.reserve(chunks.size() + 1);
        slot = static_cast<uint32_t>(chunks.size());
    }
    uint32_t* chunk = allocator->allocate(words);
    if (slot == chunks.size()) {
        chunks.push_back(chunk);
        chunkSizes.push_back(words);
    } else {
        // The slot leaves the free list only after the allocation succeeded.
        freeChunkSlots.pop_back();
        chunks[slot] = chunk;
        chunkSizes[slot] = words;
    }
    reserved += words;
    return slot;
}

void RecordPool::fileFreeBlock(Handle block, uint32_t n)
{
    // The list vector grows to n + 1 entries, new sizes starting empty.
    if (n >= freeLists.size()) freeLists.resize(n + 1, noBlock);
    *at(block) = freeLists[n];
    freeLists[n] = block;
}

void RecordPool::releaseChunks()
{
    for (size_t k = 0; k < chunks.size(); ++k)
        if (chunks[k] != nullptr) allocator->deallocate(chunks[k], chunkSizes[k]);
    // Only the memory goes back; the vectors keep their contents, and reset clears them.
    reserved = 0;
}

}  // namespace storage
