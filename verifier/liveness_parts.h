// The members of the liveness checker: its depth-first stack, witness detectors and the
// delay filters that keep a successor inside the predicate.
#ifndef QUORVA_VERIFIER_LIVENESS_PARTS_H
#define QUORVA_VERIFIER_LIVENESS_PARTS_H

#include <cstdint>
#include <utility>

#include "dbm/fed.h"
#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/expression.h"
#include "runtime/system.h"
#include "verifier/job_progress_filter.h"
#include "verifier/path_stack.h"

class DeadlockHelper;
class FilterConfiguration;
class SymbolicState;
namespace storage {
class PassedList;
}

namespace liveness {

using TracePair = std::pair<int, int>;

/// The current depth-first path of the liveness search. A successor that closes a cycle whose
/// zones can be iterated for ever gives the pair (trace index of the path state, trace index of
/// the successor); any other is pushed.
class DFSStack : public pipeline::AbstractFilter<Successor, TracePair>
{
public:
    /// passedList (not owned) receives the states that pop removes.
    explicit DFSStack(storage::PassedList* passedList);
    /// Returns the held closing state to its pool; the path returns its own.
    ~DFSStack() override;
    /// Keeps "verifier:SYSTEM", and the job, to which every round of a cycle test is reported.
    void setProperty(const char* key, void* value) override;
    /// Emits a cycle pair or pushes the successor (whose state the stack owns from then on).
    bool put(Successor* successor) override;
    /// Removes the top node: its state is added to the passed list and returned to the pool.
    void pop();
    /// Removes every node, returning the states to the pool without adding them as passed.
    void discard();
    /// The state of the top node, or null when the stack is empty.
    SymbolicState* top() const { return path.top(); }
    bool empty() const { return path.empty(); }
    /// Returns the state of the successor that closed the last cycle to its pool. It stays
    /// valid until the fan-out of that successor has ended, so the owner calls this after it.
    void releaseClosingState();
    /// Drops the stack's hold on s, the top state or the closing state, without returning it
    /// to the pool: for a stage that has already returned it while failing.
    void forget(SymbolicState* s);

private:
    /// Whether the zones of the cycle node, ..., top, successor can be iterated for ever.
    bool closesCycle(const PathStack::Node& node, const Successor& successor);

    Counted<System> system;
    PathStack path;  // after system: its states go back to system's pool when it goes
    storage::PassedList* passedList;
    SymbolicState* closingState = nullptr;
    JobReporter reporter;
};

/// Emits (i, i) for a state with valuations that can neither take a transition nor wait their
/// way out of the state's zone.
class DeadlockDetector : public pipeline::CompoundFilter<Successor, TracePair>
{
public:
    explicit DeadlockDetector(FilterConfiguration* configuration);
    bool put(Successor* successor) override;
    /// Whether some valuation of state is deadlocked; state is not changed.
    bool isDeadlocked(SymbolicState* state);
    /// W := W minus enabled; whether W is still non-empty.
    bool subtractEnabled(dbm::fed_t* enabled);

private:
    dbm::fed_t work{1};
    DeadlockHelper* helper = nullptr;
};

/// Emits (i, i) for a state in which time may pass for ever: not urgent, and some zone bounds
/// no clock from above.
class UnboundednessDetector : public pipeline::AbstractFilter<Successor, TracePair>
{
public:
    bool put(Successor* successor) override;
};

/// Restricts a successor to a convex predicate p, lets time pass inside p and applies the
/// invariants; a successor with nothing left is returned to its pool and refused.
class ConvexDelayFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    /// Keeps "verifier:EXPRESSION".
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;

private:
    Counted<Expression> predicate;
};

/// ConvexDelayFilter for any predicate p: of each delayed zone it keeps the valuations reached
/// without passing through a valuation where p is false.
class RestrictedDelayFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    /// Keeps "verifier:EXPRESSION" and its negation.
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;

private:
    /// The delayed zone of s restricted as above; s's zone is scratch meanwhile.
    dbm::fed_t delayInside(SymbolicState* s);

    Counted<Expression> predicate;
    Counted<Expression> negation;
};

}

#endif
