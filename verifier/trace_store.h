// The trace store: one record per kept successor, naming its transition and its predecessor.
#ifndef QUORVA_VERIFIER_TRACE_STORE_H
#define QUORVA_VERIFIER_TRACE_STORE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "runtime/counted.h"
#include "runtime/edge_tuple.h"
#include "verifier/trace.h"

/// The record of one state: the interned transition that produced it (null for an initial
/// state) and the index of its predecessor's record (-1 for an initial state).
struct TraceRecord
{
    EdgeTuple transition;
    int32_t parent;
};

/// A store of trace records, indexed from 0 in the order they were added (reference counted).
class TraceStore : public base::Object
{
public:
    /// Adds a record at the end and returns its index, the number of records before the call.
    /// parent is -1 or the index of a record already stored.
    virtual int32_t append(EdgeTuple transition, int32_t parent) = 0;
    /// Removes the record added last.
    virtual void removeLast() = 0;
    /// The transitions from the root of index's chain down to index, the root's own left out;
    /// a NullTrace for -1. Already reset.
    virtual Counted<Trace> getTrace(int32_t index) = 0;
    /// The transitions after from down to to, along to's chain: from's own left out, to's
    /// included. Empty when from equals to, to is -1 or either is not a stored index. Already
    /// reset. Raises Bug when from is not an ancestor of to.
    virtual Counted<Trace> createTrace(int32_t from, int32_t to) = 0;
};

/// The records in memory, in blocks of 64 that are allocated as the store grows and kept
/// until the store dies; append and removeLast are constant time and allocate only when a new
/// block is needed. An append that runs out of memory raises std::bad_alloc and adds nothing.
class MemoryTraceStore : public TraceStore
{
public:
    /// Raises Bug when parent is neither -1 nor a stored index (a parent must come first).
    int32_t append(EdgeTuple transition, int32_t parent) override;
    /// Does nothing on an empty store.
    void removeLast() override;
    /// Raises Bug for an index that is neither -1 nor stored.
    Counted<Trace> getTrace(int32_t index) override;
    Counted<Trace> createTrace(int32_t from, int32_t to) override;

    /// Number of records.
    int32_t size() const { return count; }
    /// The record at index, which must be stored.
    const TraceRecord& at(int32_t index) const;

private:
    static constexpr int32_t blockShift = 6;
    static constexpr int32_t blockSize = 1 << blockShift;  ///< records per block

    std::vector<std::unique_ptr<TraceRecord[]>> blocks;
    int32_t count = 0;
};

inline const TraceRecord& MemoryTraceStore::at(int32_t index) const
{
    return blocks[static_cast<size_t>(index >> blockShift)][index & (blockSize - 1)];
}

#endif
