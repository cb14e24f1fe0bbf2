// The compressed storage: integer vectors bit-packed in records, short ones inside the handle.
#ifndef QUORVA_STORAGE_COMPRESSED_STORAGE_H
#define QUORVA_STORAGE_COMPRESSED_STORAGE_H

#include "storage/copy_storage.h"
#include "storage/int_packing.h"

#include <cstdint>

namespace storage {

/// Keeps vectors in as few bits per value as their magnitudes need (storage/int_packing.h):
/// runs of 0 or -1 and short vectors of small values live in the handle itself and take no
/// memory; the others are records of packed fields in the table of CopyIntStorage. Location
/// vectors are kept as unsigned indexes, or as differences of neighbouring indexes when those
/// are smaller. Equal vectors always give the identical handle.
class CompressIntStorage : public CopyIntStorage
{
public:
    /// An empty storage on allocator (65536 buckets; shift doubles the table at half load).
    CompressIntStorage(base::DataAllocator* allocator, bool shift);

    void loadIndexed(const IndexedNode** out, const IndexedNode* nodes, Handle handle) const override;
    uint32_t loadPointers(const Location** out, Handle handle, const Location* base) const override;
    Handle savePointers(const Location* const* locations, uint32_t n, uint32_t hash,
                        const Location* base) override;
    bool equalPointers(const Location* const* locations, uint32_t n, const Location* base,
                       Handle handle) const override;
    uint32_t load(int32_t* out, Handle handle) const override;
    Handle save(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equal(const int32_t* values, uint32_t n, Handle handle) const override;
    uint32_t count(Handle handle) const override;

private:
    /// The fields of an inline or record handle; h must stay alive while they are read.
    packing::Fields fieldsOf(const Handle& h) const;
    /// Calls visit(k, value) for the values of a non-empty handle in order, as signed integers
    /// or as unsigned indexes, until visit answers false; false when it did.
    template <typename Visit>
    bool decode(Handle h, bool asIndexes, Visit visit) const;
    /// Stores n fields value(k) of width code code as a record (hash-consed).
    template <typename Value>
    Handle saveRecord(uint32_t hash, uint32_t n, uint32_t code, bool differences, Value value);
};

}  // namespace storage

#endif
