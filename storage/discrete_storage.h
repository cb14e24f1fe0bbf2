// The interface of the integer-vector storages: hash-consed vectors of 32-bit values.
#ifndef QUORVA_STORAGE_DISCRETE_STORAGE_H
#define QUORVA_STORAGE_DISCRETE_STORAGE_H

#include "base/object.h"
#include "storage/handle.h"

#include <cstdint>

class Location;

namespace storage {

/// A node of the table that loadIndexed walks: a position and the next node of its chain.
struct IndexedNode
{
    int32_t position;
    const IndexedNode* next;
};

/// Stores vectors of 32-bit integers once each (equal vectors give the identical handle) and
/// hands out one-word handles; handle 0 is the empty vector. The caller supplies the hash of
/// what it stores: any 32-bit function of exactly the stored values, for example
/// base_hashWords over them (for location vectors, over the location indexes).
///
/// Location vectors are kept as indexes into the system's table of location records, never
/// as truncated pointers: the pointer operations take the locations and the table's first
/// record (base) and store (location - base), at most 65535.
///
/// Mask words select positions: bit i of word w selects position 32w + i; only positions
/// below the vector's count take part.
class DiscreteStorage : public base::Object
{
public:
    /// For each stored value v, walks the chain of nodes from nodes + v and sets
    /// out[node->position] to each node. The values must be positions of nodes.
    virtual void loadIndexed(const IndexedNode** out, const IndexedNode* nodes, Handle handle) const = 0;
    /// Writes base + index for each stored location index; returns the count.
    virtual uint32_t loadPointers(const Location** out, Handle handle, const Location* base) const = 0;
    /// Stores the indexes (locations[i] - base) of n locations of the table that starts at base.
    virtual Handle savePointers(const Location* const* locations, uint32_t n, uint32_t hash,
                                const Location* base) = 0;
    /// True when the handle holds exactly these locations of the table at base.
    virtual bool equalPointers(const Location* const* locations, uint32_t n, const Location* base,
                               Handle handle) const = 0;

    /// Writes the stored values to out; returns their count.
    virtual uint32_t load(int32_t* out, Handle handle) const = 0;
    /// Stores n values (hash-consed); n = 0 gives 0.
    virtual Handle save(const int32_t* values, uint32_t n, uint32_t hash) = 0;
    /// True when the handle holds exactly these n values.
    virtual bool equal(const int32_t* values, uint32_t n, Handle handle) const = 0;

    /// Writes the stored values, in order, to the positions below n whose mask bit is set and
    /// 0 to the others; returns the stored count.
    virtual uint32_t loadMasked(int32_t* out, uint32_t n, Handle handle, const uint32_t* mask) const;
    /// Stores the values of the selected positions, in position order; none selected gives 0.
    virtual Handle saveMasked(const int32_t* values, uint32_t n, const uint32_t* mask, uint32_t maskWords,
                              uint32_t hash);
    /// True when the handle holds exactly the values of the selected positions.
    virtual bool equalMasked(const int32_t* values, uint32_t n, Handle handle, const uint32_t* mask,
                             uint32_t maskWords) const;

    /// Forgets every record; earlier handles other than 0 lose their meaning.
    virtual void clear() = 0;
    /// Gives up one use of a handle; vectors are kept until clear.
    virtual void release(Handle handle) = 0;
    /// Number of values the handle holds.
    virtual uint32_t count(Handle handle) const = 0;
};

}  // namespace storage

#endif
