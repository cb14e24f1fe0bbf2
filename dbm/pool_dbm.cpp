// DBM body blocks: allocation from the per-dimension free lists, recycling and destruction.
#include "dbm/pool_dbm.h"

#include <algorithm>
#include <new>

#include "dbm/intern_table.h"

namespace dbm {

namespace {
constexpr size_t initialTableSize = 16;
constexpr size_t tableGrowth = 8;

DBMBody** freeLists = nullptr;
size_t freeTableSize = 0;

void growTable(size_t dim)
{
    // The first table has at least 16 entries. Each later growth makes dim + 8 entries, so
    // growTable(20) gives a 28-entry table and leaves headroom above dim.
    size_t newSize = freeLists ? dim + tableGrowth : std::max(dim + tableGrowth, initialTableSize);
    DBMBody** table = new DBMBody*[newSize];
    std::copy(freeLists, freeLists + freeTableSize, table);
    std::fill(table + freeTableSize, table + newSize, nullptr);
    delete[] freeLists;
    freeLists = table;
    freeTableSize = newSize;
}
}  // namespace

DBMBody* DBMBody::allocate(cindex_t dim)
{
    // A block of the same dimension is reused as it is; its header still holds stale fields for
    // the caller to set.
    if (dim < freeTableSize && freeLists[dim]) {
        DBMBody* block = freeLists[dim];
        freeLists[dim] = block->nextBody();
        return block;
    }
    // A new block holds the header followed by the matrix words for dim.
    return static_cast<DBMBody*>(::operator new(sizeof(DBMBody) + sizeof(raw_t) * matrixWords(dim)));
}

DBMBody* DBMBody::create(cindex_t dim)
{
    DBMBody* body = allocate(dim);
    // The info word is set to the dimension alone, so the hash bits and the interned flag are
    // clear.
    body->hash = dim;
    body->refCount = 1;
    return body;
}

DBMBody* DBMBody::createCopy(const raw_t* m, cindex_t dim)
{
    DBMBody* body = create(dim);
    copyMatrix(body->matrix(), m, dim);
    return body;
}

void DBMBody::recycle(DBMBody* block)
{
    cindex_t dim = block->dim();
    // The table is grown until index dim exists, then the block is pushed.
    if (dim >= freeTableSize) growTable(dim);
    // The header's next field doubles as the free-list link.
    block->next = freeLists[dim];
    freeLists[dim] = block;
}

void DBMBody::destroy(DBMBody* body)
{
    // An interned body is unlinked first, so its intern chain never points at a block on the free
    // list.
    if (body->isInterned()) InternTable::unlink(body);
    recycle(body);
}

namespace DBMPool {

void clear()
{
    for (size_t dim = 0; dim < freeTableSize; ++dim) {
        // Blocks are freed one by one, but the table stays allocated for later use.
        while (DBMBody* block = freeLists[dim]) {
            freeLists[dim] = block->nextBody();
            ::operator delete(block);
        }
    }
}

void init()
{
    if (!freeLists) growTable(0);
}

size_t tableSize() { return freeTableSize; }

size_t freeCount(cindex_t dim)
{
    size_t count = 0;
    for (const DBMBody* b = freeHead(dim); b; b = b->nextBody()) ++count;
    return count;
}

const DBMBody* freeHead(cindex_t dim) { return dim < freeTableSize ? freeLists[dim] : nullptr; }

void shutdown()
{
    clear();
    delete[] freeLists;
    freeLists = nullptr;
    freeTableSize = 0;
}

}  // namespace DBMPool

}  // namespace dbm
