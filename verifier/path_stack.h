// The current path of a depth-first search, as the liveness and robust checkers keep it, and
// the cycles a successor closes on it.
#ifndef QUORVA_VERIFIER_PATH_STACK_H
#define QUORVA_VERIFIER_PATH_STACK_H

#include <cstdint>
#include <functional>
#include <vector>

#include "base/intrusive_hash_table.h"
#include "dbm/fed.h"
#include "pipeline/successor.h"
#include "runtime/edge_tuple.h"
#include "runtime/symbolic_state.h"

class Expression;
class System;
namespace storage {
class PassedList;
}

/// The hash of a state's discrete part: the integer vector seeded with the location array, so
/// that states on a path are found by their discrete part.
uint32_t discreteHash(const SymbolicState* state);

/// One state of a cycle closed on the path: the transition into it, that transition's
/// condition, the state (neither owned: the path or the closing successor holds them), whether
/// time may not pass in the state, and the valuations of the state kept so far.
struct CycleEntry
{
    EdgeTuple transition;
    Expression* condition;
    SymbolicState* state;
    bool urgent;
    dbm::fed_t zone;
};

/// The valuations of entry's predecessor state from which the transition into entry leads to
/// entry's zone, after waiting in entry's state where that is allowed.
dbm::fed_t stepBackInto(System& system, SymbolicState* predecessor, const CycleEntry& entry);

/// How a round of keepRecurringValuations ends once an entry is left unchanged.
enum class RoundEnd
{
    AtStableEntry,  ///< answer at once
    AfterRound,     ///< finish the round first, so that every entry is shrunk by it
};

/// Shrinks every entry of cycle (ordered backwards in time, the last entry's predecessor being
/// the first) to the valuations that lead round the cycle again, round after round, until an
/// entry is left unchanged: true, its valuations can go round for ever. False as soon as an
/// entry is left empty. cycle must not be empty. roundDone is called after every round that
/// does not end the shrinking (it may throw, which ends it).
bool keepRecurringValuations(System& system, std::vector<CycleEntry>& cycle, RoundEnd end,
                             const std::function<void()>& roundDone);

/// A function for the fan-out of a depth-first checker that puts s, the state just pushed on
/// the path, into transitions. The transition filter gives its state back to the pool when it
/// fails; forget(s) then drops the path's hold on s, which would give it back a second time.
template <typename Transitions, typename Forget>
auto lendingTo(Transitions* transitions, Forget forget)
{
    return [transitions, forget](SymbolicState* s) {
        try {
            return transitions->put(s);
        } catch (...) {
            forget(s);
            throw;
        }
    };
}

/// The states of the current path, top first, found by their discrete part. The path owns the
/// states pushed on it and keeps their transitions interned.
class PathStack
{
public:
    struct Node : IntrusiveHashTable::Element
    {
        Successor successor;
        Node* below;
    };

    PathStack() = default;
    /// Gives the states of the remaining nodes back to their pool.
    ~PathStack();
    PathStack(const PathStack&) = delete;
    PathStack& operator=(const PathStack&) = delete;

    /// Pushes successor, whose state hashes to hash (its discreteHash); the path owns the state.
    void push(const Successor& successor, uint32_t hash);
    /// Removes the top node; its state is added to passed and given back to its pool.
    /// Precondition: the path is not empty.
    void pop(storage::PassedList& passed);
    /// Removes the top node and gives its state to the caller. Precondition: not empty.
    SymbolicState* unlinkTop();
    /// Removes every node; the states go back to their pool unrecorded.
    void discard();
    /// Removes the top node without giving its state back when that state is s: for a stage
    /// that was lent s and has given it back already while failing.
    void forget(const SymbolicState* s);

    /// The state of the top node, or null when the path is empty.
    SymbolicState* top() const { return head != nullptr ? head->successor.state : nullptr; }
    bool empty() const { return head == nullptr; }

    /// The topmost node whose state has state's discrete part (hash: its discreteHash) and
    /// satisfies matches(const Node&), or null.
    template <typename Matches>
    const Node* find(const SymbolicState& state, uint32_t hash, Matches matches) const;

    /// The cycle that closing, a successor of the top state, closes on node: entries for the
    /// successor, the top, and every node above node, backwards in time. The successor's entry
    /// holds the valuations first; each other entry the valuations of its state that lead into the entry before
    /// it, restricted to the state's zone when withinStates. False, with cycle incomplete, when
    /// an entry is left empty. Precondition: node is on the path.
    bool collectCycle(System& system, const Node* node, const Successor& closing, dbm::fed_t first,
                      bool withinStates, std::vector<CycleEntry>& cycle) const;

private:
    Node* head = nullptr;
    IntrusiveHashTable table;
};

template <typename Matches>
const PathStack::Node* PathStack::find(const SymbolicState& state, uint32_t hash, Matches matches) const
{
    for (IntrusiveHashTable::Element* at = table.getBucket(hash); at != nullptr; at = at->next) {
        const Node* node = static_cast<const Node*>(at);
        if (node->hash == hash && state.equalDiscrete(*node->successor.state) && matches(*node)) return node;
    }
    return nullptr;
}

#endif
