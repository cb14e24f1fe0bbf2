// The exact passed list over one component of the shared state store.
#include "storage/passed_list.h"

#include "runtime/symbolic_state.h"
#include "storage/list_support.h"

namespace storage {
// Moving the list's own component to component 0 takes its entries out of the shared store; a list
// that never received a store has nothing to move.
CSSPassedList::~CSSPassedList()
{
    if (store.get() != nullptr) store->moveComponents(ownComponents, 0);
}

void CSSPassedList::setProperty(const char* key, void* value)
{
    if (key != pipeline::colorStateSetKey) return;
    // Clearing before the reference is replaced moves the old component out of the old store, not
    // the new one.
    clear();
    store = pipeline::colorStateSetKey.unwrap(value);
    component = store->newComponent();
    ownComponents = {component};
}

bool CSSPassedList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    static const CSS::ComponentSet none;
    // The only difference from add is the empty first component set; put records nothing and only
    // drops the successor's covered zones.
    if (store->eliminateCovered(store->makeKey(s), s->zone, none, ownComponents, ownComponents)) {
        s->release();
        return false;
    }
    next->put(successor);
    return true;
}

void CSSPassedList::add(SymbolicState* state)
{
    const CSS::Key key = store->makeKey(state);
    if (store->eliminateCovered(key, state->zone, ownComponents, ownComponents, ownComponents)) return;
    // Each zone left after elimination gets its own entry with no payload; clearQueued is needed
    // because this list never queues, so by retireEntry's rule the store alone holds the entry.
    for (const dbm::dbm_t& zone : state->zone) insertNewEntry(*store, key, zone, component, 0)->clearQueued();
}

void CSSPassedList::clear()
{
    // The component number is kept, so later adds still go to the same component.
    if (store.get() != nullptr) store->moveComponents(ownComponents, 0);
}

CSSPassedList* newCSSPassedList() { return new CSSPassedList(); }
}
