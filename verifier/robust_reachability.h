// The robust reachability search: depth-first exploration that enlarges states by their cycles.
#ifndef QUORVA_VERIFIER_ROBUST_REACHABILITY_H
#define QUORVA_VERIFIER_ROBUST_REACHABILITY_H

#include <functional>

#include "dbm/fed.h"
#include "pipeline/filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "pipeline/successor_to_state_filter.h"
#include "pipeline/while.h"
#include "runtime/counted.h"
#include "runtime/system.h"
#include "verifier/job_progress_filter.h"
#include "verifier/path_stack.h"
#include "verifier/trace.h"
#include "verifier/waiting_stack.h"

class AbstractJob;
class FilterConfiguration;
class TraceStore;
class SymbolicState;
namespace storage {
class PassedList;
}

/// The end of a replay chain: accepts every successor and leaves it untouched.
class DummySink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor*) override { return true; }
};

/// Hands the next stage a copy of each successor (a cloned state, the same transition and
/// condition); the original state stays with its owner, the copy belongs to the next stage.
class StateDuplicator : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    bool put(Successor* successor) override;
};

/// The current path of the robust search. A successor that falls back into a state on the path
/// (same discrete part, zone included) closes a cycle: it is enlarged by the valuations that
/// can go around the cycle for ever and handed to the enlarged-successor sink when that adds
/// something, and dropped otherwise. Any other successor is pushed and passed on.
class RobustDFSStack : public pipeline::CompoundFilter<Successor, Successor>
{
public:
    /// passed receives the states popped off the path; enlarged receives the enlarged
    /// successors with their states. Neither is owned. The replay chain of the cycle
    /// computation is made from configuration.
    RobustDFSStack(storage::PassedList* passed, pipeline::Sink<Successor>* enlarged,
                   FilterConfiguration& configuration);

    /// Connects the replay chain after the members' init.
    void init() override;
    /// Passes every key to the members, then keeps "verifier:SYSTEM" and the job, to which
    /// every round of widening a cycle is reported.
    void setProperty(const char* key, void* value) override;
    /// Closes a cycle or pushes the successor (see the class); answers the next stage's answer
    /// after a push, true otherwise.
    bool put(Successor* successor) override;

    /// Removes the top node; its state is added to the passed list and given back to its pool.
    void pop();
    /// Pops every node.
    void popAll();
    /// Removes every node without recording it: the states go back to their pool.
    void discard();
    /// Drops the path's hold on s when it is the top state, without giving it back to the pool:
    /// for a stage that has given it back already while failing.
    void forget(const SymbolicState* s) { path.forget(s); }
    /// The state of the top node, or null when the path is empty.
    SymbolicState* top() const { return path.top(); }

private:
    bool enlargeByCycle(const PathStack::Node& node, Successor* successor);

    pipeline::Filter<Successor, Successor>* successorFilter = nullptr;
    pipeline::Filter<Successor, Successor>* delayFilter = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolationFilter = nullptr;
    DummySink* end = nullptr;
    Counted<System> system;
    PathStack path;  // after system: its states go back to system's pool when it goes
    storage::PassedList* passed;
    pipeline::Sink<Successor>* enlarged;
    JobReporter reporter;
};

/// Decides robust reachability ("E<>*", and "A[]*" through the negated predicate): a
/// depth-first search whose cycles enlarge the successors that close them, each enlargement
/// explored again. Every explored state is also tested against the predicate by the query
/// stage; a state that satisfies it goes to the output sink, which sends "verifier:STOP".
class RobustReachabilityChecker : public pipeline::CompoundFilter<Successor, Successor>
{
public:
    /// Creates the members from configuration.
    explicit RobustReachabilityChecker(FilterConfiguration& configuration);

    /// Notes "verifier:STOP" and "verifier:TRACESTORE"; every key goes on to the members.
    void setProperty(const char* key, void* value) override;
    /// Wires the members (the successor filter and the passed list must exist), then their init.
    void init() override;
    /// Searches from the initial successor until no enlargement is left or a stop; true.
    bool put(Successor* initial) override;
    /// Forgets the path, the pending work and the passed states; the members are not told.
    void finish() override;

private:
    void runDepthFirstPhase();
    /// Empties the path, the pending transitions and the enlarged successors.
    void forgetSearch();

    storage::PassedList* passed = nullptr;
    pipeline::Filter<Successor, Successor>* successorFilter = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreFilter = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transitionFilter = nullptr;
    pipeline::Filter<Successor, Successor>* delayFilter = nullptr;
    pipeline::Filter<Successor, Successor>* queryFilter = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolationFilter = nullptr;
    SuccessorToSymbolicStateFilter* toState = nullptr;
    WaitingStack* pending = nullptr;
    WaitingStack* enlarged = nullptr;
    RobustDFSStack* robustStack = nullptr;
    pipeline::While<Successor>* fanOut = nullptr;
    StateDuplicator* duplicator = nullptr;
    JobTickSink* ticker = nullptr;
    bool stop = false;
    bool tracing = false;
};

/// A new RobustReachabilityChecker owned by the caller.
RobustReachabilityChecker* newRobustReachabilityChecker(FilterConfiguration* configuration);

/// Whether trace, replayed from initial (a clone is used) through configuration's successor and
/// delay components, ends in a state that satisfies target. A trace through an enlarged zone
/// may describe no run of the model: its replay failing answers false, it raises nothing.
bool traceReplays(FilterConfiguration* configuration, SymbolicState* initial, const Counted<Trace>& trace,
                  const Counted<Expression>& target);

/// The outcome of one robust search: whether a state satisfies the predicate, and that state's
/// trace record when its trace replays exactly (-1 otherwise).
struct RobustVerdict
{
    bool found = false;
    int traceFrom = -1;
};

/// Runs a robust search of system for e with a StopSink (taking cost) behind a new checker
/// made from configuration. setUp sends the set-up's properties to the checker; job (with its
/// statistics) and e are sent after it. traceStore may be null; with it the initial state gets
/// a record. An exception of the search finishes the checker and passes on.
RobustVerdict searchRobustly(FilterConfiguration& configuration, System& system, TraceStore* traceStore,
                             AbstractJob* job, const Counted<Expression>& e, pipeline::CostFunction cost,
                             const std::function<void(pipeline::Connectable*)>& setUp);

#endif
