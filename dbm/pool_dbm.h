// DBM bodies: the shared, reference-counted blocks behind zone handles, and their free lists.
#ifndef QUORVA_DBM_POOL_DBM_H
#define QUORVA_DBM_POOL_DBM_H

#include <cstddef>
#include <cstdint>

#include "base/hash.h"
#include "base/words.h"
#include "dbm/dbm.h"

namespace dbm {

/// Info-word fields of a DBM body: dimension, stored hash bits, interned flag.
constexpr uint32_t bodyDimMask = maxDimension;
constexpr uint32_t bodyHashMask = 0x7fff8000;
constexpr uint32_t bodyInterned = 0x80000000;

/// Matrices of fewer words than this are copied word by word, larger ones as one block.
constexpr size_t largeCopyWords = 180;

/// Copies the dim * dim matrix src into dst.
inline void copyMatrix(raw_t* dst, const raw_t* src, cindex_t dim)
{
    size_t words = size_t(dim) * dim;
    if (words < largeCopyWords)
        base_copyWords(dst, src, words);
    else
        base_copyLargeWords(dst, src, words);
}

/// A shared zone body: intern-chain header {next, back, info}, a reference count, then the
/// dim * dim matrix. The header's hash word is the info word (dimension in bits 0-14, hash
/// bits 15-30, interned flag in bit 31). next also links the free list of the dimension.
struct DBMBody : base_DoublyLinked
{
    int32_t refCount;  // number of handles (and list nodes) sharing the body

    /// The matrix that follows the header.
    raw_t* matrix() { return reinterpret_cast<raw_t*>(this + 1); }
    /// The matrix that follows the header.
    const raw_t* matrix() const { return reinterpret_cast<const raw_t*>(this + 1); }
    /// The dimension stored in the info word.
    cindex_t dim() const { return hash & bodyDimMask; }
    /// True while the body is linked in the intern table.
    bool isInterned() const { return (hash & bodyInterned) != 0; }
    /// The next body of the intern chain or free list.
    DBMBody* nextBody() const { return static_cast<DBMBody*>(next); }

    /// A block for dimension dim from its free list, else a new one; the header is not set.
    static DBMBody* allocate(cindex_t dim);
    /// A block for dim with info word dim and reference count 1; the matrix is not set.
    static DBMBody* create(cindex_t dim);
    /// A new body of dimension dim (count 1) holding a copy of the matrix m.
    static DBMBody* createCopy(const raw_t* m, cindex_t dim);
    /// Pushes the block on the free list of the dimension in its info word.
    static void recycle(DBMBody* block);
    /// Unlinks an interned body from its chain, then recycles it; called at count 0.
    static void destroy(DBMBody* body);

    /// Adds one reference.
    void retain() { ++refCount; }
    /// Drops one reference and destroys the body at 0.
    static void release(DBMBody* body)
    {
        if (--body->refCount == 0) destroy(body);
    }
};

/// The per-dimension free lists of DBM body blocks.
namespace DBMPool {
/// Frees every block on every free list; the table itself stays.
void clear();
/// Number of entries of the free-list table (one list per dimension below it).
size_t tableSize();
/// Number of blocks on the free list of dim (0 when dim is beyond the table).
size_t freeCount(cindex_t dim);
/// The first block on the free list of dim, or null.
const DBMBody* freeHead(cindex_t dim);
/// Creates the free-list table (16 empty lists) when there is none yet.
void init();
/// Frees the free-list table and every block on it (at exit).
void shutdown();
}  // namespace DBMPool

}  // namespace dbm

#endif
