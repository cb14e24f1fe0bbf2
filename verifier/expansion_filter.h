// The expansion filter: re-creates the unstored successors of a stored state of a reused state space.
#ifndef QUORVA_VERIFIER_EXPANSION_FILTER_H
#define QUORVA_VERIFIER_EXPANSION_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/system.h"

class FilterConfiguration;
class SymbolicState;
namespace storage {
class PassedWaitingList;
}

/// Offers a state retrieved from a reused state space to the next stage (the query filter),
/// after re-creating the successors that the reduction option kept the earlier search from
/// storing: with reduction 1 or 2 the state is expanded again through its own chain of
/// members (transition, copy, successor, trace-store, delay filters and a passed/waiting list),
/// whose newly stored states go to the next stage as they are stored; the unstored ones among
/// them are expanded in turn. Members are made by name from the configuration.
class ExpansionFilter : public pipeline::CompoundFilter<SymbolicState, Successor>
{
public:
    /// Creates the members "transition-filter", "copy-filter", "successor-filter",
    /// "delay-filter", "tracestore-filter" and "passed-waiting-list" from configuration.
    explicit ExpansionFilter(FilterConfiguration* configuration);

    using pipeline::CompoundFilter<SymbolicState, Successor>::connect;
    /// Sends the stored state and the states the re-expansion stores to next.
    void connect(pipeline::Sink<Successor>* sink) override;

    /// Every key but "verifier:STATISTICS" goes to the members; keeps "verifier:SYSTEM",
    /// "verifier:TRACESTORE" (whether one is set) and "verifier:SPACEOPT".
    void setProperty(const char* key, void* value) override;
    /// Initialises the members and wires them. Bug when the transition filter, the successor
    /// filter or the passed/waiting list is missing.
    void init() override;
    /// Re-creates the unstored successors of state (reduction 1 or 2), then forwards state
    /// with the empty transition; the next stage's answer for it. On an exception before state
    /// is forwarded, it goes back to its pool and the members' list is emptied.
    bool put(SymbolicState* state) override;

    /// Moves the successor's state along its transition and forwards it to the successor
    /// filter when the earlier search did not store it (committed with reduction 1, any with
    /// reduction 2, entering no loop entry); otherwise gives the state back and answers false.
    bool reexpand(Successor* successor);

private:
    storage::PassedWaitingList* passedWaitingList = nullptr;
    Counted<System> system;
    int reduction = 0;
    bool hasTraceStore = false;
    pipeline::Filter<SymbolicState, Successor>* transitionFilter = nullptr;
    pipeline::Filter<Successor, Successor>* successorFilter = nullptr;
    pipeline::Filter<Successor, Successor>* delayFilter = nullptr;
    pipeline::Filter<Successor, Successor>* copyFilter = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreFilter = nullptr;
};

/// Factory of "expansion-filter": a new ExpansionFilter whose members come from configuration.
pipeline::Connectable* makeExpansionFilter(FilterConfiguration* configuration, const char* name);

#endif
