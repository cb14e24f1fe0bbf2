// Tests of named statistics: lookup by name, provider withdrawal and collector lifetime.
#include "storage/statistics.h"

#include "runtime/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using storage::DefaultStatisticsCollector;
using storage::StatisticsDescriptor;

// A provider that publishes "Size" (id 1) and "Load" (id 2) like the passed/waiting lists.
class Provider : public storage::AbstractStatisticsProvider
{
public:
    // Each provider answers base + id, so the listings show which provider a descriptor belongs
    // to.
    explicit Provider(int base) : base(base) {}

    void publishOn(storage::StatisticsCollector* collector)
    {
        // setCollector runs first, even for null. The tests below show that it withdraws this
        // provider's earlier descriptors and moves the reference, so a null collector leaves the
        // provider unpublished.
        setCollector(collector);
        if (collector == nullptr) return;
        collector->add(descriptor(1, "Size"));
        collector->add(descriptor(2, "Load"));
    }

    int statistic(int id) override
    {
        // Any other id goes to unknownStatistic, which raises Bug with "Unknown statistics ID".
        if (id == 1 || id == 2) return base + id;
        unknownStatistic();
    }

private:
    StatisticsDescriptor descriptor(int id, const char* name)
    {
        // The fields are, in order: id, provider, group, name, unit, the two flags and the
        // integer, as the first test reads them back.
        return StatisticsDescriptor{id, this, "Passed/Waiting set", name, "states", false, true, 1};
    }

    int base;
};

// The (provider base value, name) of every descriptor, in the collector's order.
std::vector<std::string> listing(const DefaultStatisticsCollector& collector)
{
    std::vector<std::string> names;
    for (const StatisticsDescriptor& d : collector) {
        // Each entry is the descriptor's name followed by its provider's current value for its id.
        names.push_back(d.name + "=" + std::to_string(d.provider->statistic(d.id)));
    }
    return names;
}

// Holds a collector for the test, as a job does.
struct StatisticsTest : ::testing::Test
{
    // The test's own reference; each provider that publishes on it adds one.
    Counted<DefaultStatisticsCollector> collector{new DefaultStatisticsCollector};
};

TEST_F(StatisticsTest, FindAnswersTheFirstRegisteredAndThenTheNext)
{
    Provider first(10);
    Provider second(20);
    first.publishOn(collector.get());
    second.publishOn(collector.get());

    StatisticsDescriptor* load = collector->find("Load");
    ASSERT_NE(load, nullptr);
    // find returns the first provider's Load: 10 + 2 = 12. Once that provider is removed, the
    // second one's Load is found.
    EXPECT_EQ(load->provider->statistic(load->id), 12);
    EXPECT_EQ(load->group, "Passed/Waiting set");
    EXPECT_EQ(load->unit, "states");
    EXPECT_FALSE(load->firstFlag);
    EXPECT_TRUE(load->secondFlag);
    EXPECT_EQ(load->integer, 1);

    collector->removeProvider(&first);
    load = collector->find("Load");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->provider, &second);
}

TEST_F(StatisticsTest, FindComparesWholeNamesOnly)
{
    Provider provider(0);
    provider.publishOn(collector.get());
    // A prefix, a longer name, the unit and the group all fail: only whole descriptor names match.
    EXPECT_EQ(collector->find("Loa"), nullptr);
    EXPECT_EQ(collector->find("Loads"), nullptr);
    EXPECT_EQ(collector->find("states"), nullptr);
    EXPECT_EQ(collector->find("Passed/Waiting set"), nullptr);
    EXPECT_NE(collector->find("Size"), nullptr);
}

TEST_F(StatisticsTest, DescriptorsAreCopies)
{
    Provider provider(0);
    {
        StatisticsDescriptor local{7, &provider, "group", "Temporary", "unit", true, false, 3};
        collector->add(local);
        // Renaming the local after add leaves the collector's entry unchanged, because add stored
        // a copy.
        local.name = "Changed";
    }
    const StatisticsDescriptor* kept = collector->find("Temporary");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, 7);
    EXPECT_EQ(kept->group, "group");
    EXPECT_EQ(collector->find("Changed"), nullptr);
}

TEST_F(StatisticsTest, ADestroyedProviderTakesExactlyItsDescriptors)
{
    Provider kept(10);
    kept.publishOn(collector.get());
    {
        Provider gone(20);
        gone.publishOn(collector.get());
        Provider alsoKept(30);
        alsoKept.publishOn(collector.get());
        // Four references: the test's plus one for each of the three providers.
        EXPECT_EQ(collector->getReferenceCount(), 4);
        // Withdrawing and republishing moves kept's descriptors behind the others.
        kept.publishOn(nullptr);
        kept.publishOn(collector.get());
        EXPECT_EQ(listing(*collector), (std::vector<std::string>{"Size=21", "Load=22", "Size=31", "Load=32",
                                                                 "Size=11", "Load=12"}));
    }
    // Destroying gone and alsoKept removes their descriptors and references, leaving kept's two
    // entries and two references.
    EXPECT_EQ(listing(*collector), (std::vector<std::string>{"Size=11", "Load=12"}));
    EXPECT_EQ(collector->getReferenceCount(), 2);
}

TEST_F(StatisticsTest, PublishingAgainOnTheSameCollectorLeavesNoDuplicates)
{
    Provider provider(0);
    provider.publishOn(collector.get());
    // The second publish replaces the first, so there are two entries and one provider reference.
    provider.publishOn(collector.get());
    EXPECT_EQ(listing(*collector), (std::vector<std::string>{"Size=1", "Load=2"}));
    EXPECT_EQ(collector->getReferenceCount(), 2);
}

TEST(Statistics, TheOnlyHolderCanTakeItsCollectorAgain)
{
    // Dropping the old reference before taking the new one would destroy the collector here.
    auto* collector = new DefaultStatisticsCollector;
    Provider provider(0);
    provider.publishOn(collector);
    provider.publishOn(collector);
    // After the repeat, the provider is still the collector's only holder.
    EXPECT_EQ(collector->getReferenceCount(), 1);
    EXPECT_EQ(listing(*collector).size(), 2u);
}

TEST(Statistics, TheCollectorLivesWhileAProviderHoldsIt)
{
    Provider provider(5);
    {
        Counted<DefaultStatisticsCollector> job(new DefaultStatisticsCollector);
        // The job's reference ends with the block, yet the provider's reference keeps the
        // collector alive.
        provider.publishOn(job.get());
    }
    auto* collector = static_cast<DefaultStatisticsCollector*>(provider.getCollector());
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->getReferenceCount(), 1);
    EXPECT_EQ(listing(*collector), (std::vector<std::string>{"Size=6", "Load=7"}));
}

TEST(Statistics, AnUnknownIdentifierIsABug)
{
    Provider provider(0);
    // Ids 0, 3 and -1 all raise Bug with the same message.
    for (int id : {0, 3, -1}) {
        try {
            provider.statistic(id);
            ADD_FAILURE() << "no exception for id " << id;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Unknown statistics ID");
        }
    }
}
}
