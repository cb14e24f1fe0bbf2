// The forward exploration of the symbolic state space, as one compound pipeline component.
#include "verifier/reachability_filter.h"

#include <memory>

#include "pipeline/chain.h"
#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/passed_waiting_list.h"
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"
#include "verifier/job_progress_filter.h"

using pipeline::Filter;
using pipeline::Sink;

// Each member is made by name from the configuration and registered in members; any of them may be
// null, which requireMembers and wireChain check for.
ReachabilityFilter::ReachabilityFilter(FilterConfiguration* configuration)
{
    using SuccessorStage = Filter<Successor, Successor>;
    canonizeFilter = createMember<SuccessorStage>(*configuration, canonizeFilterName, members);
    extrapolationFilter = createMember<SuccessorStage>(*configuration, extrapolationFilterName, members);
    expansionFilter =
        createMember<Filter<SymbolicState, Successor>>(*configuration, expansionFilterName, members);
    delayFilter = createMember<SuccessorStage>(*configuration, delayFilterName, members);
    queryFilter = createMember<SuccessorStage>(*configuration, queryFilterName, members);
    successorFilter = createMember<SuccessorStage>(*configuration, successorFilterName, members);
    transitionFilter =
        createMember<Filter<SymbolicState, Successor>>(*configuration, transitionFilterName, members);
    progressFilter =
        createMember<Filter<SymbolicState, SymbolicState>>(*configuration, progressFilterName, members);
    traceStoreFilter = createMember<SuccessorStage>(*configuration, tracestoreFilterName, members);
    sortingFilter = createMember<SuccessorStage>(*configuration, sortingFilterName, members);
    if (sortingFilter != nullptr) {
        // The sorting member also observes the observable entry stage; when it is no such observer
        // the cast yields null.
        sortingObserver = dynamic_cast<pipeline::ObservableFilter<SymbolicState>::Observer*>(sortingFilter);
    }
    copyFilter = createMember<SuccessorStage>(*configuration, copyFilterName, members);
    symmetryFilter = createMember<SuccessorStage>(*configuration, symmetryFilterName, members);
    passedWaitingList =
        createMember<storage::PassedWaitingList>(*configuration, passedWaitingListName, members);
    driftWidener = createMember<SuccessorStage>(*configuration, driftWidenerName, members);
    distanceFilter = createMember<SuccessorStage>(*configuration, distanceFilterName, members);
    // Built even without a sorting member, in which case its observer is null.
    observable = new pipeline::ObservableFilter<SymbolicState>(sortingObserver);
    members.add(observable);
    transitionTicker = members.adopt(new JobTickFilter());
}

ReachabilityFilter::~ReachabilityFilter() = default;

// Every key is noted here first when it is one of the six, then forwarded to all members, so they
// see the same keys; any STOP key sets stop whatever its value.
void ReachabilityFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::stopKey) {
        stop = true;
    } else if (key == pipeline::silentKey) {
        silent = *pipeline::silentKey.unwrap(value);
    } else if (key == pipeline::systemKey) {
        system = pipeline::systemKey.unwrap(value);
    } else if (key == pipeline::traceStoreKey) {
        hasTraceStore = value != nullptr;
    } else if (key == pipeline::maniDriftKey) {
        maniDrift = *pipeline::maniDriftKey.unwrap(value);
    } else if (key == pipeline::targetOrderKey) {
        targetOrder = true;
    }
    members.setProperty(key, value);
}

// The passed/waiting list, transition and delay filters are always needed; the expansion filter
// only with a query filter; the progress filter only when there is no sorting member and the
// search is not silent.
void ReachabilityFilter::requireMembers() const
{
    if (passedWaitingList == nullptr) throw Bug("The reachability search has no passed/waiting list");
    if (transitionFilter == nullptr) throw Bug("The reachability search has no transition filter");
    if (delayFilter == nullptr) throw Bug("The reachability search has no delay filter");
    if (queryFilter != nullptr && expansionFilter == nullptr) {
        throw Bug("The reachability search has no expansion filter");
    }
    if (sortingFilter == nullptr && !silent && progressFilter == nullptr) {
        throw Bug("The reachability search has no progress filter");
    }
}

// Members are checked before wiring and wired before members.init, so each member is connected
// when it initialises.
void ReachabilityFilter::init()
{
    requireMembers();
    wireChain();
    members.init();
}

// Example: not silent, a progress filter and no sorting member give entry = progressFilter, which
// feeds transitionFilter; with a sorting member the entry is always the observable stage.
void ReachabilityFilter::wireChain()
{
    const bool reportProgress = !silent && progressFilter != nullptr;
    if (sortingFilter != nullptr) {
        entry = observable;
    } else {
        entry = reportProgress ? static_cast<Sink<SymbolicState>*>(progressFilter) : transitionFilter;
    }
    if (reportProgress) {
        observable->connect(progressFilter);
        progressFilter->connect(transitionFilter);
    } else {
        observable->connect(transitionFilter);
    }

    // The successor side: each present stage takes the output of the one placed before it.
    pipeline::connectChain<Successor>(transitionFilter,
                                      {reportProgress ? transitionTicker : nullptr, copyFilter,
                                       successorFilter, targetOrder ? distanceFilter : nullptr, sortingFilter,
                                       hasTraceStore ? traceStoreFilter : nullptr, delayFilter,
                                       maniDrift ? driftWidener : nullptr, canonizeFilter, symmetryFilter,
                                       extrapolationFilter})
        ->connect(passedWaitingList);

    // With a query filter both the list's new states and the expanded stored states pass through
    // it before next; requireMembers ensures the expansion filter exists here.
    if (queryFilter != nullptr) {
        passedWaitingList->connect(queryFilter);
        queryFilter->connect(next);
        expansionFilter->connect(queryFilter);
    } else {
        passedWaitingList->connect(next);
    }
}

// Takes a state from the system's pool; if filling it throws, the stored entry is released with
// false and the PooledState returns the state.
SymbolicState* ReachabilityFilter::retrieve(storage::SymbolicStateReference* reference, bool keepStored)
{
    PooledState state(system->takeState());
    try {
        reference->retrieve(state.get());
    } catch (...) {
        reference->release(false);
        throw;
    }
    // A state the reduction did not mean to keep leaves the store as it is taken out.
    reference->release(!keepStored && state->storeFlag == 0);
    return state.handOut();
}

// The reuse phase: enumerates the stored states and sends each, kept in the store, to the
// expansion filter; nothing happens without an enumeration or an expansion filter, and stop is
// checked before each state.
void ReachabilityFilter::reofferStoredStates()
{
    std::unique_ptr<pipeline::Source<storage::SymbolicStateReference*>> stored(
        passedWaitingList->enumerate());
    if (!stored || expansionFilter == nullptr) return;
    storage::SymbolicStateReference* reference = nullptr;
    while (!stop && stored->get(&reference)) expansionFilter->put(retrieve(reference, true));
}

// Waiting states are taken until the list is empty or stop is set; each goes to entry, whose chain
// puts its successors back into the list.
void ReachabilityFilter::exploreWaitingStates()
{
    storage::SymbolicStateReference* reference = nullptr;
    while (!stop && passedWaitingList->get(&reference)) entry->put(retrieve(reference, false));
}

bool ReachabilityFilter::put(Successor* initial)
{
    // Cleared so a stop from an earlier run does not end this one.
    stop = false;
    PooledState start(initial->state);
    reofferStoredStates();
    // Leaving here destroys start, which gives the initial state back to its pool.
    if (stop) return true;
    // Store flag 1 marks the initial state to be kept when it is later taken out of the list.
    start->storeFlag = 1;
    start.handOut();
    // The initial state enters after the delay filter, so the transition side is skipped for it
    // and it reaches the list through the delay, canonize and later stages.
    delayFilter->put(initial);
    exploreWaitingStates();
    return true;
}

pipeline::Connectable* makeReachabilityFilter(FilterConfiguration* configuration, const char*)
{
    // The name is not used.
    return new ReachabilityFilter(configuration);
}
