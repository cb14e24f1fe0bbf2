// Which component stands behind each component name: factories, defaults, aliases and the
// factories of the passed and passed/waiting lists.
#include "verifier/filter_configuration.h"

#include <memory>

#include "base/start_up_switches.h"
#include "pipeline/canonize_zone_filter.h"
#include "pipeline/delay_filter.h"
#include "pipeline/drift_filter.h"
#include "pipeline/extrapolation_filter.h"
#include "pipeline/lazy_copy_filter.h"
#include "pipeline/local_extrapolation_filter.h"
#include "pipeline/priority_filter.h"
#include "pipeline/successor_filter.h"
#include "pipeline/transition_filter.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"
#include "storage/bit_state_list.h"
#include "storage/hull_list.h"
#include "storage/passed_list.h"
#include "storage/passed_waiting_list.h"
#include "storage/sweep_line_list.h"
#include "verifier/checker_context.h"
#include "verifier/component_names.h"
#include "verifier/distance_heuristic.h"
#include "verifier/expansion_filter.h"
#include "verifier/query_filter.h"
#include "verifier/reachability_filter.h"
#include "verifier/trace_store_filter.h"

namespace {
// Pairs a component name with the factory that a fresh configuration registers for it.
struct DefaultComponent
{
    const char* name;
    FilterConfiguration::Factory factory;
};

// The components of a fresh configuration, in registration order.
// "difference-extrapolation-filter" shares the factory of "extrapolation-filter".
const DefaultComponent defaultComponents[] = {
    {extrapolationFilterName, makeExtrapolationFilter},
    {differenceExtrapolationFilterName, makeExtrapolationFilter},
    {localExtrapolationFilterName, makeLocalExtrapolationFilter},
    {luLocalExtrapolationFilterName, makeLULocalExtrapolationFilter},
    {delayFilterName, makeDelayFilter},
    {successorFilterName, makeSuccessorFilter},
    {transitionFilterName, makeTransitionFilter},
    {tracestoreFilterName, makeTraceStoreFilter},
    {copyFilterName, makeLazyCopyFilter},
    {priorityFilterName, makePriorityFilter},
    {queryFilterName, makeQueryFilter},
    {expansionFilterName, makeExpansionFilter},
    {canonizeFilterName, makeCanonizeZoneFilter},
    {reachabilityFilterName, makeReachabilityFilter},
    {driftWidenerName, makeDriftFilter},
    {distanceFilterName, makeDistanceFilter},
};
}

FilterConfiguration::FilterConfiguration()
{
    // Registration goes through set, so a later set or remove by the caller replaces or drops any
    // default.
    for (const DefaultComponent& component : defaultComponents) set(component.name, component.factory);
}

pipeline::Connectable* FilterConfiguration::create(const char* name)
{
    if (name == nullptr) return nullptr;
    const auto found = factories.find(name);
    // An unknown name and a name mapped to a null factory both give nullptr, so a caller can treat
    // an absent component as not configured.
    if (found == factories.end() || found->second == nullptr) return nullptr;
    // The factory receives this configuration, so a compound component such as the expansion
    // filter can build its own members from it.
    return found->second(this, name);
}

pipeline::Filter<Successor, Successor>*
FilterConfiguration::createFilter(pipeline::Filter<Successor, Successor>** out, const char* name)
{
    // Ownership leaves the configuration: the released pointer belongs to the caller, and out,
    // when given, receives the same pointer.
    pipeline::Filter<Successor, Successor>* filter =
        createComponent<pipeline::Filter<Successor, Successor>>(*this, name).release();
    if (out != nullptr) *out = filter;
    return filter;
}

void FilterConfiguration::set(const char* name, Factory factory) { factories[name] = factory; }

void FilterConfiguration::remove(const char* name)
{
    // A null name is ignored, and erasing a name that is not registered changes nothing.
    if (name != nullptr) factories.erase(name);
}

void FilterConfiguration::alias(const char* name, const char* target)
{
    // The target's factory is copied now; a later set on target does not change what name builds.
    const Factory snapshot = factories[target];
    factories[name] = snapshot;
}

bool FilterConfiguration::contains(const char* name) const
{
    return name != nullptr && factories.count(name) != 0;
}

namespace {
/// The waiting order of a search order: 0 a queue, 1 a stack, 2 by priority.
int waitingOrderOf(int searchOrder)
{
    // Breadth-first waits in a queue, smallest-cost and closest-to-target wait by priority, and
    // every other accepted order uses a stack.
    if (searchOrder == breadthFirst) return 0;
    if (searchOrder == smallestCostFirst || searchOrder == closestToTargetFirst) return 2;
    return 1;
}
}

pipeline::Connectable* createPassedWaitingList(FilterConfiguration*, const char*)
{
    const ModelCheckerOptions& options = publishedOptions();
    // The order constants are compared by value, so any order numbered above closestToTargetFirst
    // is refused.
    if (options.searchOrder > closestToTargetFirst) throw Bug("Order not supported");
    int waitingOrder = waitingOrderOf(options.searchOrder);
    // The sweep-line list is chosen only when the start-up switches allow it, a system is
    // published and that system defines progress measures. Bit-state hashing never uses it.
    const bool sweepLine = !startUpSwitches().disableSweepLine && publishedSystem() != nullptr &&
                           !publishedSystem()->getProgressMeasures().empty();

    storage::PassedWaitingList* list = nullptr;
    // The DBM and compact representations share the same CSS lists.
    switch (options.representation) {
    case dbmRepresentation:
    case compactRepresentation:
        list = sweepLine
                   ? static_cast<storage::PassedWaitingList*>(storage::newCSSSweepLinePassedWaitingList())
                   : storage::newCSSPassedWaitingList();
        break;
    case bitStateRepresentation:
        list = storage::newCSSBitStateHashingPassedWaitingList();
        break;
    case convexHullRepresentation:
        list = sweepLine
                   ? static_cast<storage::PassedWaitingList*>(storage::newCHSweepLinePassedWaitingList())
                   : storage::newCHPassedWaitingList();
        break;
    default:
        throw Bug("Representation not supported");
    }
    // waitingOrder is a local variable, so the pointer sent to the list is valid only during this
    // call.
    pipeline::sendProperty(*list, pipeline::stateOrderKey, &waitingOrder);
    return list;
}

StepStages createStepStages(FilterConfiguration& configuration, pipeline::ConnectableCollection& members)
{
    using Stage = pipeline::Filter<Successor, Successor>;
    StepStages stages;
    stages.transitions = createMember<pipeline::Filter<SymbolicState, Successor>>(
        configuration, transitionFilterName, members);
    // Only the transition filter is mandatory. The successor and copy stages may come back null,
    // and callers must check them.
    if (stages.transitions == nullptr) throw Bug("No transition filter");
    stages.successors = createMember<Stage>(configuration, successorFilterName, members);
    stages.copy = createMember<Stage>(configuration, copyFilterName, members);
    return stages;
}

pipeline::Connectable* createPassedList(FilterConfiguration*, const char*)
{
    // Uses the same mapping from representation to list as the passed/waiting list, without a
    // sweep-line variant.
    switch (publishedOptions().representation) {
    case dbmRepresentation:
    case compactRepresentation:
        return storage::newCSSPassedList();
    case bitStateRepresentation:
        return storage::newBitStatePassedList();
    case convexHullRepresentation:
        return storage::newCHPassedList();
    default:
        throw Bug("Representation not supported");
    }
}
