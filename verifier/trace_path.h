// Trace regeneration: replays a recorded trace into a chain of exact symbolic states.
#ifndef QUORVA_VERIFIER_TRACE_PATH_H
#define QUORVA_VERIFIER_TRACE_PATH_H

#include <list>

#include "base/object.h"
#include "runtime/counted.h"
#include "runtime/edge_tuple.h"
#include "runtime/expression.h"
#include "verifier/trace.h"

class FilterConfiguration;
class SymbolicState;

/// One node of a regenerated trace: the transition that led to it and the state after it (a
/// federation of exactly one zone). Nodes point back to their parent; linkForward adds the
/// forward links.
class Path : public base::Object
{
public:
    /// A node after transition (emptyEdgeTuple for the first node) that owns state.
    Path(Counted<Path> parent, EdgeTuple transition, SymbolicState* state);
    /// Gives the state back to its pool.
    ~Path() override;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    /// Sets the next pointers from the first node of the chain down to this node (whose next
    /// becomes null) and returns the first node.
    Path* linkForward();

    Path* getParent() const { return parent.get(); }
    Path* getNext() const { return next; }
    EdgeTuple getTransition() const { return transition; }
    SymbolicState* getState() const { return state; }

private:
    Counted<Path> parent;
    Path* next = nullptr;
    EdgeTuple transition;
    SymbolicState* state;
};

/// The candidates of a replay: the last nodes of the chains still possible, in order.
using PathList = std::list<Counted<Path>>;

/// Replays trace from a clone of initial through fresh "successor-filter" and "delay-filter"
/// components of configuration; afterwards candidates holds the candidates of the last step
/// (each zone of each successor a candidate of its own, those included in others pruned).
/// RuntimeException "Cannot generate the trace" when a step leaves no candidate or the
/// configuration has no successor component; candidates is then empty.
void generateTrace(FilterConfiguration* configuration, SymbolicState* initial, const Counted<Trace>& trace,
                   PathList& candidates);

/// The last node of the regenerated trace: the first candidate, or with an expression the first
/// candidate whose state satisfies it; null when none does.
Counted<Path> makeTracePath(FilterConfiguration* configuration, SymbolicState* initial,
                            const Counted<Trace>& trace, const Counted<Expression>& expression);

#endif
