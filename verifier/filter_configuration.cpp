// Which component stands behind each component name: factories, defaults and aliases.
#include "verifier/filter_configuration.h"

#include <memory>

#include "verifier/component_names.h"

namespace {
struct DefaultComponent
{
    const char* name;
    FilterConfiguration::Factory factory;
};

// The components of a fresh configuration, in registration order. A component whose class is
// not built yet has a null factory: its name is registered and creates nothing until then.
// "difference-extrapolation-filter" shares the factory of "extrapolation-filter".
const DefaultComponent defaultComponents[] = {
    {extrapolationFilterName, nullptr},
    {differenceExtrapolationFilterName, nullptr},
    {localExtrapolationFilterName, nullptr},
    {luLocalExtrapolationFilterName, nullptr},
    {delayFilterName, nullptr},
    {successorFilterName, nullptr},
    {transitionFilterName, nullptr},
    {tracestoreFilterName, nullptr},
    {copyFilterName, nullptr},
    {priorityFilterName, nullptr},
    {queryFilterName, nullptr},
    {expansionFilterName, nullptr},
    {canonizeFilterName, nullptr},
    {reachabilityFilterName, nullptr},
    {driftWidenerName, nullptr},
    {distanceFilterName, nullptr},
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
