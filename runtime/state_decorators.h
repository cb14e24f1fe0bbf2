// Decorators that run compiled code on a state without changing it, or record what it does.
#ifndef QUORVA_RUNTIME_STATE_DECORATORS_H
#define QUORVA_RUNTIME_STATE_DECORATORS_H

#include <utility>
#include <vector>

#include "runtime/public_state.h"

/// Forwards every operation to the wrapped state (not owned; it must outlive the decorator).
/// A base for decorators that change one or two operations.
class StateDecorator : public PublicState
{
public:
    int32_t* getIntegers() override { return wrapped->getIntegers(); }
    int32_t* getMetaVariables() override { return wrapped->getMetaVariables(); }
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override
    {
        return wrapped->constrainN(constraints, n);
    }
    bool satisfies(int i, int j, raw_t bound) override { return wrapped->satisfies(i, j, bound); }
    void resetClock(int clock, int value) override { wrapped->resetClock(clock, value); }
    const Location* getLocation(int process) override { return wrapped->getLocation(process); }
    SymbolicState* getSymbolicState() override { return wrapped->getSymbolicState(); }

protected:
    /// Wraps state (not null).
    explicit StateDecorator(PublicState* state) : wrapped(state) {}

    PublicState* wrapped;
};

/// A read-only view: no vectors, every clock constraint holds and is not applied, resets are
/// ignored, no symbolic state; only locations are read from the wrapped state.
class ConstStateDecorator : public PublicState
{
public:
    int32_t* getIntegers() override { return nullptr; }
    int32_t* getMetaVariables() override { return nullptr; }
    bool constrainN(const dbm::ClockConstraint*, int) override { return true; }
    bool satisfies(int, int, raw_t) override { return true; }
    void resetClock(int, int) override {}
    const Location* getLocation(int process) override { return wrapped->getLocation(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }

protected:
    /// Wraps state (not null; not owned, it must outlive the decorator).
    explicit ConstStateDecorator(PublicState* state) : wrapped(state) {}

    PublicState* wrapped;
};

/// Runs updates on private copies of a symbolic state's integer and meta vectors, leaving the
/// state itself and its zone untouched.
class SimulatingStateDecorator : public ConstStateDecorator
{
public:
    /// Copies the state's integers into integerBuffer and its meta vector into metaBuffer;
    /// each buffer holds at least as many ints as the state's vector and outlives the decorator.
    SimulatingStateDecorator(SymbolicState* state, int32_t* integerBuffer, int32_t* metaBuffer);

    int32_t* getIntegers() override { return integerCopy; }
    int32_t* getMetaVariables() override { return metaCopy; }

private:
    int32_t* integerCopy;
    int32_t* metaCopy;
};

/// A simulating decorator that records, in order, the clock constraints and clock resets
/// that compiled code asks for instead of applying them; used to step back along a transition.
class StepBackRecorder : public SimulatingStateDecorator
{
public:
    /// As SimulatingStateDecorator, with nothing recorded.
    StepBackRecorder(SymbolicState* state, int32_t* integerBuffer, int32_t* metaBuffer);

    /// Records the n constraints; true.
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override;
    /// Records (clock, value).
    void resetClock(int clock, int value) override;

    /// The recorded constraints, in the order they were asked for.
    const std::vector<dbm::ClockConstraint>& getConstraints() const { return constraints; }
    /// The recorded resets (clock, value), in order.
    const std::vector<std::pair<int, int>>& getResets() const { return resets; }

private:
    std::vector<dbm::ClockConstraint> constraints;
    std::vector<std::pair<int, int>> resets;
};

#endif
