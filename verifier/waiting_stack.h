// The last-in first-out store of pending transitions of the depth-first checkers.
#ifndef QUORVA_VERIFIER_WAITING_STACK_H
#define QUORVA_VERIFIER_WAITING_STACK_H

#include <deque>

#include "pipeline/connectable.h"
#include "pipeline/successor.h"

/// Pairs (source state, transition) handed out newest first. The stack never owns or releases
/// the states its entries refer to; the transitions are interned, so they outlive the
/// producer's working buffer. Conditions are never kept.
class WaitingStack : public pipeline::Buffer<Successor, Successor>
{
public:
    /// Stores {state, interned transition}; a successor with the empty transition (the end
    /// marker of a batch) is ignored. Always true.
    bool put(Successor* successor) override;
    /// Moves the newest entry into out (condition null); false, out untouched, when empty.
    bool get(Successor* out) override;
    int size() const override { return static_cast<int>(entries.size()); }
    /// Removes every entry; the states are left alone.
    void clear() { entries.clear(); }

private:
    struct Entry
    {
        SymbolicState* state;
        EdgeTuple transition;
    };
    std::deque<Entry> entries;
};

#endif
