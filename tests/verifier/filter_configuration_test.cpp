// Tests of the component configuration: defaults, creation by name, removal and alias snapshots.
#include "verifier/component_names.h"
#include "verifier/filter_configuration.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {
// Components that tell which factory made them and count their destructions.
int destroyed = 0;

// Tests the component configuration. It checks which names a fresh configuration registers and
// that create calls a name's factory anew on each call, passing in the configuration and the
// caller's name. It also covers lookup by text, removal, aliases that copy a factory at the moment
// they are made, createFilter accepting only successor filters, exceptions passing through, and
// assignment restoring the defaults. Tagged and Other components record which factory made them
// and bump the shared destroyed counter when deleted. makeFirst records its last arguments in
// seenConfiguration and seenName, so checks on those read whatever the latest call left there.
class Tagged : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The tag names the factory that made the object, and createdTag reports it.
    explicit Tagged(std::string tag) : tag(std::move(tag)) {}
    // Counting destructions lets the createFilter test prove that a rejected component is deleted,
    // not leaked.
    ~Tagged() override { ++destroyed; }
    bool put(Successor*) override { return true; }
    std::string tag;
};

// Not a successor filter.
class Other : public pipeline::Connectable
{
public:
    // Other is a Connectable but not a Filter<Successor, Successor>, so createFilter has to turn
    // it down.
    ~Other() override { ++destroyed; }
};

// These hold the latest arguments passed to makeFirst, so tests can check what create handed to
// the factory.
FilterConfiguration* seenConfiguration = nullptr;
const char* seenName = nullptr;

pipeline::Connectable* makeFirst(FilterConfiguration* configuration, const char* name)
{
    seenConfiguration = configuration;
    seenName = name;
    return new Tagged("first");
}

pipeline::Connectable* makeSecond(FilterConfiguration*, const char*) { return new Tagged("second"); }

pipeline::Connectable* makeOther(FilterConfiguration*, const char*) { return new Other; }

// A factory may return null; createFilter must then answer null and clear its out argument.
pipeline::Connectable* makeNothing(FilterConfiguration*, const char*) { return nullptr; }

// Used to show that a factory's exception reaches the caller of both create and createFilter.
pipeline::Connectable* makeFailure(FilterConfiguration*, const char*)
{
    throw std::runtime_error("factory failed");
}

// The tag of the component made under name, "null" when none is made.
std::string createdTag(FilterConfiguration& configuration, const char* name)
{
    // Null comes back both for an unregistered name and for a name entered without a factory;
    // "null" keeps these apart from a made component.
    pipeline::Connectable* component = configuration.create(name);
    if (component == nullptr) return "null";
    // The cast tells Tagged from Other, which report as "other".
    auto* tagged = dynamic_cast<Tagged*>(component);
    std::string tag = tagged != nullptr ? tagged->tag : "other";
    // The caller owns what create returns, so it is deleted here, which also bumps destroyed.
    delete component;
    return tag;
}

// constant is the exported name pointer, text its expected spelling, and registeredByDefault
// whether a fresh configuration contains it.
struct NameCase
{
    const char* constant;
    const char* text;
    bool registeredByDefault;
};

class ComponentName : public ::testing::TestWithParam<NameCase>
{};

TEST_P(ComponentName, HasItsTextAndIsADefaultOrNot)
{
    const NameCase& c = GetParam();
    // STREQ compares the characters, not the addresses.
    EXPECT_STREQ(c.constant, c.text);
    FilterConfiguration fresh;
    EXPECT_EQ(fresh.contains(c.text), c.registeredByDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Verifier, ComponentName,
    ::testing::Values(NameCase{extrapolationFilterName, "extrapolation-filter", true},
                      NameCase{differenceExtrapolationFilterName, "difference-extrapolation-filter", true},
                      NameCase{localExtrapolationFilterName, "local-extrapolation-filter", true},
                      NameCase{luLocalExtrapolationFilterName, "lu-local-extrapolation-filter", true},
                      NameCase{delayFilterName, "delay-filter", true},
                      NameCase{successorFilterName, "successor-filter", true},
                      NameCase{transitionFilterName, "transition-filter", true},
                      NameCase{tracestoreFilterName, "tracestore-filter", true},
                      NameCase{progressFilterName, "progress-filter", false},
                      NameCase{sortingFilterName, "sorting-filter", false},
                      NameCase{copyFilterName, "copy-filter", true},
                      NameCase{priorityFilterName, "priority-filter", true},
                      NameCase{expansionFilterName, "expansion-filter", true},
                      NameCase{queryFilterName, "query-filter", true},
                      NameCase{symmetryFilterName, "symmetry-filter", false},
                      NameCase{passedWaitingListName, "passed-waiting-list", false},
                      NameCase{passedListName, "passed-list", false},
                      NameCase{canonizeFilterName, "canonize-filter", true},
                      NameCase{reachabilityFilterName, "reachability-filter", true},
                      NameCase{driftWidenerName, "drift-widener", true},
                      NameCase{distanceFilterName, "distance-filter", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // Test names allow no hyphens, so "passed-list" becomes "passed_list".
        std::string name = info.param.text;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

TEST(FilterConfiguration, CreatesANewComponentEachTimeFromTheNamesFactory)
{
    FilterConfiguration configuration;
    // Before set, the name has no entry, so create answers null.
    EXPECT_EQ(configuration.create(progressFilterName), nullptr);
    configuration.set(progressFilterName, makeFirst);

    pipeline::Connectable* a = configuration.create(progressFilterName);
    pipeline::Connectable* b = configuration.create(progressFilterName);
    ASSERT_NE(a, nullptr);
    // Different objects show that the factory runs on every create, not once.
    EXPECT_NE(a, b);
    EXPECT_EQ(seenConfiguration, &configuration);
    EXPECT_EQ(seenName, progressFilterName);
    delete a;
    delete b;
}

TEST(FilterConfiguration, FindsANameByItsTextAtAnotherAddress)
{
    FilterConfiguration configuration;
    configuration.set(passedListName, makeFirst);
    const std::string copy = "passed-list";
    // The copy has the same text at another address and still finds the factory, so lookup goes by
    // content.
    EXPECT_EQ(createdTag(configuration, copy.c_str()), "first");
    // The factory receives the caller's pointer, not a stored copy of the name.
    EXPECT_EQ(seenName, copy.c_str());
    // A longer name that begins with a registered one does not match.
    EXPECT_EQ(createdTag(configuration, "passed-list-2"), "null");
    EXPECT_EQ(configuration.create(nullptr), nullptr);
}

TEST(FilterConfiguration, RemovingANameLeavesTheOthersThatShareItsFactory)
{
    FilterConfiguration configuration;
    configuration.set(extrapolationFilterName, makeFirst);
    configuration.set(differenceExtrapolationFilterName, makeFirst);
    // Removing an absent name, or null, is tolerated.
    configuration.remove(extrapolationFilterName);
    configuration.remove(extrapolationFilterName);
    configuration.remove(nullptr);
    EXPECT_FALSE(configuration.contains(extrapolationFilterName));
    EXPECT_EQ(createdTag(configuration, extrapolationFilterName), "null");
    // The other name's entry still reaches the shared factory.
    EXPECT_EQ(createdTag(configuration, differenceExtrapolationFilterName), "first");
}

TEST(FilterConfiguration, AnAliasKeepsTheFactoryOfTheMomentItWasMade)
{
    FilterConfiguration configuration;
    configuration.set(priorityFilterName, makeFirst);
    // The alias copies priority's factory as it is now; the later set and remove on priority leave
    // it alone.
    configuration.alias(copyFilterName, priorityFilterName);
    configuration.set(priorityFilterName, makeSecond);
    EXPECT_EQ(createdTag(configuration, copyFilterName), "first");
    EXPECT_EQ(createdTag(configuration, priorityFilterName), "second");

    configuration.remove(priorityFilterName);
    EXPECT_EQ(createdTag(configuration, copyFilterName), "first");
}

TEST(FilterConfiguration, AnAliasOfAnUnregisteredNameEntersBothWithoutAFactory)
{
    FilterConfiguration configuration;
    configuration.set(sortingFilterName, makeFirst);
    // symmetry has no entry, so sorting loses makeFirst and both names end up registered without a
    // factory.
    configuration.alias(sortingFilterName, symmetryFilterName);
    EXPECT_TRUE(configuration.contains(sortingFilterName));
    EXPECT_TRUE(configuration.contains(symmetryFilterName));
    EXPECT_EQ(createdTag(configuration, sortingFilterName), "null");
    EXPECT_EQ(createdTag(configuration, symmetryFilterName), "null");

    // Giving symmetry a factory afterwards does not reach sorting, because the alias was a
    // snapshot.
    configuration.set(symmetryFilterName, makeSecond);
    EXPECT_EQ(createdTag(configuration, sortingFilterName), "null");
}

TEST(FilterConfiguration, CreateFilterAnswersOnlySuccessorFilters)
{
    FilterConfiguration configuration;
    configuration.set(queryFilterName, makeFirst);
    configuration.set(canonizeFilterName, makeOther);
    configuration.set(expansionFilterName, makeNothing);
    // Reset here so that deletions from earlier tests do not count.
    destroyed = 0;

    pipeline::Filter<Successor, Successor>* out = nullptr;
    pipeline::Filter<Successor, Successor>* filter = configuration.createFilter(&out, queryFilterName);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(out, filter);
    delete filter;

    // A component of another kind is not leaked: it is deleted and null is stored.
    EXPECT_EQ(configuration.createFilter(&out, canonizeFilterName), nullptr);
    EXPECT_EQ(out, nullptr);
    // One is the Tagged deleted above and the other is the Other that createFilter deleted itself.
    EXPECT_EQ(destroyed, 2);

    // out starts non-null so the check can show that a null factory result overwrites it.
    out = filter;
    EXPECT_EQ(configuration.createFilter(&out, expansionFilterName), nullptr);
    EXPECT_EQ(out, nullptr);
    // An unknown name with a null out pointer just answers null.
    EXPECT_EQ(configuration.createFilter(nullptr, "no-such-filter"), nullptr);
}

TEST(FilterConfiguration, AFactoryExceptionPassesThrough)
{
    FilterConfiguration configuration;
    configuration.set(passedWaitingListName, makeFailure);
    EXPECT_THROW(configuration.create(passedWaitingListName), std::runtime_error);
    pipeline::Filter<Successor, Successor>* out = nullptr;
    EXPECT_THROW(configuration.createFilter(&out, passedWaitingListName), std::runtime_error);
}

TEST(FilterConfiguration, AssigningAFreshConfigurationRestoresTheDefaults)
{
    FilterConfiguration configuration;
    // Taking a reference lets the test check that assignment does not reset the count: one
    // reference was taken and one remains.
    configuration.takeReference();
    configuration.set(progressFilterName, makeFirst);
    configuration.remove(reachabilityFilterName);
    configuration.alias(copyFilterName, priorityFilterName);

    // Assigning a fresh configuration drops the added, removed and aliased changes and brings back
    // the defaults.
    configuration = FilterConfiguration();
    EXPECT_FALSE(configuration.contains(progressFilterName));
    EXPECT_TRUE(configuration.contains(reachabilityFilterName));
    EXPECT_EQ(configuration.getReferenceCount(), 1);
}
}
