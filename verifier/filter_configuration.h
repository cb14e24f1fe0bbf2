// Which component stands behind each component name: factories, defaults, aliases and the
// factories of the passed and passed/waiting lists.
#ifndef QUORVA_VERIFIER_FILTER_CONFIGURATION_H
#define QUORVA_VERIFIER_FILTER_CONFIGURATION_H

#include <cstring>
#include <map>
#include <memory>

#include "base/object.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/filter.h"

class Successor;
class SymbolicState;

/// Creates pipeline components by name through the factory registered under the name. Names
/// are compared by text; the map keeps the pointers it is given, so every name must live as
/// long as the configuration (the constants of component_names.h do). Copies and assignment
/// take the whole map.
class FilterConfiguration : public base::Object
{
public:
    /// Makes a new component owned by the caller, or answers null. configuration is the one
    /// that creates (for members of compounds); name is the name as asked for.
    using Factory = pipeline::Connectable* (*)(FilterConfiguration* configuration, const char* name);

    /// The default components, registered in a fixed order.
    FilterConfiguration();

    /// A new component from the factory under name; null when name (or null) is not
    /// registered or has no factory. A factory's exception passes through.
    pipeline::Connectable* create(const char* name);

    /// create, checked to be a successor filter; the answer is stored through out (which may
    /// be null) and returned. A component of another kind is deleted and gives null.
    pipeline::Filter<Successor, Successor>* createFilter(pipeline::Filter<Successor, Successor>** out,
                                                         const char* name);

    /// Registers factory (may be null) under name, replacing any earlier one.
    void set(const char* name, Factory factory);

    /// Unregisters name; nothing happens when it is not registered.
    void remove(const char* name);

    /// Gives name the factory now registered under target; later changes of target do not
    /// follow. An unregistered target is entered without a factory, and so is name.
    void alias(const char* name, const char* target);

    /// True when name is registered, with or without a factory.
    bool contains(const char* name) const;

private:
    /// Byte order of the texts, as strcmp.
    struct TextLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    std::map<const char*, Factory, TextLess> factories;
};

/// A new component of configuration under name, of interface T, owned by the caller; null when
/// the name makes nothing or something of another kind (which is deleted: the caller, given
/// null, could not).
template <typename T>
std::unique_ptr<T> createComponent(FilterConfiguration& configuration, const char* name)
{
    std::unique_ptr<pipeline::Connectable> component(configuration.create(name));
    T* typed = dynamic_cast<T*>(component.get());
    if (typed != nullptr) component.release();
    return std::unique_ptr<T>(typed);
}

/// createComponent, the component joining members (which owns it from then on).
template <typename T>
T* createMember(FilterConfiguration& configuration, const char* name,
                pipeline::ConnectableCollection& members)
{
    return members.adopt(createComponent<T>(configuration, name).release());
}

/// The stages of one simulation step, made from a configuration: the transition filter, the
/// successor filter and the copy filter (null when the configuration has none).
struct StepStages
{
    pipeline::Filter<SymbolicState, Successor>* transitions;
    pipeline::Filter<Successor, Successor>* successors;
    pipeline::Filter<Successor, Successor>* copy;
};

/// The step stages of configuration, joining members; a Bug when there is no transition filter.
StepStages createStepStages(FilterConfiguration& configuration, pipeline::ConnectableCollection& members);

/// The factory of "passed-waiting-list": the list of the published options' representation,
/// in its sweep-line form when the published system has progress measures, with the waiting
/// order of the search order.
pipeline::Connectable* createPassedWaitingList(FilterConfiguration* configuration, const char* name);
/// The factory of "passed-list": the passed list of the published options' representation.
pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char* name);

#endif
