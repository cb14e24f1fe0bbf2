// Which component stands behind each component name: factories, defaults and aliases.
#include "verifier/filter_configuration.h"

#include <memory>

#include "pipeline/canonize_zone_filter.h"
#include "pipeline/delay_filter.h"
#include "pipeline/drift_filter.h"
#include "pipeline/extrapolation_filter.h"
#include "pipeline/lazy_copy_filter.h"
#include "pipeline/local_extrapolation_filter.h"
#include "pipeline/priority_filter.h"
#include "pipeline/successor_filter.h"
#include "pipeline/transition_filter.h"
#include "verifier/component_names.h"
#include "verifier/distance_heuristic.h"
#include "verifier/expansion_filter.h"
#include "verifier/query_filter.h"
#include "verifier/reachability_filter.h"
#include "verifier/trace_store_filter.h"

namespace {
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
    for (const DefaultComponent& component : defaultComponents) set(component.name, component.factory);
}

pipeline::Connectable* FilterConfiguration::create(const char* name)
{
    if (name == nullptr) return nullptr;
    const auto found = factories.find(name);
    if (found == factories.end() || found->second == nullptr) return nullptr;
    return found->second(this, name);
}

pipeline::Filter<Successor, Successor>*
FilterConfiguration::createFilter(pipeline::Filter<Successor, Successor>** out, const char* name)
{
    // A component of another kind is deleted here: the caller would get null and could not.
    std::unique_ptr<pipeline::Connectable> component(create(name));
    auto* filter = dynamic_cast<pipeline::Filter<Successor, Successor>*>(component.get());
    if (filter != nullptr) component.release();
    if (out != nullptr) *out = filter;
    return filter;
}

void FilterConfiguration::set(const char* name, Factory factory) { factories[name] = factory; }

void FilterConfiguration::remove(const char* name)
{
    if (name != nullptr) factories.erase(name);
}

void FilterConfiguration::alias(const char* name, const char* target)
{
    const Factory snapshot = factories[target];
    factories[name] = snapshot;
}

bool FilterConfiguration::contains(const char* name) const
{
    return name != nullptr && factories.count(name) != 0;
}
