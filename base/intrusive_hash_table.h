#ifndef QUORVA_BASE_INTRUSIVE_HASH_TABLE_H
#define QUORVA_BASE_INTRUSIVE_HASH_TABLE_H

#include <cstdint>

/// Chained hash table of caller-owned elements that carry their own link and hash. The bucket
/// of an element is given by the top bits of its hash, so doubling splits bucket k into 2k and
/// 2k + 1 without re-hashing. Lookup is the caller's: walk getBucket(hash) comparing own keys.
class IntrusiveHashTable
{
public:
    /// Head of every element; the caller's data follows it and is never read by the table.
    struct Element
    {
        Element* next;  ///< next element of the same bucket, or null
        uint32_t hash;  ///< full hash, set by the caller before insertion
    };

    /// Walks the elements bucket by bucket, each chain from its head. The table must not
    /// change during the walk.
    class Iterator
    {
    public:
        /// Positions on the first element in bucket order.
        explicit Iterator(const IntrusiveHashTable* table);

        /// Stores the current element in out and advances; false when exhausted.
        bool next(Element** out);

    private:
        void loadNonEmptyBucket();

        const IntrusiveHashTable* table;
        uint32_t nextBucket;
        uint32_t bucketCount;
        Element* current;
        Element* lastHead;
    };

    /// Largest number of bits the table accepts.
    static constexpr uint32_t maxBits = 31;

    /// An empty table of 4096 buckets, as init makes it.
    IntrusiveHashTable();
    ~IntrusiveHashTable();
    IntrusiveHashTable(const IntrusiveHashTable&) = delete;
    IntrusiveHashTable& operator=(const IntrusiveHashTable&) = delete;

    /// Makes the table empty with 4096 buckets (limit 8192); a previous bucket array is freed.
    void init();

    /// Makes the table empty with 2^bits buckets (limit 2^(bits+1)); a previous bucket array is
    /// freed. bits above maxBits throw std::invalid_argument.
    void initWithBits(uint32_t bits);

    /// Links element at the head of its bucket and counts it; doubles the table when the count
    /// exceeds the limit. The element must not be in the table already. A table whose buckets
    /// were released is first initialised again.
    void insert(Element* element);

    /// Unlinks an element that is in the table, clears its next field and lowers the count.
    /// Throws std::invalid_argument when the element is not found in its bucket.
    void remove(Element* element);

    /// Detaches the chain of bucket index and returns its head; the count falls by the chain's
    /// length. Throws std::out_of_range for an index not below getBucketCount.
    Element* takeBucket(uint32_t index);

    /// Empties every bucket; the elements are not touched.
    void clear();

    /// Doubles the bucket count, splitting every chain by the next hash bit. Does nothing once
    /// the table has 2^maxBits buckets.
    void grow();

    /// Frees the bucket array; the elements are not touched. Call init before using it again.
    void releaseBuckets();

    /// Head of the chain that holds elements of this hash (null when the buckets were released).
    Element* getBucket(uint32_t hash) const;

    /// Bucket index of a hash.
    uint32_t bucketIndex(uint32_t hash) const;

    /// Asks the processor to fetch the bucket of hash ahead of an insertion or removal.
    void prefetchBucket(uint32_t hash) const
    {
        if (buckets != nullptr) __builtin_prefetch(&buckets[uint64_t{hash} >> shift], 1);
    }

    /// Head of the chain of bucket index (below getBucketCount).
    Element* getBucketAt(uint32_t index) const { return buckets[index]; }

    /// Number of buckets, a power of two.
    uint32_t getBucketCount() const { return bucketCount; }

    /// Number of linked elements.
    uint32_t getCount() const { return count; }

    /// Element count above which the table doubles.
    uint32_t getLimit() const { return limit; }

    /// 32 minus the number of bucket bits.
    uint32_t getShift() const { return shift; }

private:
    Element** buckets = nullptr;
    uint32_t bucketCount = 0;
    uint32_t limit = 0;
    uint32_t shift = 32;
    uint32_t count = 0;
};

#endif
