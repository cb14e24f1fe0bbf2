// The forward exploration of the symbolic state space, as one compound pipeline component.
#ifndef QUORVA_VERIFIER_REACHABILITY_FILTER_H
#define QUORVA_VERIFIER_REACHABILITY_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/observable_filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"

class FilterConfiguration;
class SymbolicState;
class System;
namespace storage {
class PassedWaitingList;
class SymbolicStateReference;
}

/// Explores every state reachable from the successor it is put, through a chain of members made
/// from the configuration and ending in the passed/waiting list, and forwards every newly
/// stored state that satisfies the query to its next sink. States kept from an earlier run of
/// the same list are offered to the query first (the reuse phase).
class ReachabilityFilter : public pipeline::CompoundFilter<Successor, Successor>
{
public:
    /// Creates the members by name from configuration (not kept).
    explicit ReachabilityFilter(FilterConfiguration* configuration);
    ~ReachabilityFilter() override;

    /// Wires the chain for the properties received, then initialises every member.
    /// Raises Bug when a required member is missing.
    void init() override;
    /// Keeps STOP, SILENT, SYSTEM, TRACESTORE, MANI_DRIFT and TARGET_ORDER, and forwards every key
    /// to the members.
    void setProperty(const char* key, void* value) override;
    /// Runs the whole search from initial, whose state this filter owns from now on. Answers true.
    /// Precondition: init has run and a next sink is connected.
    bool put(Successor* initial) override;

private:
    void requireMembers() const;
    void wireChain();
    /// A pooled state filled from reference, whose stored entry is released: kept as passed when
    /// keepStored, else discarded when the state's store flag is 0.
    SymbolicState* retrieve(storage::SymbolicStateReference* reference, bool keepStored);
    void reofferStoredStates();
    void exploreWaitingStates();

    storage::PassedWaitingList* passedWaitingList = nullptr;
    Counted<System> system;
    bool silent = true;
    bool maniDrift = false;
    pipeline::Sink<SymbolicState>* entry = nullptr;
    bool stop = false;
    pipeline::Filter<SymbolicState, SymbolicState>* progressFilter = nullptr;
    /// Reports the transitions of each batch while progress is reported.
    pipeline::Filter<Successor, Successor>* transitionTicker = nullptr;
    pipeline::Filter<Successor, Successor>* successorFilter = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreFilter = nullptr;
    pipeline::Filter<Successor, Successor>* delayFilter = nullptr;
    pipeline::Filter<Successor, Successor>* driftWidener = nullptr;
    pipeline::Filter<Successor, Successor>* queryFilter = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolationFilter = nullptr;
    pipeline::Filter<Successor, Successor>* copyFilter = nullptr;
    pipeline::Filter<Successor, Successor>* canonizeFilter = nullptr;
    pipeline::Filter<SymbolicState, Successor>* expansionFilter = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transitionFilter = nullptr;
    pipeline::ObservableFilter<SymbolicState>* observable = nullptr;
    pipeline::Filter<Successor, Successor>* symmetryFilter = nullptr;
    pipeline::Filter<Successor, Successor>* distanceFilter = nullptr;
    bool hasTraceStore = false;
    bool targetOrder = false;
    /// The sorting member as a successor stage; its observer part is sortingObserver.
    pipeline::Filter<Successor, Successor>* sortingFilter = nullptr;
    pipeline::ObservableFilter<SymbolicState>::Observer* sortingObserver = nullptr;
};

/// The factory of "reachability-filter".
pipeline::Connectable* makeReachabilityFilter(FilterConfiguration* configuration, const char* name);

#endif
