// Helpers of the storage tests: a counted allocator holder, hashes, and random closed zones.
#ifndef QUORVA_TESTS_STORAGE_STORAGE_TEST_SUPPORT_H
#define QUORVA_TESTS_STORAGE_STORAGE_TEST_SUPPORT_H

#include "base/data_allocator.h"
#include "base/hash.h"
#include "dbm/zone_handle.h"
#include "runtime/counted.h"
#include "runtime/location_table.h"
#include "runtime/process.h"
#include "runtime/system.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace storagetest {

/// Holds one reference to a storage (or any base::Object) for the life of a test.
template <typename T>
using Held = Counted<T>;

/// Adds a process of that many locations "L0", "L1", ... to system (the first one initial);
/// the system holds it.
inline Process* addProcess(System& system, const std::string& name, int locations)
{
    const int number = system.processCount();
    Counted<Process> process = new Process(locations, name);
    for (int local = 0; local < locations; ++local)
        process->setLocation(
            local, system.getLocationTable().add(number, local, "L" + std::to_string(local), false, false));
    process->setInitial(process->getLocations()[0]);
    system.addProcess(process);
    return process.get();
}

/// A location table filled to its limit, every record of process 0 named "L": the base of
/// the location vectors the storages keep as indexes.
inline LocationTable* makeFullLocationTable()
{
    auto* table = new LocationTable();
    table->reserve(LocationTable::maxLocations);
    for (size_t k = 0; k < LocationTable::maxLocations; ++k)
        table->add(0, static_cast<int>(k), "L", false, false);
    return table;
}

/// A fresh allocator whose only holders are the storages made on it.
inline base::DataAllocator* newAllocator() { return new base::DataAllocator(); }

/// The hash the state store gives a vector.
inline uint32_t hashOf(const std::vector<int32_t>& values)
{
    return base_hashWords(values.data(), values.size(), 0);
}

/// The hash the state store gives a zone: over its whole matrix.
inline uint32_t hashOf(const dbm::dbm_t& zone)
{
    const cindex_t dim = zone.getDimension();
    return base_hashWords(zone.getMatrix(), size_t{dim} * dim, 0);
}

/// The zone of dimension dim bounded by lower <= x_k <= upper for every clock k (weak bounds).
inline dbm::dbm_t box(cindex_t dim, int32_t lower, int32_t upper)
{
    dbm::dbm_t zone(dim);
    zone.setInit();
    for (cindex_t k = 1; k < dim; ++k) {
        zone.constrain(k, 0, dbm::rawWeak(upper));
        zone.constrain(0, k, dbm::rawWeak(-lower));
    }
    return zone;
}

/// Random closed, non-empty zones with every clock >= 0: a few random bounds on single clocks
/// and clock differences over [0, maxConstant], with a delay now and then.
class ZoneGenerator
{
public:
    ZoneGenerator(uint32_t seed, int32_t maxConstant) : rng(seed), maxConstant(maxConstant) {}

    dbm::dbm_t zone(cindex_t dim)
    {
        for (;;) {
            dbm::dbm_t z(dim);
            z.setInit();
            const int constraints = uniform(1, 2 * static_cast<int>(dim));
            bool alive = true;
            for (int c = 0; c < constraints && alive; ++c) {
                const cindex_t i = static_cast<cindex_t>(uniform(0, dim - 1));
                cindex_t j = static_cast<cindex_t>(uniform(0, dim - 1));
                if (i == j) j = (j + 1) % dim;
                const int32_t value = uniform(0, maxConstant) - (i == 0 ? maxConstant / 2 : 0);
                alive = z.constrain(i, j, dbm::boundToRaw(value, uniform(0, 1) == 1));
                if (alive && uniform(0, 5) == 0) z.up();
            }
            if (alive && !z.isEmpty()) return z;
        }
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

private:
    std::mt19937 rng;
    int32_t maxConstant;
};

}  // namespace storagetest

#endif
