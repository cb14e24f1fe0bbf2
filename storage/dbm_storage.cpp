// The DBM storages: saving, loading, releasing, relations and exact merging of encoded zones.
#include "storage/dbm_storage.h"

#include "dbm/dbm.h"
#include "dbm/encoded.h"
#include "dbm/fed.h"
#include "dbm/zone_pair.h"
#include "runtime/exceptions.h"
#include "storage/word_copy.h"

#include <algorithm>
#include <string>

namespace storage {

namespace {

// Where the zone library's writer puts a new record: a block of the storage's pool.
struct RecordTarget
{
    RecordPool* pool;
    // Set by allocateRecord and read by insertNew to find the record, and by releaseRecord to free
    // it.
    Handle block = 0;
};

// Callback of the zone writer: allocates the requested words from the pool and keeps the block so
// the handle can be made from it.
uint32_t* allocateRecord(uint32_t words, void* data)
{
    auto* target = static_cast<RecordTarget*>(data);
    target->block = target->pool->allocate(words);
    return target->pool->at(target->block);
}

// Frees the block allocateRecord gave, which the writer calls when it discards its record.
void releaseRecord(uint32_t*, uint32_t words, void* data)
{
    auto* target = static_cast<RecordTarget*>(data);
    target->pool->deallocate(target->block, words);
}

// True when a bound a on x_i - x_j and a bound b on x_j - x_i leave nothing, counting the
// sum as non-strict when either bound is, so that zones that only touch are not disjoint.
bool disjointAcross(raw_t a, raw_t b)
{
    // An infinite bound leaves the two zones unbounded in that direction, so they cannot be
    // disjoint through it.
    if (a == dbm::rawInfinity || b == dbm::rawInfinity) return false;
    // The sum is taken in 64 bits so that two large bounds cannot overflow.
    return int64_t{a} + b - (a & b & 1) <= 0;
}

// Steps 1 and 2 of the exact merge: the zones meet in every two-clock projection, and share a
// pair of opposite bounds in one of them (or have at most one clock).
bool mayMergeExactly(const raw_t* a, const raw_t* b, cindex_t dim)
{
    // With one clock or none there is no two-clock face to share, so the face test passes from the
    // start.
    bool sharesFace = dim <= 2;
    for (cindex_t i = 1; i < dim; ++i) {
        for (cindex_t j = 0; j < i; ++j) {
            // Row-major positions of the bounds on x_i - x_j and x_j - x_i.
            const size_t ij = size_t{i} * dim + j;
            const size_t ji = size_t{j} * dim + i;
            // Each zone's upper bound is tested against the other's opposite bound, in both
            // directions.
            if (disjointAcross(a[ij], b[ji]) || disjointAcross(b[ij], a[ji])) return false;
            if (!sharesFace) sharesFace = a[ij] == b[ij] && a[ji] == b[ji];
        }
    }
    return sharesFace;
}

}  // namespace

// Plain DBM copies use the copying cache growth; MinDBMStorage passes closingGrowth instead.
DBMStorage::DBMStorage(base::DataAllocator* allocator, bool shift, bool allow16)
    : DBMStorage(allocator, shift, allow16, ZoneCache::copyGrowth)
{}

DBMStorage::DBMStorage(base::DataAllocator* allocator, bool shift, bool allow16, ZoneCache::Growth growth)
    : AbstractZoneStorage(allocator, shift), allow16(allow16),
      scratch(dbm::matrixWords(initialScratchDimension)), cache(growth)
{}

void DBMStorage::setProperty(const char* key, const void* value)
{
    // A null value leaves the current setting unchanged.
    if (key == base::exactRelationKey && value != nullptr) exact = *static_cast<const bool*>(value);
}

void DBMStorage::requireZone(const dbm::dbm_t& zone, const char* operation)
{
    if (zone.isEmpty()) throw Bug(std::string("Zone storage: ") + operation + " of an empty zone");
}

raw_t* DBMStorage::scratchFor(cindex_t dim)
{
    // Grows with a slack of two clocks, so dimension 5 on a scratch of 3 makes room for 7; growing
    // discards the old contents.
    if (dim > scratchDim) {
        scratchDim = dim + 2;
        scratch.assign(dbm::matrixWords(scratchDim), 0);
    }
    return scratch.data();
}

// The returned matrix lives in the scratch buffer, so any later scratchFor call may overwrite it.
const raw_t* DBMStorage::decodeAndCache(Handle h, cindex_t dim)
{
    raw_t* decoded = scratchFor(dim);
    dbm_readEncoded(decoded, encoded(h));
    cache.put(h, decoded, dim);
    return decoded;
}

Handle DBMStorage::reuse(Handle h, const raw_t* matrix, cindex_t dim)
{
    cache.put(h, matrix, dim);
    uint32_t& word = countWord(h);
    // Counts that reach stickyCount never change again, so such records are never freed.
    if ((word & stickyCount) != stickyCount) ++word;
    return h;
}

template <typename Write>
Handle DBMStorage::insertNew(const raw_t* matrix, cindex_t dim, uint32_t hash, Write write)
{
    RecordTarget target{&table.pool()};
    // The writer leaves headerWords free at the block's start for the count word.
    write(&target, allocateRecord, releaseRecord, headerWords);
    const Handle h = RecordPool::wordOf(target.block, headerWords);
    // The count word keeps the hash's upper half with a count of 1: hash 0x12345678 gives
    // 0x12340001.
    countWord(h) = (hash & 0xffff0000) | 1;
    table.insert(h, hash);
    cache.put(h, matrix, dim);
    return h;
}

Handle DBMStorage::save(const dbm::dbm_t& zone, uint32_t hash)
{
    requireZone(zone, "save");
    const cindex_t dim = zone.getDimension();
    // A zone with only the reference clock is not stored; handle 0 stands for it and load rebuilds
    // it.
    if (dim == 1) return 0;
    const raw_t* matrix = zone.getMatrix();
    // Walks the records of this hash and reuses an equal one instead of storing a copy.
    for (Handle h = table.first(hash); h != 0; h = table.next(h))
        if (sameHashHalf(h, hash) && dbm_isEqualToEncoded(matrix, dim, encoded(h)))
            return reuse(h, matrix, dim);
    return insertNew(matrix, dim, hash, [&](void* target, auto allocate, auto release, uint32_t reserved) {
        dbm_writeEncoded(matrix, dim, false, allow16, target, allocate, release, reserved);
    });
}

cindex_t DBMStorage::load(dbm::dbm_t& out, Handle handle)
{
    // Handle 0 loads as the one-clock zone whose only bound is "<= 0".
    if (handle == 0) {
        out = dbm::dbm_t(1);
        out.getMutableMatrix()[0] = dbm::rawLessEqualZero;
        return 1;
    }
    cindex_t dim = 0;
    const raw_t* cached = cache.find(handle, dim);
    if (cached == nullptr) dim = dbm_encodedDimension(encoded(handle));
    // The output matrix is reallocated only when its dimension differs.
    if (out.getDimension() != dim) out = dbm::dbm_t(dim);
    raw_t* matrix = out.getMutableMatrix();
    if (cached != nullptr) {
        copyValues(reinterpret_cast<uint32_t*>(matrix), reinterpret_cast<const uint32_t*>(cached), dim * dim);
    } else {
        dbm_readEncoded(matrix, encoded(handle));
        // A decoded zone is cached so the next load or relation can skip decoding.
        cache.put(handle, matrix, dim);
    }
    return dim;
}

bool DBMStorage::hasZero(Handle handle)
{
    if (handle == 0) return true;
    cindex_t dim = 0;
    if (const raw_t* cached = cache.find(handle, dim)) return dbm_hasZero(cached, dim);
    return dbm_encodedHasZero(encoded(handle));
}

void DBMStorage::release(Handle handle)
{
    if (handle == 0) return;
    uint32_t& word = countWord(handle);
    // Sticky records are shared for good: no count is kept for them.
    if ((word & stickyCount) == stickyCount) return;
    if ((--word & stickyCount) != 0) return;
    // The size is read while the record is still intact, before it leaves table and cache.
    const uint32_t words = recordWords(handle);
    table.remove(handle);
    cache.forget(handle);
    // The handle points past the header, so the block is freed from the header's start.
    table.pool().deallocate(handle - (headerWords << 2), words);
}

void DBMStorage::clear()
{
    table.clear();
    cache.clear();
}

dbm::Relation DBMStorage::relation(const dbm::dbm_t& zone, Handle handle)
{
    requireZone(zone, "relation");
    const cindex_t dim = zone.getDimension();
    const raw_t* matrix = zone.getMatrix();
    if (handle == 0) {
        // Handle 0 is the one-clock zone: only a one-clock zone relates to it.
        if (dim != 1) return dbm::Different;
        // Without exact relations only Subset and Different are reported, so Equal and Superset
        // are never returned on that path.
        return exact ? dbm::Equal : dbm::Subset;
    }
    cindex_t cachedDim = 0;
    if (const raw_t* cached = cache.find(handle, cachedDim)) {
        if (cachedDim != dim) return dbm::Different;
        if (exact) return dbm_relationBoundsFirst(matrix, cached, dim);
        return dbm_isSubsetEq(matrix, cached, dim) ? dbm::Subset : dbm::Different;
    }
    if (!exact) return dbm_relationWithEncoded(matrix, dim, encoded(handle), nullptr);
    raw_t* buffer = scratchFor(dim);
    // Zeroed so that the check below can tell whether the relation decoded the full stored zone
    // into the buffer.
    buffer[0] = 0;
    const dbm::Relation result = dbm_relationWithEncoded(matrix, dim, encoded(handle), buffer);
    // A decoded DBM starts with the bound "<= 0"; the scratch then holds the stored zone.
    if (buffer[0] == dbm::rawLessEqualZero) cache.put(handle, buffer, dim);
    return result;
}

bool DBMStorage::mergeIfExact(dbm::dbm_t& zone, Handle handle)
{
    if (handle == 0) return false;
    requireZone(zone, "merge");
    const cindex_t dim = zone.getDimension();
    // A cached zone answers without touching the encoded record, which a walk over many
    // stored zones would otherwise fetch from memory only to read its dimension.
    cindex_t storedDim = 0;
    const raw_t* stored = cache.find(handle, storedDim);
    if (stored == nullptr) {
        // An uncached record is decoded only when the dimensions match, so records of other
        // dimensions are never decoded.
        storedDim = dimension(handle);
        if (storedDim == dim) stored = decodeAndCache(handle, dim);
    }
    if (storedDim != dim) return false;
    const raw_t* own = zone.getMatrix();
    // The exactness test fails early for nearly every candidate; the face filter, which alone
    // rarely refuses, runs only behind it.
    if (!dbm_isConvexUnionExact(own, stored, dim) || !mayMergeExactly(own, stored, dim)) return false;
    // The exact union replaces the zone in place; the stored record is unchanged.
    zone.convexUnionRaw(stored);
    return true;
}

void DBMStorage::convexUnion(dbm::dbm_t& zone, Handle handle)
{
    // Handle 0 adds nothing to a zone of more clocks.
    if (handle == 0) return;
    requireZone(zone, "convex union");
    const cindex_t dim = zone.getDimension();
    // Unequal dimensions are refused with Bug rather than merged.
    if (dimension(handle) != dim) throw Bug("Zone storage: convex union of zones of different dimensions");
    raw_t* matrix = zone.getMutableMatrix();
    cindex_t cachedDim = 0;
    if (const raw_t* cached = cache.find(handle, cachedDim))
        dbm_convexUnion(matrix, cached, dim);
    else
        dbm_convexUnionWithEncoded(matrix, dim, encoded(handle), scratchFor(dim));
}

// Keeps at least as many zones cached as the longest walk visited, so a repeated walk finds its
// zones decoded.
void DBMStorage::noteWalk(uint32_t zones) { cache.holdAtLeast(zones); }

cindex_t DBMStorage::dimension(Handle handle) const
{
    return handle == 0 ? 1 : dbm_encodedDimension(encoded(handle));
}

MinDBMStorage::MinDBMStorage(base::DataAllocator* allocator, bool shift, bool allow16)
    : DBMStorage(allocator, shift, allow16, ZoneCache::closingGrowth)
{}

Handle MinDBMStorage::save(const dbm::dbm_t& zone, uint32_t hash)
{
    requireZone(zone, "save");
    const cindex_t dim = zone.getDimension();
    if (dim == 1) return 0;
    const raw_t* matrix = zone.getMatrix();
    // One bit per matrix word, rounded up to whole 32-bit words.
    const size_t bitWords = (dbm::matrixWords(dim) + 31) / 32;
    if (graph.size() < bitWords) graph.resize(bitWords);
    uint32_t* bits = graph.data();
    // The minimal graph is computed once and serves both the equality tests and the writing of a
    // new record.
    uint32_t count = dbm_minimalGraph(matrix, dim, bits);
    for (Handle h = table.first(hash); h != 0; h = table.next(h))
        if (sameHashHalf(h, hash) && dbm_isEqualToEncodedWithGraph(matrix, dim, bits, &count, encoded(h)))
            return reuse(h, matrix, dim);
    return insertNew(matrix, dim, hash, [&](void* target, auto allocate, auto release, uint32_t reserved) {
        dbm_writeEncodedWithGraph(matrix, dim, bits, count, allow16, target, allocate, release, reserved);
    });
}

}  // namespace storage
