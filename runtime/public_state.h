// The narrow interface through which runtime expressions and variables read and change a state.
#ifndef QUORVA_RUNTIME_PUBLIC_STATE_H
#define QUORVA_RUNTIME_PUBLIC_STATE_H

#include <cstdint>

#include "dbm/constraints.h"

class Location;
class SymbolicState;

/// A state as compiled code sees it: integer and meta vectors, clock constraints and resets,
/// the current location of each process. Symbolic and concrete states implement it;
/// decorators wrap one to run code on it without changing it, or to record what code does.
class PublicState
{
public:
    /// Destroyed through the implementing state.
    virtual ~PublicState() = default;

    /// The integer vector (may be null for a read-only decorator).
    virtual int32_t* getIntegers() = 0;
    /// The meta vector (may be null for a read-only decorator).
    virtual int32_t* getMetaVariables() = 0;
    /// Conjoins the n constraints x_i - x_j bounded by a raw bound with the clock valuations;
    /// false when no valuation is left.
    virtual bool constrainN(const dbm::ClockConstraint* constraints, int n) = 0;
    /// True when the state admits x_i - x_j bounded by the raw bound; changes nothing.
    virtual bool satisfies(int i, int j, raw_t bound) = 0;
    /// Sets clock to value (value >= 0).
    virtual void resetClock(int clock, int value) = 0;
    /// The current location of process (a valid process number).
    virtual const Location* getLocation(int process) = 0;
    /// The symbolic state underneath, or null when there is none (or it must not be touched).
    virtual SymbolicState* getSymbolicState() = 0;
};

#endif
