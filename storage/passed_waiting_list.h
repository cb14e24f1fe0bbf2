// The passed/waiting list interface, its handle on waiting states, and the exact list.
#ifndef QUORVA_STORAGE_PASSED_WAITING_LIST_H
#define QUORVA_STORAGE_PASSED_WAITING_LIST_H

#include <cstdint>
#include <set>
#include <vector>

#include "base/object.h"
#include "pipeline/connectable.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/generator.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "storage/css.h"
#include "storage/statistics.h"
#include "storage/waiting_order.h"

class SymbolicState;
class System;

namespace storage {
/// A handle on one stored waiting state, handed out by a list's get. Not counted: the receiver
/// calls retrieve (any number of times) and then release exactly once, before the next get.
class SymbolicStateReference : public base::Object
{
public:
    /// Writes the referenced state into into (a state of the list's system).
    virtual void retrieve(SymbolicState* into) = 0;
    /// Ends the handling of the state: discard true forgets it, false keeps it as passed.
    virtual void release(bool discard) = 0;
};

/// The end of the successor chain: stores every successor not covered by a stored state as
/// waiting, passes the stored ones on to the connected sink, and hands waiting states out.
class PassedWaitingList : public pipeline::Generator<Successor>,
                          public pipeline::Buffer<Successor, SymbolicStateReference*>
{
public:
    using pipeline::Generator<Successor>::connect;
    /// Sends every successor stored as new to next (not owned).
    void connect(pipeline::Sink<Successor>* next) override { this->next = next; }
    /// A new source of every stored state (the caller deletes it), or null when the list
    /// cannot hand its states out again.
    virtual pipeline::Source<SymbolicStateReference*>* enumerate() = 0;
    /// Forgets every state of the list.
    virtual void clear() = 0;
    /// Number of stored states, passed and waiting; 0 when the list does not keep them.
    virtual int storedCount() const { return 0; }

protected:
    pipeline::Sink<Successor>* next = nullptr;
};

/// A list with auxiliary components that it owns (its waiting order among them) and that
/// receive every property, init and finish.
class CompoundPassedWaitingList : public PassedWaitingList
{
public:
    void setProperty(const char* key, void* value) override { members.setProperty(key, value); }
    void init() override { members.init(); }
    void finish() override { members.finish(); }

protected:
    pipeline::ConnectableCollection members;
};

/// The exact list: waiting and passed states in two components of the shared state store,
/// waiting zones of one discrete part merged when their union is exact, covered states dropped
/// at put, and the cost bound of "verifier:MINCOST" pruning at put and, once per bound, by a
/// walk over the whole store (the re-prune) at the get 1000 gets after the bound arrived.
class CSSPassedWaitingList : public CompoundPassedWaitingList,
                             public AbstractStatisticsProvider,
                             public SymbolicStateReference
{
public:
    /// The payload behind each entry of the store.
    struct key_t
    {
        int32_t traceId;    ///< the state's trace record, -1 for none
        int32_t storeFlag;  ///< the state's store flag
    };

    /// Number of gets between a new bound and its re-prune.
    static constexpr int repruneGets = 1000;

    CSSPassedWaitingList() = default;
    /// Retires every queued entry and removes the list's entries from the store.
    ~CSSPassedWaitingList() override;

    void setProperty(const char* key, void* value) override;

    /// Stores the part of the successor's state no stored state covers; false when none is left
    /// (the state then went back to its pool) or the cost bound prunes it.
    bool put(Successor* successor) override;
    /// Hands out the next waiting state; false when none is left.
    bool get(SymbolicStateReference** out) override;
    /// Number of waiting entries.
    int size() const override;
    int storedCount() const override;
    /// 1: passed plus waiting entries; 2: waiting entries; others throw Bug.
    int statistic(int id) override;
    pipeline::Source<SymbolicStateReference*>* enumerate() override;
    void clear() override;

    void retrieve(SymbolicState* into) override;
    void release(bool discard) override;

    /// Gets left before the pending re-prune, -1 when none is pending.
    int repruneCountdown() const { return countdown; }

protected:
    /// Removes every entry of the store that the bound prunes; answers how many.
    int reprune();
    /// Writes the payload of s into the new waiting entry that holds zone and queues it; the
    /// entry is removed and freed when queueing fails.
    void queueEntry(CSS::Entry* entry, const SymbolicState& s, const dbm::dbm_t& zone);
    CSS::Entry* currentEntry() const { return CSS::entryOf(current); }

    Counted<CSS> store;
    StateOrder<key_t*>* order = nullptr;
    key_t* current = nullptr;
    CSS::ComponentSet ownComponents;
    int passedComponent = 0;
    int waitingComponent = 0;
    System* system = nullptr;
    pipeline::CostFunction pruning = nullptr;
    int countdown = -1;
    int bound = 0x3fffffff;

private:
    class Enum;
    std::vector<dbm::dbm_t> absorbed;  // scratch of put: zones merged into other entries
};

/// A new exact list with no store, no order and no bound.
CSSPassedWaitingList* newCSSPassedWaitingList();
}

#endif
