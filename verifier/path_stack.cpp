// The current path of a depth-first search and the cycles a successor closes on it.
#include "verifier/path_stack.h"

#include <memory>

#include "base/hash.h"
#include "runtime/pooled_state.h"
#include "runtime/system.h"
#include "storage/passed_list.h"

// Hashes the location pointers as 32-bit words, then the integers, seeded with the first hash.
// Example: 3 processes with 8-byte pointers give 3 × 2 = 6 location words.
uint32_t discreteHash(const SymbolicState* state)
{
    // Locations are compared by address, so their addresses are what is hashed.
    static_assert(sizeof(const Location*) % sizeof(uint32_t) == 0, "a location pointer is whole words");
    const size_t locationWords = state->processCount * (sizeof(const Location*) / sizeof(uint32_t));
    const uint32_t seed =
        base_hashWords(reinterpret_cast<const uint32_t*>(state->locations.get()), locationWords, 0);
    return base_hashWords(state->integers.data.get(), state->integers.count, seed);
}

// Works on a copy of the entry's zone. Where time may pass (not urgent), down adds the valuations
// that reach the zone by waiting, and stepBack then maps them back across the transition.
dbm::fed_t stepBackInto(System& system, SymbolicState* predecessor, const CycleEntry& entry)
{
    dbm::fed_t zone = entry.zone;
    if (!entry.urgent) zone.down();
    system.stepBack(predecessor, entry.transition, zone, entry.condition);
    return zone;
}

bool keepRecurringValuations(System& system, std::vector<CycleEntry>& cycle, RoundEnd end,
                             const std::function<void()>& roundDone)
{
    // previous starts at the last entry, whose predecessor is the first entry, so each round walks
    // the whole cycle once.
    for (bool stable = false; !stable;) {
        const CycleEntry* previous = &cycle.back();
        for (CycleEntry& current : cycle) {
            const dbm::fed_t back = stepBackInto(system, current.state, *previous);
            // Only the first unchanged entry of a round counts. With AfterRound, the other entries
            // are still shrunk before the loop ends.
            if (!stable && current.zone.isSubsetEq(back)) {
                if (end == RoundEnd::AtStableEntry) return true;
                stable = true;
            }
            current.zone.intersectWith(back);
            if (current.zone.isEmpty()) return false;
            previous = &current;
        }
        // roundDone runs only after a round in which every entry shrank.
        if (!stable) roundDone();
    }
    return true;
}

namespace {

CycleEntry entryOf(const Successor& successor, dbm::fed_t zone)
{
    return {successor.transition, successor.condition.get(), successor.state,
            successor.state->timeIsStopped(), std::move(zone)};
}

}  // namespace

PathStack::~PathStack() { discard(); }

void PathStack::push(const Successor& successor, uint32_t hash)
{
    Node* node = new Node();
    node->hash = hash;
    node->next = nullptr;
    node->successor.state = successor.state;
    // The producer's transition buffer is reused for its next successor; the path keeps it longer.
    node->successor.transition = EdgeTupleTable::intern(successor.transition);
    node->successor.condition = successor.condition;
    node->below = head;
    // The node enters the table as well as the list, so find can reach it by its hash and pop can
    // remove it from both.
    table.insert(node);
    head = node;
}

SymbolicState* PathStack::unlinkTop()
{
    std::unique_ptr<Node> node(head);
    head = node->below;
    table.remove(node.get());
    return node->successor.state;
}

void PathStack::pop(storage::PassedList& passed)
{
    // PooledState gives the state back to its pool when it leaves scope, after passed has recorded
    // it.
    const PooledState state(unlinkTop());
    passed.add(state.get());
}

void PathStack::discard()
{
    while (head != nullptr) unlinkTop()->release();
}

void PathStack::forget(const SymbolicState* s)
{
    // Does nothing unless s is on top, so a stage that failed before s was pushed leaves the path
    // unchanged.
    if (top() == s) unlinkTop();
}

bool PathStack::collectCycle(System& system, const Node* node, const Successor& closing, dbm::fed_t first,
                             bool withinStates, std::vector<CycleEntry>& cycle) const
{
    // The closing successor comes first with the valuations first. Each node from the top down to
    // node, but not node itself, then adds an entry stepped back from the entry before it.
    cycle.push_back(entryOf(closing, std::move(first)));
    for (const Node* at = head; at != node; at = at->below) {
        dbm::fed_t zone = stepBackInto(system, at->successor.state, cycle.back());
        if (withinStates) zone.intersectWith(at->successor.state->zone);
        // An empty entry means no valuation runs round this path, so the collection stops early
        // and leaves cycle incomplete.
        if (zone.isEmpty()) return false;
        cycle.push_back(entryOf(at->successor, std::move(zone)));
    }
    return true;
}
