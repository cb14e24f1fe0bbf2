// Concrete states: one exact state of the model with real-valued clocks, for concrete
// simulation.
#ifndef QUORVA_RUNTIME_CONCRETE_STATE_H
#define QUORVA_RUNTIME_CONCRETE_STATE_H

#include <cstdint>
#include <memory>

#include "runtime/public_state.h"
#include "runtime/symbolic_state.h"

class System;

/// The current location of every process, the integer and meta values and one double per
/// clock (clock 0 included). Clock constraints are pure tests of the valuation; only updates
/// change the state. Created per command and destroyed at its end, never pooled.
class ConcreteState : public PublicState
{
public:
    /// Sized for system (not null, not counted): locations null, variables and clocks 0.
    explicit ConcreteState(System* system);

    int32_t* getIntegers() override { return integerValues.data.get(); }
    int32_t* getMetaVariables() override { return metaValues.data.get(); }
    /// True when all n constraints hold for the clock values (true for n = 0).
    bool constrainN(const dbm::ClockConstraint* constraints, int n) override;
    /// True when value(i) - value(j) is below the bound (or equal to it, when weak).
    bool satisfies(int i, int j, raw_t bound) override;
    /// Sets the clock's value.
    void resetClock(int clock, int value) override;
    const Location* getLocation(int process) override { return locations[process]; }
    /// None: evaluations that need a symbolic state find none.
    SymbolicState* getSymbolicState() override { return nullptr; }

    /// The number of processes of the system.
    int size() const { return processCount; }
    IntArray& integers() { return integerValues; }
    IntArray& metaVariables() { return metaValues; }
    /// The clock values, clockCount() of them.
    double* clockValues() { return clocks.get(); }
    const double* clockValues() const { return clocks.get(); }
    int clockCount() const { return clockTotal; }
    /// Makes location the current location of process p.
    void setLocation(int p, const Location* location) { locations[p] = location; }
    /// True when no current location is urgent or committed and no urgent synchronisation is
    /// enabled by the discrete guards.
    bool canDelay();
    /// Copies the locations and the integer and meta values into state (of the same system)
    /// and gives it the initial zone (every clock at least 0); clock values are not carried.
    void copyTo(SymbolicState& state) const;

private:
    System* system;
    int processCount;
    std::unique_ptr<const Location*[]> locations;
    IntArray integerValues;
    IntArray metaValues;
    std::unique_ptr<double[]> clocks;
    int clockTotal;
};

#endif
