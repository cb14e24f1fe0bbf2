// The copy storage: every distinct integer vector once, as a plain copy behind a header word.
#ifndef QUORVA_STORAGE_COPY_STORAGE_H
#define QUORVA_STORAGE_COPY_STORAGE_H

#include "base/data_allocator.h"
#include "storage/bucket_table.h"
#include "storage/discrete_storage.h"

#include <cstdint>
#include <new>

namespace storage {

/// Keeps each distinct vector as a record {next, header, [count,] values...}: the header holds
/// the hash high half in bits 16-31 and the count in bits 0-14, or bit 15 (long form) with the
/// count in the word after it. The handle names the header.
class CopyIntStorage : public DiscreteStorage
{
public:
    /// Counts of this or more take the long form.
    static constexpr uint32_t longFormCount = 0x8000;
    /// The largest record the pool can name.
    static constexpr uint64_t maxRecordWords = uint64_t{1} << 30;

    /// An empty storage on allocator (65536 buckets; shift doubles the table at half load).
    CopyIntStorage(base::DataAllocator* allocator, bool shift);

    void loadIndexed(const IndexedNode** out, const IndexedNode* nodes, Handle handle) const override;
    uint32_t loadPointers(const Location** out, Handle handle, const Location* base) const override;
    Handle savePointers(const Location* const* locations, uint32_t n, uint32_t hash,
                        const Location* base) override;
    bool equalPointers(const Location* const* locations, uint32_t n, const Location* base,
                       Handle handle) const override;
    uint32_t load(int32_t* out, Handle handle) const override;
    Handle save(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equal(const int32_t* values, uint32_t n, Handle handle) const override;
    void clear() override;
    void release(Handle) override {}
    uint32_t count(Handle handle) const override;

    /// Number of records in the table.
    uint32_t recordCount() const { return table.size(); }
    /// Number of buckets of the table.
    uint32_t bucketCount() const { return table.getMask() + 1; }
    /// Words the records' pool holds.
    uint64_t reservedWords() const { return table.pool().reservedWords(); }

protected:
    /// The first record of the chain of hash whose header word is header, whose count word
    /// (when hasCountWord) is n and whose data words satisfy same(data); 0 when there is none.
    template <typename Same>
    Handle find(uint32_t hash, uint32_t header, bool hasCountWord, uint32_t n, Same same) const
    {
        for (Handle h = table.first(hash); h != 0; h = table.next(h)) {
            const uint32_t* record = table.word(h);
            if (record[0] == header && (!hasCountWord || record[1] == n) && same(record + 1 + hasCountWord))
                return h;
        }
        return 0;
    }

    /// Allocates a record of header, an optional count word n and dataWords data words, lets
    /// fill(data) write the data, links it and returns its handle.
    template <typename Fill>
    Handle insert(uint32_t hash, uint32_t header, uint32_t n, uint64_t dataWords, bool hasCountWord,
                  Fill fill)
    {
        // A count near 2^32 would wrap the record size and the fill would overrun the block.
        const uint64_t words = 2 + uint64_t{hasCountWord} + dataWords;
        if (words > maxRecordWords) throw std::bad_alloc();
        const Handle block = table.pool().allocate(static_cast<uint32_t>(words));
        const Handle h = RecordPool::wordOf(block, 1);
        uint32_t* record = table.word(h);
        record[0] = header;
        if (hasCountWord) record[1] = n;
        fill(record + 1 + hasCountWord);
        table.insert(h, hash);
        return h;
    }

    BucketTable<SinglyLinkedRecords> table;

private:
    static constexpr uint32_t longFormBit = 0x8000;

    static uint32_t headerFor(uint32_t hash, uint32_t n)
    {
        return (hash & 0xffff0000) | (n < longFormCount ? n : longFormBit);
    }
    /// The values of a record and their count.
    const uint32_t* data(Handle h, uint32_t& n) const;
};

}  // namespace storage

#endif
