// The convex-hull passed list and passed/waiting list.
#include "storage/hull_list.h"

#include "runtime/symbolic_state.h"
#include "storage/list_support.h"

namespace storage {
namespace {
/// What relating a hull to the stored entry of its discrete part decided.
enum class HullVerdict
{
    covered,  ///< the stored hull covers the new one: drop it
    replace   ///< the new hull (joined with the stored one where needed) replaces the entry
};

/// Relates the one-zone federation of state to entry and joins the stored zone into it when
/// neither covers the other.
HullVerdict relateHull(CSS& store, SymbolicState* state, const CSS::Entry* entry)
{
    switch (store.relateAndEliminate(state->zone, traceMeasure(*state), entry)) {
    case CSS::neitherCovered:
        store.convexUnionWithEntry(state->zone, entry);
        return HullVerdict::replace;
    case CSS::storedCovered:
        return HullVerdict::replace;
    default:
        return HullVerdict::covered;
    }
}
}

bool CHPassedList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const CSS::Iterator it = store->findKey(store->makeKey(s), ownComponents);
    if (it.entry != nullptr && relateHull(*store, s, it.entry) == HullVerdict::covered) {
        s->release();
        return false;
    }
    next->put(successor);
    return true;
}

void CHPassedList::add(SymbolicState* state)
{
    const CSS::Key key = store->makeKey(state);
    state->zone.convexHull();
    const CSS::Iterator it = store->findKey(key, ownComponents);
    if (it.entry != nullptr) {
        if (relateHull(*store, state, it.entry) == HullVerdict::covered) return;
        store->setComponent(it.entry, 0);
    }
    insertNewEntry(*store, key, *state->zone.begin(), component, 0)->clearQueued();
}

bool CHPassedWaitingList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const CSS::Key key = store->makeKey(s);
    const CSS::Iterator it = store->findKey(key, ownComponents);
    s->zone.convexHull();
    if (it.entry != nullptr) {
        if (relateHull(*store, s, it.entry) == HullVerdict::covered) {
            s->release();
            return false;
        }
        store->setComponent(it.entry, 0);
    }
    const dbm::dbm_t& hull = *s->zone.begin();
    queueEntry(insertNewEntry(*store, key, hull, waitingComponent, sizeof(key_t)), *s, hull);
    next->put(successor);
    return true;
}

CHPassedList* newCHPassedList() { return new CHPassedList(); }
CHPassedWaitingList* newCHPassedWaitingList() { return new CHPassedWaitingList(); }
}
