// The members of the liveness checker: its depth-first stack, witness detectors and the
// delay filters that keep a successor inside the predicate.
#include "verifier/liveness_parts.h"

#include <memory>
#include <vector>

#include "pipeline/property_keys.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "storage/passed_list.h"
#include "verifier/deadlock_expression.h"

namespace liveness {

// ---- DFSStack.

DFSStack::DFSStack(storage::PassedList* passedList) : passedList(passedList) {}

DFSStack::~DFSStack() { releaseClosingState(); }

void DFSStack::setProperty(const char* key, void* value)
{
    if (key == pipeline::systemKey) system = pipeline::systemKey.unwrap(value);
    reporter.setProperty(key, value);
}

bool DFSStack::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const uint32_t hash = discreteHash(s);
    // The stack owns s; a cycle test that throws (a report to the job) gives it back.
    PooledState owned(s);
    const PathStack::Node* node = path.find(*s, hash, [&](const PathStack::Node& candidate) {
        return s->zone.intersects(candidate.successor.state->zone) && closesCycle(candidate, *successor);
    });
    owned.handOut();
    if (node == nullptr) {
        path.push(*successor, hash);
        return true;
    }
    // The closing successor is not pushed, so no one else will return its state (it leaked once
    // per cycle found); the fan-out still reads it, so it is held until then.
    releaseClosingState();
    closingState = s;
    TracePair pair(node->successor.state->traceId, s->traceId);
    next->put(&pair);
    return true;
}

void DFSStack::pop() { path.pop(*passedList); }

void DFSStack::discard() { path.discard(); }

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
    } else {
        path.forget(s);
    }
}

bool DFSStack::closesCycle(const PathStack::Node& node, const Successor& successor)
{
    const dbm::fed_t& nodeZone = node.successor.state->zone;
    if (nodeZone.isSubsetEq(successor.state->zone)) return true;
    dbm::fed_t zone = successor.state->zone;
    zone.intersectWith(nodeZone);
    if (zone.isEmpty()) return false;
    // Each entry keeps only valuations of its own state: an extrapolated zone may hold
    // valuations without a predecessor, and an entry left empty ends the test, since the
    // inclusion test would take it as stable and report a cycle no valuation can follow.
    std::vector<CycleEntry> cycle;
    return path.collectCycle(*system, &node, successor, std::move(zone), true, cycle) &&
           keepRecurringValuations(*system, cycle, RoundEnd::AtStableEntry, [this] { reporter.workDone(); });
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
        if (!c->timeIsStopped()) {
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
    if (s->timeIsStopped()) return true;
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
    if (kept && !s->timeIsStopped()) {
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
    if (kept && !s->timeIsStopped()) {
        s->zone = delayInside(s);
        kept = !s->zone.isEmpty();
    }
    if (!kept || !s->system->checkInvariants(s)) return false;
    owned.handOut();
    return next->put(successor);
}

}
