// The stop, least-cost and trace-pair sinks.
#include "verifier/result_sinks.h"

#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "verifier/cost_functions.h"

namespace {
void sendStop(pipeline::Connectable* target)
{
    bool stop = true;
    // The flag is passed by the address of a local, so it lives only for this call; a null target
    // is told nothing.
    if (target != nullptr) pipeline::sendProperty(*target, pipeline::stopKey, &stop);
}
}

StopSink::StopSink(pipeline::Connectable* target, pipeline::CostFunction costFunction)
    : target(target), costFunction(costFunction)
{}

StopSink::~StopSink()
{
    if (state != nullptr) state->release();
}

void StopSink::keep(SymbolicState* replacement)
{
    if (state != nullptr) state->release();
    state = replacement;
}

bool StopSink::put(Successor* successor)
{
    keep(successor->state);
    // Without a cost function cost keeps its earlier value.
    if (costFunction != nullptr) cost = costFunction(state);
    sendStop(target);
    return true;
}

MinCostSink::MinCostSink(pipeline::Connectable* target, pipeline::CostFunction costFunction)
    : StopSink(target, costFunction)
{
    // The target hears the infinite bound before any state arrives.
    cost = infiniteCost;
    if (target != nullptr) pipeline::sendProperty(*target, pipeline::minCostKey, &cost);
}

bool MinCostSink::put(Successor* successor)
{
    PooledState candidate(successor->state);
    const int candidateCost = costFunction(candidate.get());
    // Example: with bound 10, a candidate of cost 10 returns here and its PooledState gives the
    // state back; only a strictly lower cost replaces the kept one, so the first state of the
    // least cost stays.
    if (candidateCost >= cost) return true;
    // Kept before the target hears of the bound, so the state is the sink's even if that throws.
    keep(candidate.handOut());
    cost = candidateCost;
    if (target != nullptr) pipeline::sendProperty(*target, pipeline::minCostKey, &cost);
    return true;
}

TraceStopSink::TraceStopSink(pipeline::Connectable* target) : target(target) {}

bool TraceStopSink::put(std::pair<int, int>* pair)
{
    // Each pair overwrites the last and the target is told to stop again every time.
    found = true;
    from = pair->first;
    to = pair->second;
    sendStop(target);
    return true;
}
