// Named statistics: descriptors, the providers that compute them and the collector of a job.
#include "storage/statistics.h"

#include <utility>

#include "runtime/exceptions.h"

namespace storage {
void DefaultStatisticsCollector::add(const StatisticsDescriptor& descriptor)
{
    descriptors.push_back(descriptor);
}

void DefaultStatisticsCollector::removeProvider(StatisticsProvider* provider)
{
    descriptors.remove_if(
        [provider](const StatisticsDescriptor& descriptor) { return descriptor.provider == provider; });
}

StatisticsDescriptor* DefaultStatisticsCollector::find(const std::string& name)
{
    for (StatisticsDescriptor& descriptor : descriptors) {
        if (descriptor.name == name) return &descriptor;
    }
    return nullptr;
}

AbstractStatisticsProvider::~AbstractStatisticsProvider()
{
    if (collector) collector->removeProvider(this);
}

void AbstractStatisticsProvider::setCollector(StatisticsCollector* newCollector)
{
    // The new reference is taken before the old one is dropped: when this provider is the
    // only holder of a collector and is given it again, dropping first would destroy it.
    Counted<StatisticsCollector> incoming(newCollector);
    if (collector) collector->removeProvider(this);
    collector = std::move(incoming);
}

void AbstractStatisticsProvider::unknownStatistic() { throw Bug("Unknown statistics ID"); }
}
