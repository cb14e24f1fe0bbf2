// Internal helpers of the passed and passed/waiting lists; not for users of the lists.
#ifndef QUORVA_STORAGE_LIST_SUPPORT_H
#define QUORVA_STORAGE_LIST_SUPPORT_H

#include <cstdint>

#include "dbm/zone_handle.h"
#include "pipeline/property_keys.h"
#include "runtime/symbolic_state.h"
#include "storage/css.h"
#include "storage/waiting_order.h"

namespace storage {
/// The infinite cost: a bound of this value or above switches pruning off.
constexpr int noBound = 0x3fffffff;

/// True when the pruning function rates state at or above a bound that is switched on.
inline bool isPruned(pipeline::CostFunction pruning, int bound, const SymbolicState* state)
{
    return pruning != nullptr && bound < noBound && pruning(state) >= bound;
}

/// Releases state to its pool when the pruning function cuts it off; true when it did.
inline bool releaseIfPruned(pipeline::CostFunction pruning, int bound, SymbolicState* state)
{
    if (!isPruned(pruning, bound, state)) return false;
    state->release();
    return true;
}

/// Releases state to its pool when the stored zones of key in components cover it (the covered
/// DBMs are removed from its zone otherwise); true when it did.
inline bool releaseIfCovered(CSS& store, const CSS::Key& key, SymbolicState* state,
                             const CSS::ComponentSet& components)
{
    if (!store.eliminateCovered(key, state->zone, components, components, components)) return false;
    state->release();
    return true;
}

/// A state taken from a system's pool for the life of the guard, then given back.
class PooledState
{
public:
    explicit PooledState(SymbolicState* state) : state(state) {}
    ~PooledState() { state->release(); }
    PooledState(const PooledState&) = delete;
    PooledState& operator=(const PooledState&) = delete;
    SymbolicState* get() const { return state; }

private:
    SymbolicState* state;
};

/// A new waiting order of kind 0 (queue), 1 (stack) or 2 (priority); null for any other kind.
template <typename T>
StateOrder<T>* newStateOrder(int kind)
{
    switch (kind) {
    case 0:
        return new QueueOrder<T>();
    case 1:
        return new StackOrder<T>();
    case 2:
        return new PriorityOrder<T>();
    default:
        return nullptr;
    }
}

/// Queues item for the discrete part of state with zone alone as its zone, through a scratch
/// state from the pool (the order reads it only for a priority).
template <typename T>
void queueWithZone(StateOrder<T>& order, const SymbolicState& state, const dbm::dbm_t& zone, const T& item)
{
    PooledState scratch(state.cloneDiscrete());
    scratch.get()->zone.assignDBM(zone);
    order.put(scratch.get(), item);
}

/// Inserts zone of key's state into component in a fresh entry with payloadBytes of payload.
/// The entry is freed again when insert fails.
inline CSS::Entry* insertNewEntry(CSS& store, const CSS::Key& key, const dbm::dbm_t& zone, int component,
                                  size_t payloadBytes)
{
    CSS::Entry* entry = CSS::allocateEntry(payloadBytes);
    try {
        store.insert(key, zone, component, entry);
    } catch (...) {
        CSS::freeEntry(entry);
        throw;
    }
    return entry;
}

/// Ends a list's hold on a queued entry: an entry still stored now belongs to the store alone,
/// an entry removed while queued is freed.
inline void retireEntry(CSS::Entry* entry)
{
    if (entry->component() != 0) {
        entry->clearQueued();
    } else {
        CSS::freeEntry(entry);
    }
}
}

#endif
