// The members of the liveness checker: its depth-first stack, witness detectors and the
// delay filters that keep a successor inside the predicate.
#include "verifier/liveness_parts.h"

#include <memory>
#include <vector>

#include "base/hash.h"
#include "pipeline/property_keys.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "storage/passed_list.h"
#include "verifier/deadlock_expression.h"

namespace liveness {

// ---- DFSStack.

namespace {

/// One state of a cycle under test: the transition into it, that transition's condition, the
/// state (not owned), the valuations that can still follow the cycle, and whether time may
/// not pass in the state.
struct CycleEntry
{
    EdgeTuple transition;
    Counted<Expression> condition;
    SymbolicState* state;
    dbm::fed_t zone;
    bool urgent;
};

/// The valuations of entry's predecessor state from which the transition into entry leads to
/// entry's zone, after waiting in entry's state where that is allowed.
dbm::fed_t stepBackInto(System& system, SymbolicState* predecessor, const CycleEntry& entry)
{
    dbm::fed_t zone = entry.zone;
    if (!entry.urgent) zone.down();
    system.stepBack(predecessor, entry.transition, zone, entry.condition.get());
    return zone;
}

}

DFSStack::DFSStack(storage::PassedList* passedList) : passedList(passedList) {}

DFSStack::~DFSStack()
{
    discard();
    releaseClosingState();
}

void DFSStack::setProperty(const char* key, void* value)
{
    if (key == pipeline::systemKey) system = pipeline::systemKey.unwrap(value);
}

bool DFSStack::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const uint32_t hash = discreteHash(s);
    for (IntrusiveHashTable::Element* e = table.getBucket(hash); e != nullptr; e = e->next) {
        Node* node = static_cast<Node*>(e);
        if (node->hash != hash || !s->equalDiscrete(*node->successor.state)) continue;
        if (!s->zone.intersects(node->successor.state->zone)) continue;
        if (closesCycle(node, successor)) {
            // The closing successor is not pushed, so no one else will return its state (it
            // leaked once per cycle found); the fan-out still reads it, so it is held until then.
            releaseClosingState();
            closingState = s;
            TracePair pair(node->successor.state->traceId, s->traceId);
            next->put(&pair);
            return true;
        }
    }
    Node* node = new Node();
    node->hash = hash;
    node->next = nullptr;
    node->successor.state = s;
    node->successor.transition = EdgeTupleTable::intern(successor->transition);
    node->successor.condition = successor->condition;
    node->below = head;
    table.insert(node);
    head = node;
    return true;
}

void DFSStack::pop()
{
    Node* node = head;
    head = node->below;
    table.remove(node);
    std::unique_ptr<Node> owned(node);
    const PooledState s(node->successor.state);
    passedList->add(s.get());
}

void DFSStack::discard()
{
    while (head != nullptr) {
        std::unique_ptr<Node> node(head);
        head = node->below;
        table.remove(node.get());
        node->successor.state->release();
    }
}

void DFSStack::releaseClosingState()
{
    if (closingState == nullptr) return;
    closingState->release();
    closingState = nullptr;
}

void DFSStack::forget(SymbolicState* s)
{
    if (closingState == s) {
        closingState = nullptr;
    } else if (head != nullptr && head->successor.state == s) {
        std::unique_ptr<Node> node(head);
        head = node->below;
        table.remove(node.get());
    }
}

bool DFSStack::closesCycle(Node* node, Successor* successor)
{
    SymbolicState* s = successor->state;
    const dbm::fed_t& nodeZone = node->successor.state->zone;
    if (nodeZone.isSubsetEq(s->zone)) return true;
    dbm::fed_t zone = s->zone;
    zone.intersectWith(nodeZone);
    if (zone.isEmpty()) return false;

    // Entries run backwards in time: the first stands for the node's state, the one after an
    // entry for the state before it on the cycle.
    std::vector<CycleEntry> cycle;
    cycle.push_back({successor->transition, successor->condition, s, zone, isUrgent(s)});
    for (Node* e = head; e != node; e = e->below) {
        zone = stepBackInto(*system, e->successor.state, cycle.back());
        zone.intersectWith(e->successor.state->zone);
        // Nothing of the successor's zone is reached along the path from this state (an
        // extrapolated zone may hold valuations without a predecessor). Going on would leave an
        // empty entry, which the inclusion test below takes as stable: a cycle no valuation
        // can follow would be reported.
        if (zone.isEmpty()) return false;
        SymbolicState* state = e->successor.state;
        cycle.push_back({e->successor.transition, e->successor.condition, state, zone, isUrgent(state)});
    }

    size_t prev = cycle.size() - 1;
    size_t cur = 0;
    for (;;) {
        const dbm::fed_t reach = stepBackInto(*system, cycle[cur].state, cycle[prev]);
        if (cycle[cur].zone.isSubsetEq(reach)) return true;
        cycle[cur].zone.intersectWith(reach);
        if (cycle[cur].zone.isEmpty()) return false;
        prev = cur;
        cur = cur + 1 == cycle.size() ? 0 : cur + 1;
    }
}

// ---- DeadlockDetector.

DeadlockDetector::DeadlockDetector(FilterConfiguration* configuration)
{
    helper = new DeadlockHelper(configuration);
    members.add(helper);
    helper->connect([this](dbm::fed_t* enabled) { return subtractEnabled(enabled); });
}

bool DeadlockDetector::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    if (isDeadlocked(s)) {
        TracePair pair(s->traceId, s->traceId);
        next->put(&pair);
    }
    return true;
}

bool DeadlockDetector::isDeadlocked(SymbolicState* state)
{
    const PooledState c(state->clone());
    bool deadlocked = false;
    try {
        if (!isUrgent(c.get())) {
            c->delay();
            c->system->checkInvariants(c.get());
        }
        work = state->zone;
        helper->put(c.get());
        if (!work.isEmpty()) {
            dbm::fed_t leaving = c->zone;
            leaving.subtract(state->zone);
            leaving.down();
            work.subtract(leaving);
        }
        deadlocked = !work.isEmpty();
    } catch (...) {
        work = dbm::fed_t(1);
        throw;
    }
    work = dbm::fed_t(1);
    return deadlocked;
}

bool DeadlockDetector::subtractEnabled(dbm::fed_t* enabled)
{
    work.subtract(*enabled);
    return !work.isEmpty();
}

// ---- UnboundednessDetector.

bool UnboundednessDetector::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    if (isUrgent(s)) return true;
    if (s->zone.isUnbounded()) {
        TracePair pair(s->traceId, s->traceId);
        next->put(&pair);
    }
    return true;
}

// ---- The delay filters.

void ConvexDelayFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::expressionKey) predicate = pipeline::expressionKey.unwrap(value);
}

bool ConvexDelayFilter::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    PooledState owned(s);
    bool kept = predicate->evaluate(s) != 0;
    if (kept && !isUrgent(s)) {
        s->delay();
        predicate->evaluate(s);
    }
    if (!kept || !s->system->checkInvariants(s)) return false;
    owned.handOut();
    return next->put(successor);
}

void RestrictedDelayFilter::setProperty(const char* key, void* value)
{
    if (key != pipeline::expressionKey) return;
    predicate = pipeline::expressionKey.unwrap(value);
    negation = predicate.get() != nullptr ? predicate->negate() : Counted<Expression>();
}

dbm::fed_t RestrictedDelayFilter::delayInside(SymbolicState* s)
{
    s->delay();
    const dbm::fed_t delayed = s->zone;
    dbm::fed_t kept(delayed.getDimension());
    for (const dbm::dbm_t& d : delayed) {
        s->zone.assignDBM(d);
        if (predicate->evaluate(s) == 0) continue;
        dbm::fed_t inside = s->zone;
        s->zone.assignDBM(d);
        if (negation->evaluate(s) != 0) {
            s->zone.up();
            inside.subtract(s->zone);
        }
        kept.unionWith(inside);
    }
    return kept;
}

bool RestrictedDelayFilter::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    PooledState owned(s);
    bool kept = predicate->evaluate(s) != 0;
    if (kept && !isUrgent(s)) {
        s->zone = delayInside(s);
        kept = !s->zone.isEmpty();
    }
    if (!kept || !s->system->checkInvariants(s)) return false;
    owned.handOut();
    return next->put(successor);
}

}
