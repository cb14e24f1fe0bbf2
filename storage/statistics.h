// Named statistics: descriptors, the providers that compute them and the collector of a job.
#ifndef QUORVA_STORAGE_STATISTICS_H
#define QUORVA_STORAGE_STATISTICS_H

#include <list>
#include <string>

#include "base/object.h"
#include "runtime/counted.h"

namespace storage {
/// An object that computes the current values of the statistics it published.
class StatisticsProvider
{
public:
    virtual ~StatisticsProvider() = default;
    /// The current value of statistic id; an id the provider did not publish is its own error.
    virtual int statistic(int id) = 0;
};

/// One published statistic: which provider computes it under which id, and how it is shown.
struct StatisticsDescriptor
{
    int id = 0;                              ///< the statistic within its provider
    StatisticsProvider* provider = nullptr;  ///< computes the value; not owned
    std::string group;                       ///< group title, e.g. "Passed/Waiting set"
    std::string name;                        ///< e.g. "Size" or "Load"; what lookups compare
    std::string unit;                        ///< e.g. "states"
    bool firstFlag = false;                  ///< kept and copied, read by nothing
    bool secondFlag = false;                 ///< kept and copied, read by nothing
    int integer = 0;                         ///< kept and copied, read by nothing
};

/// Gathers the descriptors that providers publish (counted; each provider holds a reference).
class StatisticsCollector : public base::Object
{
public:
    /// Keeps a copy of descriptor.
    virtual void add(const StatisticsDescriptor& descriptor) = 0;
    /// Forgets every descriptor of provider.
    virtual void removeProvider(StatisticsProvider* provider) = 0;
};

/// Keeps descriptors in registration order; duplicates are allowed.
class DefaultStatisticsCollector : public StatisticsCollector
{
public:
    using const_iterator = std::list<StatisticsDescriptor>::const_iterator;

    /// Appends a copy of descriptor. std::bad_alloc leaves the collector unchanged.
    void add(const StatisticsDescriptor& descriptor) override;
    /// Erases every descriptor of provider, keeping the others in order.
    void removeProvider(StatisticsProvider* provider) override;

    /// The first descriptor, in registration order, whose name is name; null when none. Valid
    /// until its provider is removed or the collector is destroyed.
    StatisticsDescriptor* find(const std::string& name);

    const_iterator begin() const { return descriptors.begin(); }
    const_iterator end() const { return descriptors.end(); }

private:
    std::list<StatisticsDescriptor> descriptors;
};

/// A provider that publishes on one collector at a time and withdraws its descriptors from it
/// when it takes another or is destroyed, so no descriptor outlives its provider.
class AbstractStatisticsProvider : public StatisticsProvider
{
public:
    AbstractStatisticsProvider() = default;
    AbstractStatisticsProvider(const AbstractStatisticsProvider&) = delete;
    AbstractStatisticsProvider& operator=(const AbstractStatisticsProvider&) = delete;
    /// Withdraws this provider's descriptors and drops the collector.
    ~AbstractStatisticsProvider() override;

    /// Withdraws this provider's descriptors from the collector it held, then holds collector
    /// (may be null, may be the same). The caller publishes its descriptors afterwards.
    void setCollector(StatisticsCollector* collector);

    /// The collector held, or null.
    StatisticsCollector* getCollector() const { return collector.get(); }

protected:
    /// Throws Bug "Unknown statistics ID": the answer to an id the provider did not publish.
    [[noreturn]] static void unknownStatistic();

private:
    Counted<StatisticsCollector> collector;
};
}

#endif
