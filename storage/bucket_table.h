// The bucket table shared by every storage: chains of pool records selected by the caller's hash.
#ifndef QUORVA_STORAGE_BUCKET_TABLE_H
#define QUORVA_STORAGE_BUCKET_TABLE_H

#include "storage/handle.h"
#include "storage/record_pool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace storage {

/// Records of the vector storages: {next, header, ...}; the handle names the header, whose
/// high half is the high half of the record's hash.
struct SinglyLinkedRecords
{
    static constexpr int nextWord = -1;
    static constexpr int hashWord = 0;
    static constexpr int backWord = 0;  // unused
    static constexpr bool doubly = false;
};

/// Records of the zone storages: {next, back link, count word, ...}; the handle names the
/// word after the count word, whose high half is the high half of the record's hash.
struct DoublyLinkedRecords
{
    static constexpr int nextWord = -3;
    static constexpr int backWord = -2;
    static constexpr int hashWord = -1;
    static constexpr bool doubly = true;
};

/// A hash table of records that live in its own RecordPool. The bucket of a record is
/// hash & mask; links are handles (0 ends a chain). The table starts with 65536 buckets and
/// doubles when the record count exceeds mask >> shift, moving records by the next bit of
/// the hash high half they keep, up to 2^26 buckets. In doubly linked chains the back link
/// names the link field that points at the record: (bucket << 2) | 1 for a bucket head, the
/// previous record's handle otherwise (handles have clear low bits).
template <typename Records>
class BucketTable
{
public:
    static constexpr uint32_t initialMask = 0xffff;
    static constexpr uint32_t maxMask = 0x3ffffff;

    /// An empty table whose records come from allocator; a non-zero shift doubles it at half
    /// the load.
    BucketTable(base::DataAllocator* allocator, bool shift)
        : records(allocator), shift(shift ? 1 : 0), buckets(initialMask + 1, 0)
    {}

    /// The pool the caller allocates records from.
    RecordPool& pool() { return records; }
    const RecordPool& pool() const { return records; }
    /// Address of the word a handle names.
    uint32_t* word(Handle h) const { return records.at(h); }

    /// First record of the chain of hash, 0 when it is empty.
    Handle first(uint32_t hash) const { return buckets[hash & mask]; }
    /// The record after h in its chain, 0 at the end.
    Handle next(Handle h) const { return word(h)[Records::nextWord]; }
    /// Number of linked records.
    uint32_t size() const { return count; }
    /// The bucket mask (number of buckets - 1).
    uint32_t getMask() const { return mask; }

    /// Links the record h, whose hash word is set, at the head of the chain of hash and
    /// counts it; doubles the table when it is due.
    void insert(Handle h, uint32_t hash)
    {
        linkAtHead(h, hash & mask);
        ++count;
        if (growthAllowed && count > (mask >> shift)) grow();
    }

    /// Unlinks the record h in constant time (doubly linked records only).
    void remove(Handle h)
    {
        static_assert(Records::doubly, "only doubly linked records can be unlinked");
        uint32_t* record = word(h);
        const Handle successor = record[Records::nextWord];
        const Handle back = record[Records::backWord];
        *linkField(back) = successor;
        if (successor != 0) word(successor)[Records::backWord] = back;
        --count;
    }

    /// Forgets every record: empty chains, and the pool's memory given back.
    void clear()
    {
        std::fill(buckets.begin(), buckets.end(), 0);
        count = 0;
        records.reset();
    }

private:
    static constexpr Handle bucketLink(uint32_t bucket) { return (bucket << 2) | 1; }

    Handle* linkField(Handle back)
    {
        if (back & 1) return &buckets[back >> 2];
        return &word(back)[Records::nextWord];
    }

    void linkAtHead(Handle h, uint32_t bucket)
    {
        uint32_t* record = word(h);
        const Handle old = buckets[bucket];
        record[Records::nextWord] = old;
        if (Records::doubly) {
            record[Records::backWord] = bucketLink(bucket);
            if (old != 0) word(old)[Records::backWord] = h;
        }
        buckets[bucket] = h;
    }

    void grow()
    {
        const uint32_t oldSize = mask + 1;
        std::vector<Handle> old(2 * size_t{oldSize}, 0);
        old.swap(buckets);
        mask = 2 * mask + 1;
        for (uint32_t b = 0; b < oldSize; ++b) {
            for (Handle h = old[b]; h != 0;) {
                const Handle following = next(h);
                linkAtHead(h, b + (word(h)[Records::hashWord] & oldSize));
                h = following;
            }
        }
        growthAllowed = mask < maxMask;
    }

    RecordPool records;
    uint32_t count = 0;
    uint32_t mask = initialMask;
    uint8_t shift;
    bool growthAllowed = true;
    std::vector<Handle> buckets;
};

}  // namespace storage

#endif
