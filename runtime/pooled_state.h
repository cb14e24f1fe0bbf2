// A move-only handle on a symbolic state taken from its system's pool: the state goes back to
// the pool when the handle goes, unless it was handed on.
#ifndef QUORVA_RUNTIME_POOLED_STATE_H
#define QUORVA_RUNTIME_POOLED_STATE_H

#include "runtime/symbolic_state.h"

/// Owns one pooled state (or none). An exception that leaves the owner's scope gives the state
/// back; handOut passes it to whoever takes it next (a pipeline stage, the caller).
class PooledState
{
public:
    PooledState() = default;
    /// Takes state (may be null), which must come from its system's pool.
    explicit PooledState(SymbolicState* state) noexcept : state(state) {}
    PooledState(PooledState&& other) noexcept : state(other.handOut()) {}
    PooledState& operator=(PooledState&& other) noexcept
    {
        reset(other.handOut());
        return *this;
    }
    PooledState(const PooledState&) = delete;
    PooledState& operator=(const PooledState&) = delete;
    ~PooledState() { reset(); }

    SymbolicState* get() const noexcept { return state; }
    SymbolicState* operator->() const noexcept { return state; }
    SymbolicState& operator*() const noexcept { return *state; }
    explicit operator bool() const noexcept { return state != nullptr; }

    /// Gives up the state without returning it: the receiver owns it now.
    SymbolicState* handOut() noexcept
    {
        SymbolicState* given = state;
        state = nullptr;
        return given;
    }

    /// Gives the held state back to its pool and holds replacement instead.
    void reset(SymbolicState* replacement = nullptr) noexcept
    {
        if (state != nullptr) state->release();
        state = replacement;
    }

private:
    SymbolicState* state = nullptr;
};

#endif
