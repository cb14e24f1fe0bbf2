// Convex-hull lists: one zone per discrete part, the hull of every zone reached with it.
#ifndef QUORVA_STORAGE_HULL_LIST_H
#define QUORVA_STORAGE_HULL_LIST_H

#include "storage/passed_list.h"
#include "storage/passed_waiting_list.h"

namespace storage {
/// The convex-hull passed list (an over-approximation): a successor goes on joined with the
/// recorded hull of its discrete part unless that hull covers it.
class CHPassedList : public CSSPassedList
{
public:
    /// Drops a successor the recorded hull covers (state back to its pool, false); otherwise
    /// joins the hull into it unless it covers the hull, and forwards it.
    bool put(Successor* successor) override;
    /// Replaces the recorded hull of the state's discrete part by its hull joined with the
    /// state's, unless the recorded one covers it. The state's zone becomes that hull.
    void add(SymbolicState* state) override;
};

/// The convex-hull passed/waiting list (an over-approximation): each discrete part keeps one
/// entry, passed or waiting; a state that widens it replaces it and is queued again.
class CHPassedWaitingList : public CSSPassedWaitingList
{
public:
    /// Reduces the state's zone to its hull; drops it (false) when the stored hull covers it,
    /// otherwise replaces the stored entry by the joined hull, queues it and passes it on.
    /// No cost test here; get re-prunes as the exact list does.
    bool put(Successor* successor) override;
};

/// A new convex-hull passed list without a store.
CHPassedList* newCHPassedList();
/// A new convex-hull passed/waiting list with no store, no order and no bound.
CHPassedWaitingList* newCHPassedWaitingList();
}

#endif
