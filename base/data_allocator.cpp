/*
 * Pool allocator of 32-bit word blocks. allocate tries four sources in turn: a heap block of its
 * own for requests larger than a pool, the free list for the exact rounded size, the bump range of
 * the newest pool, and finally a fresh pool. deallocate undoes this in the same order: it unlinks
 * a large block, moves the bump pointer back for the most recently carved block, or files the
 * block on its size's free list. The free-list table is indexed by word count and grows on demand.
 * reset and the destructor release pools and large blocks together, so no block may outlive either
 * call.
 */
#include "base/data_allocator.h"

#include "base/debug.h"
#include "base/file_stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

// Uses array new, so exhaustion throws std::bad_alloc and the words are left uninitialised.
uint32_t* base_newWords(size_t n) { return new uint32_t[n]; }

void base_deleteWords(uint32_t* block) { delete[] block; }

namespace base {
const WordAllocator defaultWordAllocator = {base_newWords, base_deleteWords};

namespace {
// A free block holds the link to the next free block of its size in its first bytes,
// so every block is at least one pointer long. The link is copied bytewise because
// blocks are only 4-byte aligned.
constexpr uint32_t minBlockWords = (sizeof(uint32_t*) + sizeof(uint32_t) - 1) / sizeof(uint32_t);

// allocate, deallocate and isAllocated must all round the same way to reach the same free list;
// with 8-byte pointers a 1-word request takes 2 words.
uint32_t blockWords(uint32_t n) { return n < minBlockWords ? minBlockWords : n; }

uint32_t* readLink(const uint32_t* block)
{
    uint32_t* link;
    std::memcpy(&link, block, sizeof(link));
    return link;
}

void writeLink(uint32_t* block, uint32_t* link) { std::memcpy(block, &link, sizeof(link)); }

// Compares the addresses as integers because relational comparison of pointers into unrelated
// pools is not specified by the language.
bool isWithin(const uint32_t* p, const uint32_t* begin, const uint32_t* end)
{
    auto address = reinterpret_cast<uintptr_t>(p);
    return address >= reinterpret_cast<uintptr_t>(begin) && address < reinterpret_cast<uintptr_t>(end);
}

// Adds the readable form only above 1024 bytes, where it differs from the plain count.
void writeStatLine(std::ostream& out, const char* label, uint64_t bytes)
{
    out << label << ": " << bytes << "B";
    if (bytes > 1024) {
        out << "\t= ";
        base_printSize(out, bytes);
    }
    out << "\n";
}

// 0x400000 words of 4 bytes each, so 16 MiB per pool.
constexpr uint64_t poolBytes = uint64_t{DataAllocator::poolWords} * sizeof(uint32_t);
}

// Pools form a list from newest to oldest, and the head is the one bump and end point into.
struct DataAllocator::Pool
{
    Pool* next;
    uint32_t words[poolWords];
};

// Header of a block larger than a pool; the block's words follow it.
struct DataAllocator::LargeBlock
{
    LargeBlock* next;
    size_t words;

    // The block's words start right after the header, in the same operator new allocation.
    uint32_t* data() { return reinterpret_cast<uint32_t*>(this + 1); }
};

// The () value-initialises every free-list head to null. If the first Pool cannot be allocated,
// the table is deleted before rethrowing because the destructor never runs for a half-built
// object.
DataAllocator::DataAllocator()
    : freeLists(new uint32_t*[initialTableSize]()), tableSize(initialTableSize), pools(nullptr)
{
    try {
        pools = new Pool;
    } catch (...) {
        delete[] freeLists;
        throw;
    }
    pools->next = nullptr;
    bump = pools->words;
    end = pools->words + poolWords;
}

DataAllocator::~DataAllocator()
{
    // Large blocks are separate heap allocations and do not live inside any pool, so they are
    // freed on their own.
    freeLargeBlocks();
    while (pools != nullptr) {
        Pool* older = pools->next;
        delete pools;
        pools = older;
    }
    delete[] freeLists;
}

uint32_t* DataAllocator::allocate(uint32_t n)
{
    if (n == 0) {
        return nullptr;
    }
    // Rounding happens before the large-block test, so a size is classed the same way here and in
    // deallocate.
    n = blockWords(n);
    if (n > poolWords) {
        // Larger than any pool: a heap block of its own, freed by deallocate or reset.
        void* memory = ::operator new (sizeof(LargeBlock) + size_t{n} * sizeof(uint32_t));
        LargeBlock* large = static_cast<LargeBlock*>(memory);
        large->next = largeBlocks;
        large->words = n;
        largeBlocks = large;
        return large->data();
    }
    // Sizes at or above tableSize have never been filed, so their lists are not consulted.
    if (n < tableSize && freeLists[n] != nullptr) {
        uint32_t* block = freeLists[n];
        freeLists[n] = readLink(block);
        return block;
    }
    // Bump allocation inside the newest pool. For example, with 10 words left and n = 4, the block
    // is returned and 6 words remain.
    if (static_cast<size_t>(end - bump) >= n) {
        uint32_t* block = bump;
        bump += n;
        return block;
    }
    return carveFromNewPool(n);
}

// The unused tail of the current pool is filed as a free block of its exact size rather than lost;
// a tail shorter than minBlockWords cannot hold a link and is simply abandoned. For example, with
// a tail of 5 words and n = 10, the 5 words go on list 5 and the new pool's first 10 words are
// returned.
uint32_t* DataAllocator::carveFromNewPool(uint32_t n)
{
    const uint32_t remainder = static_cast<uint32_t>(end - bump);
    // Everything that may throw comes first, so that a failure leaves the allocator intact.
    if (remainder >= minBlockWords) {
        ensureTableCovers(remainder);
    }
    // Only this allocation and ensureTableCovers can throw, and both come before any state is
    // changed.
    Pool* pool = new Pool;
    if (remainder >= minBlockWords) {
        fileFreeBlock(bump, remainder);
    }
    pool->next = pools;
    pools = pool;
    end = pool->words + poolWords;
    bump = pool->words + n;
    return pool->words;
}

void DataAllocator::deallocate(uint32_t* block, uint32_t n)
{
    if (n == 0 || block == nullptr) {
        return;
    }
    n = blockWords(n);
    if (n > poolWords) {
        releaseLargeBlock(block);
        return;
    }
    // Only the block ending exactly at bump in the newest pool qualifies. Frees in reverse
    // allocation order therefore fold back one after another: after allocating 4 and then 6 words,
    // freeing the 6 and then the 4 returns bump to where it started.
    if (isWithin(block, pools->words, bump) && static_cast<size_t>(bump - block) == n) {
        bump = block;  // the most recently carved block goes back to the pool
        return;
    }
    // Blocks are freed by destructors, also while memory runs out: a search out of memory freed
    // a state of a million words, the table of free lists could not grow to that size, and the
    // std::bad_alloc of the destructor ended the process. Such a block stays in its pool unlisted
    // and goes with the pool.
    if (!growTableToCover(n)) {
        return;
    }
    fileFreeBlock(block, n);
}

// The caller must ensure n < tableSize, since the table is indexed without a check.
void DataAllocator::fileFreeBlock(uint32_t* block, uint32_t n)
{
    writeLink(block, freeLists[n]);
    freeLists[n] = block;
}

// Throwing form used by the carve path, where an unfiled tail would otherwise be silently lost.
void DataAllocator::ensureTableCovers(uint32_t n)
{
    if (!growTableToCover(n)) {
        throw std::bad_alloc();
    }
}

bool DataAllocator::growTableToCover(uint32_t n) noexcept
{
    if (n < tableSize) {
        return true;
    }
    // n is at most poolWords on every call, so n + 8 cannot overflow. The extra 8 entries let
    // slightly larger sizes be filed without another regrowth; for example, n = 200 gives 208
    // entries.
    const uint32_t newSize = n + 8;
    uint32_t** table = new (std::nothrow) uint32_t*[newSize]();
    if (table == nullptr) {
        return false;
    }
    // Old heads are copied over and the new entries stay null from value-initialisation.
    std::memcpy(table, freeLists, tableSize * sizeof(uint32_t*));
    delete[] freeLists;
    freeLists = table;
    tableSize = newSize;
    return true;
}

// Walking the address of each link lets the same code unlink the head or a middle node.
void DataAllocator::releaseLargeBlock(uint32_t* block)
{
    for (LargeBlock** link = &largeBlocks; *link != nullptr; link = &(*link)->next) {
        LargeBlock* large = *link;
        if (large->data() == block) {
            *link = large->next;
            ::operator delete(large);
            return;
        }
    }
    // Not a block of this allocator: nothing of ours to free.
}

void DataAllocator::freeLargeBlocks()
{
    while (largeBlocks != nullptr) {
        LargeBlock* next = largeBlocks->next;
        ::operator delete(largeBlocks);
        largeBlocks = next;
    }
}

// Keeps the head pool so that bump and end can be rewound into it without a new allocation.
void DataAllocator::freeOlderPools()
{
    Pool* older = pools->next;
    pools->next = nullptr;
    while (older != nullptr) {
        Pool* next = older->next;
        delete older;
        older = next;
    }
}

// Together with deallocateHook this matches allocateWords_f and releaseWords_f, with the allocator
// passed as the data pointer.
uint32_t* DataAllocator::allocateHook(uint32_t n, void* allocator)
{
    return static_cast<DataAllocator*>(allocator)->allocate(n);
}

void DataAllocator::deallocateHook(uint32_t* block, uint32_t n, void* allocator)
{
    static_cast<DataAllocator*>(allocator)->deallocate(block, n);
}

void DataAllocator::reset()
{
    freeOlderPools();
    freeLargeBlocks();
    bump = pools->words;
    end = pools->words + poolWords;
    // Every list entry pointed into a freed pool or into the rewound head pool, so all lists are
    // emptied.
    std::fill(freeLists, freeLists + tableSize, nullptr);
}

bool DataAllocator::isLargeBlock(const uint32_t* block) const
{
    for (LargeBlock* large = largeBlocks; large != nullptr; large = large->next) {
        if (large->data() == block) {
            return true;
        }
    }
    return false;
}

bool DataAllocator::isInCarvedSpace(const uint32_t* block) const
{
    // In the newest pool only the words below bump have been handed out. Older pools count in
    // full, including their abandoned tails.
    if (isWithin(block, pools->words, bump)) {
        return true;
    }
    for (const Pool* pool = pools->next; pool != nullptr; pool = pool->next) {
        if (isWithin(block, pool->words, pool->words + poolWords)) {
            return true;
        }
    }
    return false;
}

bool DataAllocator::isOnFreeList(const uint32_t* block, uint32_t n) const
{
    for (const uint32_t* p = freeLists[n]; p != nullptr; p = readLink(p)) {
        if (p == block) {
            return true;
        }
    }
    return false;
}

// Large blocks are looked up by address, and pool blocks by range and then by their exact-size
// free list.
bool DataAllocator::isAllocated(const uint32_t* block, uint32_t n) const
{
    if (block == nullptr) {
        return false;
    }
    n = blockWords(n);
    if (n > poolWords) {
        return isLargeBlock(block);
    }
    if (!isInCarvedSpace(block)) {
        return false;
    }
    // A size at or above tableSize has no free list, so a carved block of that size is counted as
    // allocated.
    return n >= tableSize || !isOnFreeList(block, n);
}

uint32_t DataAllocator::getPoolCount() const
{
    uint32_t count = 0;
    for (const Pool* pool = pools; pool != nullptr; pool = pool->next) {
        ++count;
    }
    return count;
}

uint64_t DataAllocator::largeBytes() const
{
    uint64_t bytes = 0;
    for (const LargeBlock* large = largeBlocks; large != nullptr; large = large->next) {
        // Counts only block words and leaves out the LargeBlock headers.
        bytes += uint64_t{large->words} * sizeof(uint32_t);
    }
    return bytes;
}

std::ostream& DataAllocator::printStats(std::ostream& out) const
{
    // Free words per block size, and in total.
    std::vector<uint64_t> freeWordsBySize(tableSize, 0);
    uint64_t freeWords = 0;
    for (uint32_t k = 0; k < tableSize; ++k) {
        for (const uint32_t* p = freeLists[k]; p != nullptr; p = readLink(p)) {
            // Every block on list k is k words long.
            freeWordsBySize[k] += k;
        }
        freeWords += freeWordsBySize[k];
    }
    const uint32_t poolCount = getPoolCount();
    // Pools are counted at their full size whether or not they have been carved.
    const uint64_t total = poolCount * poolBytes + largeBytes();
    const uint64_t available = static_cast<uint64_t>(end - bump) * sizeof(uint32_t);
    const uint64_t freeBytes = freeWords * sizeof(uint32_t);

    out << "DataAllocator stats: " << poolCount << " pools allocated\n";
    writeStatLine(out, "Total memory             ", total);
    // Abandoned tails and blocks that were not filed because the table could not grow appear under
    // allocated, since they are neither on a list nor above bump.
    writeStatLine(out, "Memory allocated         ", total - (freeBytes + available));
    writeStatLine(out, "Available in current pool", available);
    writeStatLine(out, "Deallocated available    ", freeBytes);
    out << "Details of deallocated memory:";
    for (uint32_t k = 0; k < tableSize; ++k) {
        if (freeWordsBySize[k] != 0) {
            out << " [" << k << "]=";
            base_printSize(out, freeWordsBySize[k] * sizeof(uint32_t));
        }
    }
    return out << "\n";
}

void DataAllocator::printStats(FILE* file) const
{
    io::FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    printStats(out);
}
}
