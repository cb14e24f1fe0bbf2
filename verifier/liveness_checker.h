// The E[] checker: a depth-first search for a run along which a predicate holds for ever.
#ifndef QUORVA_VERIFIER_LIVENESS_CHECKER_H
#define QUORVA_VERIFIER_LIVENESS_CHECKER_H

#include <utility>

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "pipeline/while.h"

class FilterConfiguration;
class JobTickSink;
class SuccessorToSymbolicStateFilter;
class WaitingStack;
namespace storage {
class PassedList;
}
namespace liveness {
class DFSStack;
class DeadlockDetector;
class UnboundednessDetector;
}

/// Decides "E[] p" from one initial successor: explores the states restricted to p depth-first
/// and emits one pair of trace indexes for a witness: (stack state, successor) for a cycle whose
/// zones can be iterated for ever, (i, i) for a deadlocked or a time-divergent state. The
/// output sink must send "verifier:STOP" when it receives a pair. "verifier:EXPRESSION" (p)
/// must arrive before init.
class LivenessChecker : public pipeline::CompoundFilter<Successor, std::pair<int, int>>
{
public:
    /// Creates the members by name from configuration (not kept).
    explicit LivenessChecker(FilterConfiguration* configuration);
    ~LivenessChecker() override;
    /// Passes the property to the members, then keeps STOP, EXPRESSION and TRACESTORE.
    void setProperty(const char* key, void* value) override;
    /// Wires the members, then initialises them. Bug when a required member or the property
    /// is missing.
    void init() override;
    /// Searches from initial (whose state the checker owns from now on). Answers true. The
    /// depth-first and waiting stacks are empty afterwards; the states left the stack add to
    /// the passed list, which outlives the call until finish.
    bool put(Successor* initial) override;
    /// Discards the depth-first stack and clears the waiting stack and the passed list.
    void finish() override;

private:
    void wireChain();
    void wireFanOut();
    void discardSearch();

    storage::PassedList* passedList = nullptr;
    pipeline::Filter<Successor, Successor>* successorFilter = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreFilter = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolationFilter = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transitionFilter = nullptr;
    SuccessorToSymbolicStateFilter* toState = nullptr;
    WaitingStack* waiting = nullptr;
    pipeline::Filter<Successor, Successor>* restrictedDelay = nullptr;
    pipeline::Filter<Successor, Successor>* convexDelay = nullptr;
    liveness::DFSStack* stack = nullptr;
    liveness::DeadlockDetector* deadlockDetector = nullptr;
    liveness::UnboundednessDetector* unboundednessDetector = nullptr;
    pipeline::While<Successor>* fanOut = nullptr;
    JobTickSink* ticker = nullptr;
    /// The delay filter chosen by the predicate's convexity; null before "verifier:EXPRESSION".
    pipeline::Filter<Successor, Successor>* delayFilter = nullptr;
    bool stop = false;
    bool tracing = false;
    /// The fan-out cannot forget its sinks, so it is wired by the first init only.
    bool fanOutWired = false;
};

/// A new LivenessChecker over configuration, owned by the caller.
LivenessChecker* makeLivenessChecker(FilterConfiguration* configuration);

#endif
