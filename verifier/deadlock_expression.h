// The "deadlock" predicate: the helper that finds the enabling zones of a state, and the
// runtime expressions DeadlockExpr and NotDeadlockExpr built on it.
#ifndef QUORVA_VERIFIER_DEADLOCK_EXPRESSION_H
#define QUORVA_VERIFIER_DEADLOCK_EXPRESSION_H

#include <cstdint>
#include <vector>

#include "dbm/fed.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/edge_tuple.h"
#include "runtime/expression.h"
#include "runtime/system.h"

class FilterConfiguration;
class SymbolicState;

/// Takes a symbolic state and emits, for every transition enabled in it, the federation of the
/// state's valuations from which that transition can be taken after some delay (none when time
/// cannot pass). Built from "transition-filter", "copy-filter" and "successor-filter" of a
/// configuration; a copy component that applies priorities hides the transitions they block.
class DeadlockHelper : public pipeline::CompoundFilter<SymbolicState, dbm::fed_t>
{
public:
    /// Creates and wires the members; Bug when the configuration has no transition or copy
    /// component. The System arrives with "verifier:SYSTEM" before init.
    explicit DeadlockHelper(FilterConfiguration* configuration);

    /// Passes the property to every member, then keeps the System of "verifier:SYSTEM".
    void setProperty(const char* key, void* value) override;
    /// Sizes the stopped-clock scratch for the System, then initialises the members.
    void init() override;
    /// Emits the enabling federations of s; false when the connected sink asked to stop. s
    /// stays the caller's and is not changed.
    bool put(SymbolicState* s) override;

private:
    /// Records an enabled transition (interned); clock-free ones are tried first.
    bool addTransition(Successor* x);
    /// Turns the successor of the examined state into its enabling federation and emits it.
    bool addEnablingZone(Successor* x);
    /// Puts {state, transition, no condition} into the copy component.
    void putCopy(SymbolicState* state, EdgeTuple transition);

    FilterConfiguration* configuration;
    Counted<System> system;
    pipeline::Filter<Successor, Successor>* copyStage = nullptr;
    pipeline::Filter<Successor, Successor>* successorStage = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transitionStage = nullptr;
    /// The state under examination (the caller's).
    SymbolicState* examined = nullptr;
    /// The enabled transitions without clock guards, in arrival order (tried last to first).
    std::vector<EdgeTuple> clockFree;
    /// The enabled transitions with clock guards, in arrival order (tried after clockFree).
    std::vector<EdgeTuple> clockGuarded;
    /// Set when the federation sink answered false.
    bool stop = false;
    /// Whether time may pass in the examined state, decided once per put.
    bool delayable = false;
    /// The examined state has stopped clocks, listed in stoppedClocks.
    bool stopped = false;
    /// Scratch of System::getStoppedClocks: 2 * W words, W = (clocks + 31) / 32.
    std::vector<uint32_t> stoppedClocks;
};

/// The predicate "deadlock": evaluating it keeps the valuations of a state's zone from which no
/// transition can be taken, now or after a delay, and yields 1 when some remain.
class DeadlockExpr : public Expression
{
public:
    /// Builds, wires and initialises its DeadlockHelper on configuration for system.
    DeadlockExpr(FilterConfiguration* configuration, System* system);

    /// Calls visitDeadlockExpr.
    void accept(ExpressionVisitor& visitor) override;
    /// A NotDeadlockExpr on the same configuration and System.
    Counted<Expression> negate() override;
    /// Restricts the symbolic state's zone to its deadlocked valuations; 1 when some remain.
    int32_t evaluate(PublicState* state) override;
    /// Bug "DeadlockExpr::normalise() is not implemented".
    virtual void normalise();

private:
    /// Subtracts an enabling federation; false once nothing remains.
    bool subtractEnabled(dbm::fed_t* enabled);

    FilterConfiguration* configuration;
    DeadlockHelper* helper = nullptr;
    pipeline::ConnectableCollection collection;
    Counted<System> system;
    /// The remaining valuations during an evaluation; an empty placeholder between them.
    dbm::fed_t accumulator;
};

/// The negation of "deadlock": evaluating it keeps the valuations of a state's zone from which
/// some transition can be taken, now or after a delay, and yields 1 when some remain.
class NotDeadlockExpr : public Expression
{
public:
    /// Builds, wires and initialises its DeadlockHelper on configuration for system.
    NotDeadlockExpr(FilterConfiguration* configuration, System* system);

    /// Calls visitNotDeadlockExpr.
    void accept(ExpressionVisitor& visitor) override;
    /// A DeadlockExpr on the same configuration and System.
    Counted<Expression> negate() override;
    /// Restricts the symbolic state's zone to its non-deadlocked valuations; 1 when some remain.
    int32_t evaluate(PublicState* state) override;
    /// Bug "NotDeadlockExpr::normalise() is not implemented".
    virtual void normalise();

private:
    /// Unites an enabling federation into the accumulator; always true.
    bool addEnabled(dbm::fed_t* enabled);

    FilterConfiguration* configuration;
    DeadlockHelper* helper = nullptr;
    Counted<System> system;
    pipeline::ConnectableCollection collection;
    /// The union of the enabling federations during an evaluation; empty between them.
    dbm::fed_t accumulator;
};

#endif
