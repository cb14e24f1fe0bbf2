// Chunk pools: refilling from new chunks and freeing them.
#include "dbm/pool_chunk.h"

#include <new>

namespace dbm {

// A chunk is one link word followed by the records, chained in increasing address order.
void ChunkPool::refill()
{
    char* chunk = static_cast<char*>(::operator new(sizeof(void*) + recordSize * perChunk));
    *reinterpret_cast<void**>(chunk) = chunks;
    chunks = chunk;
    char* first = chunk + sizeof(void*);
    for (size_t k = 0; k + 1 < perChunk; ++k)
        *reinterpret_cast<void**>(first + k * recordSize) = first + (k + 1) * recordSize;
    *reinterpret_cast<void**>(first + (perChunk - 1) * recordSize) = nullptr;
    freeList = first;
}

void ChunkPool::freeChunks()
{
    while (chunks) {
        void* next = *static_cast<void**>(chunks);
        ::operator delete(chunks);
        chunks = next;
    }
    freeList = nullptr;
}

size_t ChunkPool::chunkCount() const
{
    size_t count = 0;
    for (void* c = chunks; c; c = *static_cast<void**>(c)) ++count;
    return count;
}

}  // namespace dbm
