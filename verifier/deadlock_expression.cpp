// The "deadlock" predicate: the helper that finds the enabling zones of a state, and the
// runtime expressions DeadlockExpr and NotDeadlockExpr built on it.
#include "verifier/deadlock_expression.h"

#include <memory>

#include "base/bit_string.h"
#include "pipeline/generator.h"
#include "pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/expression_visitor.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

namespace {
/// A member function of owner bound as the function object of a FunctionToSinkAdapter.
template <typename Owner, typename Item>
struct BoundMember
{
    Owner* owner;
    bool (Owner::*method)(Item*);

    bool operator()(Item* item) const { return (owner->*method)(item); }
};

/// A new sink that calls owner->method with every item.
template <typename Owner, typename Item>
pipeline::Sink<Item>* makeCollector(Owner* owner, bool (Owner::*method)(Item*))
{
    return new pipeline::FunctionToSinkAdapter<BoundMember<Owner, Item>, Item>(
        BoundMember<Owner, Item>{owner, method});
}

/// True when no edge of the transition has a clock guard that reads a clock.
bool clockFreeTransition(EdgeTuple transition)
{
    for (EdgeTuple e = transition; *e != nullptr; ++e) {
        const Counted<Expression>& guard = (*e)->getClockGuard();
        if (guard && !guard->isTrivial()) return false;
    }
    return true;
}

/// Builds the expression's helper and collector, wires them and initialises them for system.
template <typename Owner>
DeadlockHelper* buildHelper(pipeline::ConnectableCollection& collection, FilterConfiguration* configuration,
                            System* system, Owner* owner, bool (Owner::*collect)(dbm::fed_t*))
{
    pipeline::Sink<dbm::fed_t>* collector = makeCollector(owner, collect);
    collection.add(collector);
    auto* helper = new DeadlockHelper(configuration);
    collection.add(helper);
    helper->connect(collector);
    collection.setProperty(pipeline::systemKey, pipeline::systemKey.wrap(system));
    collection.init();
    return helper;
}
}  // namespace

// ---- DeadlockHelper.

DeadlockHelper::DeadlockHelper(FilterConfiguration* configuration) : configuration(configuration)
{
    transitionStage = createMember<pipeline::Filter<SymbolicState, Successor>>(*configuration,
                                                                               transitionFilterName, members);
    successorStage =
        createMember<pipeline::Filter<Successor, Successor>>(*configuration, successorFilterName, members);
    copyStage = createMember<pipeline::Filter<Successor, Successor>>(*configuration, copyFilterName, members);
    if (transitionStage == nullptr || copyStage == nullptr) {
        throw Bug("The deadlock predicate needs a transition-filter and a copy-filter");
    }

    pipeline::Sink<Successor>* enablingZones = makeCollector(this, &DeadlockHelper::addEnablingZone);
    members.add(enablingZones);
    pipeline::Sink<Successor>* transitions = makeCollector(this, &DeadlockHelper::addTransition);
    members.add(transitions);

    transitionStage->connect(transitions);
    if (successorStage != nullptr) {
        copyStage->connect(successorStage);
        successorStage->connect(enablingZones);
    } else {
        copyStage->connect(enablingZones);
    }
}

void DeadlockHelper::setProperty(const char* key, void* value)
{
    members.setProperty(key, value);
    if (key == pipeline::systemKey) system = pipeline::systemKey.unwrap(value);
}

void DeadlockHelper::init()
{
    stoppedClocks.assign(system ? 2 * base::bitWords(system->dimension()) : 0, 0);
    members.init();
}

bool DeadlockHelper::put(SymbolicState* s)
{
    clockFree.clear();
    clockGuarded.clear();
    // The transition filter gives its state back to the pool when it fails, so it enumerates
    // on a clone: with s itself, a SuccessorException (a broadcast sender without receivers,
    // say) would pool the caller's state while the caller still holds and later releases it.
    SymbolicState* probe = s->clone();
    transitionStage->put(probe);
    probe->release();

    stop = false;
    if (clockFree.empty() && clockGuarded.empty()) return true;

    examined = s;
    delayable = !s->timeIsStopped();
    stopped = delayable && system->getHasStopWatches() && system->getStoppedClocks(s, stoppedClocks.data());

    for (auto t = clockFree.rbegin(); t != clockFree.rend() && !stop; ++t) putCopy(s, *t);
    for (auto t = clockGuarded.begin(); t != clockGuarded.end() && !stop; ++t) putCopy(s, *t);
    // The end marker makes the copy component hand on the transition it holds back; it runs
    // on a clone, as the copy component gives the marker's state to the last transition.
    putCopy(s->clone(), emptyEdgeTuple);
    return !stop;
}

void DeadlockHelper::putCopy(SymbolicState* state, EdgeTuple transition)
{
    Successor x;
    x.state = state;
    x.transition = transition;
    copyStage->put(&x);
}

bool DeadlockHelper::addTransition(Successor* x)
{
    if (*x->transition == nullptr) return true;
    const EdgeTuple interned = EdgeTupleTable::intern(x->transition);
    if (clockFreeTransition(interned)) {
        clockFree.push_back(interned);
    } else {
        clockGuarded.push_back(interned);
    }
    return true;
}

bool DeadlockHelper::addEnablingZone(Successor* x)
{
    const PooledState target(x->state);
    // The copy component holds one transition back until the next one (or the end marker)
    // arrives, so a transition may still come after the sink asked to stop: skip it.
    if (!stop && system->checkInvariants(target.get())) {
        system->stepBack(examined, x->transition, target->zone, x->condition.get());
        if (stopped) {
            target->zone.downStop(stoppedClocks.data());
        } else if (delayable) {
            target->zone.down();
        }
        if (!next->put(&target->zone)) stop = true;
    }
    return true;
}

// ---- DeadlockExpr.

DeadlockExpr::DeadlockExpr(FilterConfiguration* configuration, System* system)
    : Expression(false, false), configuration(configuration), system(system), accumulator(1)
{
    helper = buildHelper(collection, configuration, system, this, &DeadlockExpr::subtractEnabled);
}

void DeadlockExpr::accept(ExpressionVisitor& visitor) { visitor.visitDeadlockExpr(*this); }

Counted<Expression> DeadlockExpr::negate()
{
    return Counted<Expression>(new NotDeadlockExpr(configuration, system.get()));
}

int32_t DeadlockExpr::evaluate(PublicState* state)
{
    SymbolicState* s = state->getSymbolicState();
    accumulator = s->zone;
    try {
        helper->put(s);
    } catch (...) {
        // The state keeps its zone, and the expression holds no reference to it.
        accumulator = dbm::fed_t(1);
        throw;
    }
    s->zone = accumulator;
    accumulator = dbm::fed_t(1);
    return s->zone.isEmpty() ? 0 : 1;
}

void DeadlockExpr::normalise() { throw Bug("DeadlockExpr::normalise() is not implemented"); }

bool DeadlockExpr::subtractEnabled(dbm::fed_t* enabled)
{
    accumulator.subtract(*enabled);
    return !accumulator.isEmpty();
}

// ---- NotDeadlockExpr.

NotDeadlockExpr::NotDeadlockExpr(FilterConfiguration* configuration, System* system)
    : Expression(false, false), configuration(configuration), system(system), accumulator(system->dimension())
{
    helper = buildHelper(collection, configuration, system, this, &NotDeadlockExpr::addEnabled);
}

void NotDeadlockExpr::accept(ExpressionVisitor& visitor) { visitor.visitNotDeadlockExpr(*this); }

Counted<Expression> NotDeadlockExpr::negate()
{
    return Counted<Expression>(new DeadlockExpr(configuration, system.get()));
}

int32_t NotDeadlockExpr::evaluate(PublicState* state)
{
    SymbolicState* s = state->getSymbolicState();
    if (accumulator.getDimension() != s->zone.getDimension())
        accumulator.setDimension(s->zone.getDimension());
    try {
        helper->put(s);
    } catch (...) {
        accumulator.setEmpty();
        throw;
    }
    // The enabling federations are stepped back and widened by the inverse delay, so their
    // union reaches below the state's zone: from x in [3, 10] with the edge x >= 5 it holds
    // x in [0, 10]. Cost functions read the evaluated zone (the fastest trace reads the lower
    // bound of "#tau"), so the state keeps only the part of its own zone.
    accumulator.intersectWith(s->zone);
    s->zone = accumulator;
    accumulator.setEmpty();
    return s->zone.isEmpty() ? 0 : 1;
}

void NotDeadlockExpr::normalise() { throw Bug("NotDeadlockExpr::normalise() is not implemented"); }

bool NotDeadlockExpr::addEnabled(dbm::fed_t* enabled)
{
    accumulator.unionWith(*enabled);
    return true;
}
