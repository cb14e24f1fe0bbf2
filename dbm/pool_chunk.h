// A pool of fixed-size records carved from chunks, for federation bodies and list nodes.
#ifndef QUORVA_DBM_POOL_CHUNK_H
#define QUORVA_DBM_POOL_CHUNK_H

#include <cstddef>

namespace dbm {

/// A pool of fixed-size records carved from chunks of perChunk records. Freed records are
/// kept on a free list and reused first; chunks are given back only by freeChunks. A record
/// handed out is raw storage: the caller constructs its object in it.
class ChunkPool
{
public:
    /// A pool of records of recordSize bytes (at least one pointer), perChunk per chunk.
    constexpr ChunkPool(size_t recordSize, size_t perChunk) : recordSize(recordSize), perChunk(perChunk) {}

    /// Pops a free record, allocating a new chunk when none is free.
    void* take()
    {
        if (!freeList) refill();
        void* record = freeList;
        freeList = *static_cast<void**>(record);
        return record;
    }

    /// Pushes a record (whose object was ended by the caller) on the free list.
    void give(void* record)
    {
        *static_cast<void**>(record) = freeList;
        freeList = record;
    }

    /// Frees every chunk and empties the free list; records still in use become invalid.
    void freeChunks();

    /// Number of chunks allocated so far.
    size_t chunkCount() const;

private:
    void refill();

    size_t recordSize;
    size_t perChunk;
    void* chunks = nullptr;
    void* freeList = nullptr;
};

}  // namespace dbm

#endif
