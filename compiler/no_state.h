// The state of compile-time runs: there is none, so every access to it fails.
#ifndef QUORVA_COMPILER_NO_STATE_H
#define QUORVA_COMPILER_NO_STATE_H

#include "runtime/exceptions.h"
#include "runtime/public_state.h"

/// Raised by NoState on any access; the machine turns it into CannotEvaluateExpression at the
/// failing instruction. A Bug if it ever escapes elsewhere.
class NoStateAccess : public Bug
{
public:
    NoStateAccess() : Bug("State access without a state") {}
};

/// The null object standing for "no state": a run with a null state uses it, so constants and
/// static variables work while every read or write of the state raises NoStateAccess instead of
/// following a null pointer. It answers getSymbolicState with null.
class NoState final : public PublicState
{
public:
    int32_t* getIntegers() override { throw NoStateAccess(); }
    int32_t* getMetaVariables() override { throw NoStateAccess(); }
    bool constrainN(const dbm::ClockConstraint*, int) override { throw NoStateAccess(); }
    bool satisfies(int, int, raw_t) override { throw NoStateAccess(); }
    void resetClock(int, int) override { throw NoStateAccess(); }
    const Location* getLocation(int) override { throw NoStateAccess(); }
    SymbolicState* getSymbolicState() override { return nullptr; }
};

#endif
