// The interface of the zone storages: hash-consed zones with reference counts, and their relations.
#ifndef QUORVA_STORAGE_ZONE_STORAGE_H
#define QUORVA_STORAGE_ZONE_STORAGE_H

#include "base/data_allocator.h"
#include "base/object.h"
#include "dbm/constraints.h"
#include "dbm/zone_handle.h"
#include "storage/bucket_table.h"
#include "storage/handle.h"

#include <cstdint>

namespace base {
/// The property key "base:EXACT_RELATION", compared by address: its value points to a bool
/// that switches the zone storages between exact relations and inclusion tests.
extern const char* const exactRelationKey;
}

namespace storage {

/// Stores zones once each with a reference count and hands out one-word handles; handle 0
/// is the zone of dimension 1. The caller supplies the hash of the zone: base_hashWords over
/// its dimension x dimension matrix, seed 0. Zones passed in must hold a DBM (not the empty
/// handle); Bug is raised otherwise. A stored zone and a zone of another dimension are
/// Different.
class ZoneStorage : public base::Object
{
public:
    /// Reads the keys the storage understands; others, and null values, are ignored.
    virtual void setProperty(const char* key, const void* value);
    /// Makes out an unshared DBM equal to the stored zone; returns its dimension.
    virtual cindex_t load(dbm::dbm_t& out, Handle handle) = 0;
    /// True when the stored zone contains the valuation with every clock 0.
    virtual bool hasZero(Handle handle) = 0;
    /// Stores the zone (hash-consed), or raises the reference count of its equal.
    virtual Handle save(const dbm::dbm_t& zone, uint32_t hash) = 0;
    /// Drops one reference; the record is freed at 0. A count that reached 0xffff is sticky.
    virtual void release(Handle handle) = 0;
    /// Forgets every record; earlier handles other than 0 lose their meaning.
    virtual void clear() = 0;
    /// Relation of the zone to the stored zone: Subset when the zone is included in it.
    virtual dbm::Relation relation(const dbm::dbm_t& zone, Handle handle) = 0;
    /// Replaces the zone by its convex union with the stored zone when that union adds no
    /// valuation outside the two; true when it did.
    virtual bool mergeIfExact(dbm::dbm_t& zone, Handle handle) = 0;
    /// True when relation answers exact relations, false when it only tests inclusion.
    virtual bool isExactRelation() const = 0;
    /// Replaces the zone by its convex union with the stored zone (same dimension).
    virtual void convexUnion(dbm::dbm_t& zone, Handle handle) = 0;
    /// Dimension of the stored zone.
    virtual cindex_t dimension(Handle handle) const = 0;
    /// Tells the storage that a walk visited zones stored zones in turn (the zones of one
    /// discrete state, which the next walks visit again), so that a storage that keeps zones
    /// unpacked can keep that many. Nothing by default.
    virtual void noteWalk(uint32_t zones) { static_cast<void>(zones); }
};

/// The base of the zone storages: a table of doubly linked records {next, back link, count
/// word, encoded zone...}, the handle naming the encoded zone, whose count word keeps the
/// hash high half in bits 16-31 and the reference count in bits 0-15.
class AbstractZoneStorage : public ZoneStorage
{
public:
    /// A reference count that is never raised or lowered again.
    static constexpr uint32_t stickyCount = 0xffff;

    /// An empty storage on allocator (65536 buckets; shift doubles the table at half load).
    AbstractZoneStorage(base::DataAllocator* allocator, bool shift);

    /// Number of records in the table.
    uint32_t recordCount() const { return table.size(); }
    /// Number of buckets of the table.
    uint32_t bucketCount() const { return table.getMask() + 1; }
    /// The reference count of a stored zone (0 for handle 0).
    uint32_t referenceCount(Handle handle) const { return handle == 0 ? 0 : countWord(handle) & stickyCount; }
    /// Words of the record of a stored zone, header included (0 for handle 0).
    uint32_t recordWords(Handle handle) const;

protected:
    /// Words before the encoded zone.
    static constexpr uint32_t headerWords = 3;

    uint32_t& countWord(Handle h) const { return table.word(h)[-1]; }
    /// The encoded zone of a handle.
    const uint32_t* encoded(Handle h) const { return table.word(h); }

    BucketTable<DoublyLinkedRecords> table;
};

}  // namespace storage

#endif
