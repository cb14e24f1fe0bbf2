// The result sinks that end a search: they keep what the check found and tell the checker.
#ifndef QUORVA_VERIFIER_RESULT_SINKS_H
#define QUORVA_VERIFIER_RESULT_SINKS_H

#include <utility>

#include "pipeline/connectable.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"

/// Keeps the last state it is given (giving back the one kept before), notes its cost when a
/// cost function is given, and sends "verifier:STOP" to the target. Owns the kept state.
class StopSink : public pipeline::Sink<Successor>
{
public:
    /// target (not owned; null tells no one) is told to stop; costFunction may be null.
    StopSink(pipeline::Connectable* target, pipeline::CostFunction costFunction);
    /// Gives the kept state back to its pool.
    ~StopSink() override;

    bool put(Successor* successor) override;

    /// The kept state (still owned by the sink), or null.
    SymbolicState* getState() const { return state; }
    /// The kept state's cost; meaningful only with a cost function and a kept state.
    int getCost() const { return cost; }

protected:
    /// Gives back the kept state, if any, and keeps replacement.
    void keep(SymbolicState* replacement);

    SymbolicState* state = nullptr;
    int cost = 0;
    pipeline::Connectable* target;
    pipeline::CostFunction costFunction;
};

/// Keeps the first state of the least cost and publishes each improvement as the pruning bound
/// "verifier:MINCOST" (0x3fffffff at construction); never stops the search. States of the
/// bound's cost or more are given back at once. The cost function is required.
class MinCostSink : public StopSink
{
public:
    MinCostSink(pipeline::Connectable* target, pipeline::CostFunction costFunction);

    bool put(Successor* successor) override;
};

/// Receives the pairs of trace indexes of a found loop, keeps the last and stops the target.
class TraceStopSink : public pipeline::Sink<std::pair<int, int>>
{
public:
    /// target (not owned) is told to stop.
    explicit TraceStopSink(pipeline::Connectable* target);

    bool put(std::pair<int, int>* pair) override;

    /// True once a pair arrived.
    bool isFound() const { return found; }
    /// The last pair's indexes, -1 before any.
    int getFrom() const { return from; }
    int getTo() const { return to; }

private:
    int from = -1;
    int to = -1;
    pipeline::Connectable* target;
    bool found = false;
};

#endif
