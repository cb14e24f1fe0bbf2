// Delay windows: the delays a concrete state allows before its invariants close, and the delays
// after which a transition can be taken from it.
#ifndef QUORVA_RUNTIME_DELAY_WINDOW_H
#define QUORVA_RUNTIME_DELAY_WINDOW_H

#include <cfloat>
#include <cstdint>

#include "dbm/fed.h"
#include "runtime/concrete_state.h"
#include "runtime/edge_tuple.h"
#include "runtime/public_state.h"

class System;
class SymbolicState;

/// An interval of delays from a concrete valuation; an open end is DBL_MAX (or -DBL_MAX).
struct DelayWindow
{
    double lower = 0.0;
    bool lowerStrict = false;
    double upper = DBL_MAX;
    bool upperStrict = true;

    /// The window written for a transition that cannot be taken: (0, -1].
    static DelayWindow none() { return {0.0, true, -1.0, false}; }
    /// The window of a state that cannot delay: [0, 0].
    static DelayWindow now() { return {0.0, false, 0.0, false}; }
};

/// Evaluates clock constraints on a concrete state as bounds on the delay they allow: a
/// constraint on a difference of clocks is a plain test, an upper bound on a clock closes the
/// window, a lower bound opens it later. The state is never changed.
class GuardCollector : public PublicState
{
public:
    explicit GuardCollector(ConcreteState& state) : state(state) {}

    int32_t* getIntegers() override { return state.getIntegers(); }
    int32_t* getMetaVariables() override { return state.getMetaVariables(); }
    /// Narrows the window by the n constraints; false when one fails now or the window is empty.
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override;
    bool satisfies(int i, int j, raw_t bound) override { return state.satisfies(i, j, bound); }
    void resetClock(int, int) override {}
    const Location* getLocation(int process) override { return state.getLocation(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }

    /// The delays allowed by every constraint seen so far.
    const DelayWindow& window() const { return collected; }

private:
    ConcreteState& state;
    DelayWindow collected;
};

/// Sets window to the delays the state's invariants allow (ending at 0 when the state cannot
/// delay); false when the state violates an invariant.
bool invariantWindow(System& system, ConcreteState& concrete, DelayWindow& window);

/// True when every edge of the transition is controllable.
bool isControllable(EdgeTuple transition);

/// The delays from the concrete valuation that reach the symbolic state's zone; false when the
/// transition's clock guards fail on the state or the zone cannot be reached.
bool enablingWindow(SymbolicState& state, EdgeTuple transition, ConcreteState& concrete, DelayWindow& window);

/// The delays from the concrete valuation after which taking transition from source leads into
/// target (the zone of the successor); none() when there are none. From an urgent or committed
/// source, or one with an urgent edge enabled, only a zero delay is possible.
DelayWindow departureWindow(SymbolicState& source, EdgeTuple transition, const dbm::fed_t& target,
                            ConcreteState& concrete);

#endif
