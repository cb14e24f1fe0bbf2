// Passed lists: filters that drop successors already recorded as passed; the exact one.
#ifndef QUORVA_STORAGE_PASSED_LIST_H
#define QUORVA_STORAGE_PASSED_LIST_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "storage/css.h"

class SymbolicState;

namespace storage {
/// A filter of successors that forwards only what was not recorded as passed, and the record
/// (add) by which a depth-first checker marks a state as passed when it leaves it.
class PassedList : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    /// Forgets every recorded state.
    virtual void clear() = 0;
    /// Records state (which stays the caller's) as passed.
    virtual void add(SymbolicState* state) = 0;
};

/// The exact passed list: recorded zones in one component of the shared state store; a
/// successor goes on with the zones no recorded zone covers.
class CSSPassedList : public PassedList
{
public:
    CSSPassedList() = default;
    /// Removes the list's entries from the store.
    ~CSSPassedList() override;

    /// Reads "verifier:COLOR_STATE_SET" only: clears the list and moves it to a fresh
    /// component of the new store.
    void setProperty(const char* key, void* value) override;
    /// Drops the covered zones of the successor; false (the state back to its pool) when none
    /// is left. Records nothing.
    bool put(Successor* successor) override;
    /// Records the zones of state no recorded zone covers, removing recorded zones they cover.
    void add(SymbolicState* state) override;
    void clear() override;

protected:
    Counted<CSS> store;
    CSS::ComponentSet ownComponents;
    int component = 0;
};

/// A new exact passed list without a store.
CSSPassedList* newCSSPassedList();
}

#endif
