// The exact passed/waiting list over the shared state store, and its enumeration of states.
#include "storage/passed_waiting_list.h"

#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/list_support.h"

namespace storage {
/// Hands out every entry of the list's components once, in the store's order; release does
/// nothing, so the states stay where they are.
class CSSPassedWaitingList::Enum : public pipeline::Source<SymbolicStateReference*>,
                                   public SymbolicStateReference
{
public:
    // Members are built in declaration order, so the copy in components exists before firstEntry
    // is given its address, and the walk never points into the caller's set.
    Enum(CSS& store, const CSS::ComponentSet& components)
        : store(store), components(components), position(store.firstEntry(this->components))
    {}

    bool get(SymbolicStateReference** out) override
    {
        if (position.entry == nullptr) return false;
        // current is taken before nextEntry moves position on, so retrieve still reads the entry
        // just handed out.
        current = static_cast<key_t*>(CSS::payloadOf(position.entry));
        store.nextEntry(position);
        *out = this;
        return true;
    }

    void retrieve(SymbolicState* into) override
    {
        store.retrieveState(CSS::entryOf(current), into);
        into->storeFlag = current->storeFlag;
        into->traceId = current->traceId;
    }

    // Enumeration neither passes nor discards, so entries stay in their components.
    void release(bool /*discard*/) override {}

private:
    CSS& store;
    const CSS::ComponentSet components;  // the walk keeps a pointer to it
    CSS::Iterator position;
    key_t* current = nullptr;
};

CSSPassedWaitingList::~CSSPassedWaitingList()
{
    // Draining the order first retires each queued entry: one still stored has its queued mark
    // cleared, one already at component 0 is freed; only then are the components moved to 0.
    key_t* payload;
    while (order != nullptr && order->get(&payload)) retireEntry(CSS::entryOf(payload));
    if (store.get() != nullptr) store->moveComponents(ownComponents, 0);
}

void CSSPassedWaitingList::setProperty(const char* key, void* value)
{
    if (key == pipeline::colorStateSetKey) {
        // clear needs both a store and an order, so a list still being set up has nothing to
        // clear.
        if (store.get() != nullptr && order != nullptr) clear();
        store = pipeline::colorStateSetKey.unwrap(value);
        passedComponent = store->newComponent();
        waitingComponent = store->newComponent();
        ownComponents = {passedComponent, waitingComponent};
    } else if (key == pipeline::stateOrderKey) {
        if (store.get() != nullptr && order != nullptr) clear();
        // An unknown kind makes newStateOrder return null, leaving the list without an order.
        order = nullptr;
        StateOrder<key_t*>* fresh = newStateOrder<key_t*>(*pipeline::stateOrderKey.unwrap(value));
        members.add(fresh);
        order = fresh;
    } else if (key == pipeline::minCostKey) {
        bound = *pipeline::minCostKey.unwrap(value);
        // The countdown starts only when the bound is on; a bound of noBound or above leaves it as
        // it was.
        if (bound < noBound) countdown = repruneGets;
    } else if (key == pipeline::pruningKey) {
        pruning = pipeline::pruningKey.unwrap(value);
    } else if (key == pipeline::systemKey) {
        system = pipeline::systemKey.unwrap(value);
    } else if (key == pipeline::statisticsKey) {
        StatisticsCollector* collector = pipeline::statisticsKey.unwrap(value);
        setCollector(collector);
        if (collector != nullptr) {
            // Ids 1 and 2 are the ones statistic answers.
            collector->add({1, this, "Passed/Waiting set", "Size", "states", false, true, 1});
            collector->add({2, this, "Passed/Waiting set", "Load", "states", false, true, 1});
        }
    }
    // Every key also reaches the members, including an order added just above.
    CompoundPassedWaitingList::setProperty(key, value);
}

bool CSSPassedWaitingList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    // The cost bound is checked before any store lookup; coverage is then checked against both the
    // passed and the waiting component.
    if (releaseIfPruned(pruning, bound, s)) return false;
    const CSS::Key key = store->makeKey(s);
    if (releaseIfCovered(*store, key, s, ownComponents)) return false;
    // The zone must be mutable before absorbed zones are removed from it below.
    s->zone.setMutable();
    absorbed.clear();
    for (const dbm::dbm_t& zone : s->zone) {
        CSS::Entry* entry = insertNewEntry(*store, key, zone, waitingComponent, sizeof(key_t));
        // Only states without a trace id are offered for merging; when setWaiting leaves the new
        // entry at component 0, its zone went into another waiting entry, so it is freed and not
        // queued.
        if (s->traceId < 0) {
            store->setWaiting(entry, &zone);
            if (entry->component() == 0) {
                CSS::freeEntry(entry);
                // Removal waits until after the loop because s->zone is being walked.
                absorbed.push_back(zone);
                continue;
            }
        }
        queueEntry(entry, *s, zone);
    }
    for (const dbm::dbm_t& zone : absorbed) s->zone.removeThisDBM(zone);
    absorbed.clear();
    // When every zone was merged away, nothing new remains to forward.
    if (s->zone.isEmpty()) {
        s->release();
        return false;
    }
    next->put(successor);
    return true;
}

void CSSPassedWaitingList::queueEntry(CSS::Entry* entry, const SymbolicState& s, const dbm::dbm_t& zone)
{
    auto* payload = static_cast<key_t*>(CSS::payloadOf(entry));
    payload->traceId = s.traceId;
    payload->storeFlag = s.storeFlag;
    try {
        queueWithZone(*order, s, zone, payload);
    } catch (...) {
        // The entry is removed from the store before it is freed, so the store holds no freed
        // entry.
        store->removeEntry(entry);
        CSS::freeEntry(entry);
        throw;
    }
}

bool CSSPassedWaitingList::get(SymbolicStateReference** out)
{
    // The countdown stops at -1: decrementing it on every get would overflow after 2^31 gets
    // without a bound and start a re-prune nobody asked for.
    if (countdown >= 0 && countdown-- == 0) reprune();
    while (order->get(&current)) {
        CSS::Entry* entry = currentEntry();
        // Entries moved out of the waiting component while queued, by a re-prune or otherwise, are
        // retired and skipped.
        if (entry->component() == waitingComponent) {
            *out = this;
            return true;
        }
        retireEntry(entry);
    }
    return false;
}

int CSSPassedWaitingList::reprune()
{
    if (pruning == nullptr || bound >= noBound) return 0;
    int removed = 0;
    // The scratch state comes from the system set by "systemKey" and goes back to its pool on
    // return.
    PooledState scratch(system->takeState());
    // The walk covers every component of the store, not only this list's.
    CSS::Iterator it = store->firstEntry(CSS::allComponents);
    while (it.entry != nullptr) {
        CSS::Entry* entry = it.entry;
        // The iterator moves on before the entry can be moved to component 0.
        store->nextEntry(it);
        store->retrieveState(entry, scratch.get());
        if (pruning(scratch.get()) >= bound) {
            // Pruned entries are only moved to component 0; queued ones are freed later when get
            // retires them.
            store->setComponent(entry, 0);
            ++removed;
        }
    }
    return removed;
}

int CSSPassedWaitingList::size() const
{
    return store.get() == nullptr ? 0 : static_cast<int>(store->entryCount(waitingComponent));
}

int CSSPassedWaitingList::storedCount() const
{
    if (store.get() == nullptr) return 0;
    return static_cast<int>(store->entryCount(passedComponent) + store->entryCount(waitingComponent));
}

int CSSPassedWaitingList::statistic(int id)
{
    if (id == 1) return storedCount();
    if (id == 2) return size();
    // unknownStatistic handles every other id.
    unknownStatistic();
}

pipeline::Source<SymbolicStateReference*>* CSSPassedWaitingList::enumerate()
{
    // The caller deletes the source; it copies ownComponents.
    return new Enum(*store, ownComponents);
}

void CSSPassedWaitingList::clear()
{
    key_t* payload;
    while (order != nullptr && order->get(&payload)) retireEntry(CSS::entryOf(payload));
    if (store.get() != nullptr) store->moveComponents(ownComponents, 0);
    // Clearing also switches the bound off and cancels a pending re-prune.
    bound = noBound;
    countdown = -1;
}

void CSSPassedWaitingList::retrieve(SymbolicState* into)
{
    store->retrieveState(currentEntry(), into);
    into->storeFlag = current->storeFlag;
    into->traceId = current->traceId;
}

void CSSPassedWaitingList::release(bool discard)
{
    CSS::Entry* entry = currentEntry();
    // A discarded entry goes to component 0; a kept one loses its entry data and moves to the
    // passed component.
    if (discard) {
        store->setComponent(entry, 0);
    } else {
        store->freeEntryData(entry);
        store->setComponent(entry, passedComponent);
        // Entries of states with a trace id were never marked waiting; they merge once passed.
        if (entry->component() != 0) store->setWaiting(entry, nullptr);
    }
    // A kept entry now belongs to the store alone; a discarded one is freed.
    retireEntry(entry);
}

CSSPassedWaitingList* newCSSPassedWaitingList() { return new CSSPassedWaitingList(); }
}
