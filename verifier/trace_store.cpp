// The trace store kept in memory, and the reading of chains of records as traces.
#include "verifier/trace_store.h"

#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "runtime/exceptions.h"

int32_t MemoryTraceStore::append(EdgeTuple transition, int32_t parent)
{
    // A parent at or after the new record would make a chain that never reaches a root:
    // append(t, 0) on an empty store would send getTrace(0) round the record for ever.
    if (parent < -1 || parent >= count) throw Bug("Invalid arguments in call to MemoryTraceStore::append");
    if (count == std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    const size_t block = static_cast<size_t>(count >> blockShift);
    if (block == blocks.size()) {
        // Allocate the block and make room for its pointer before anything changes, so that
        // running out of memory leaves the store as it was.
        std::unique_ptr<TraceRecord[]> fresh(new TraceRecord[blockSize]);
        if (blocks.size() == blocks.capacity()) blocks.reserve(blocks.empty() ? 16 : 2 * blocks.size());
        blocks.push_back(std::move(fresh));
    }
    blocks[block][count & (blockSize - 1)] = TraceRecord{transition, parent};
    return count++;
}

void MemoryTraceStore::removeLast()
{
    if (count > 0) --count;
}

Counted<Trace> MemoryTraceStore::getTrace(int32_t index)
{
    if (index == -1) return Counted<Trace>(new NullTrace());
    if (index < -1 || index >= count) throw Bug("Invalid argument in call to MemoryTraceStore::getTrace");
    Counted<MTSTrace> trace(new MTSTrace());
    for (const TraceRecord* record = &at(index); record->parent != -1; record = &at(record->parent))
        trace->prepend(record->transition);
    trace->reset();
    return trace;
}

Counted<Trace> MemoryTraceStore::createTrace(int32_t from, int32_t to)
{
    if (from == to || to == -1 || from >= count || to >= count) return Counted<Trace>(new NullTrace());
    if (to < -1) throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
    Counted<MTSTrace> trace(new MTSTrace());
    for (int32_t i = to; i != from;) {
        const TraceRecord& record = at(i);
        if (record.parent == -1) throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        trace->prepend(record.transition);
        i = record.parent;
    }
    trace->reset();
    return trace;
}
