// Storages of integer vectors and zones: vector save and load (plain and compressed), zone save
// with the bytes each stored zone takes, relation tests against cached and evicted zones next to
// the zone library's raw relation, and the zone work of the state store's walks over the zones of
// one discrete state: exact-merge tests, cache hit rates and relations that mostly differ.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/data_allocator.h"
#include "base/hash.h"
#include "dbm/dbm.h"
#include "dbm/zone_handle.h"
#include "runtime/counted.h"
#include "storage/dbm_storage.h"
#include "storage/discrete_storage.h"
#include "storage/storage_factory.h"

namespace {

constexpr int copyIntegers = 0;
constexpr int compressIntegers = 1;
constexpr int fullZones16 = 1;     // the normal mode's zone storage
constexpr int minimalZones16 = 3;  // the compact mode's zone storage

// Holds one reference to a storage made on a fresh allocator.
template <typename T>
using Held = Counted<T>;

// count vectors of n small values (0 to 3), all different, as integer variables often are.
std::vector<std::vector<int32_t>> smallVectors(size_t count, uint32_t n)
{
    std::mt19937 rng(17);
    std::vector<std::vector<int32_t>> vectors(count, std::vector<int32_t>(n));
    for (size_t k = 0; k < count; ++k) {
        for (uint32_t i = 0; i < n; ++i) vectors[k][i] = static_cast<int32_t>(rng() % 4);
        vectors[k][0] = static_cast<int32_t>(k);  // distinct
    }
    return vectors;
}

uint32_t hashOf(const std::vector<int32_t>& v) { return base_hashWords(v.data(), v.size(), 0); }

uint32_t hashOf(const dbm::dbm_t& zone)
{
    const cindex_t dim = zone.getDimension();
    return base_hashWords(zone.getMatrix(), size_t{dim} * dim, 0);
}

// Zones as a search meets them: clocks reset to 0 at different moments, delayed, then bounded
// by invariants, with constants up to 100.
std::vector<dbm::dbm_t> searchZones(size_t count, cindex_t dim)
{
    std::mt19937 rng(4242 + dim);
    std::vector<dbm::dbm_t> zones;
    while (zones.size() < count) {
        dbm::dbm_t zone(dim);
        zone.setZero();
        for (cindex_t k = 1; k < dim; ++k) {
            zone.up();
            zone.constrain(k, 0, dbm::rawWeak(static_cast<int32_t>(20 + rng() % 80)));
            if (rng() % 2 == 0) zone.updateValue(k, 0);
        }
        zone.up();
        if (zone.constrain(1, 0, dbm::rawWeak(static_cast<int32_t>(50 + rng() % 50)))) zones.push_back(zone);
    }
    return zones;
}

// ---- Vectors --------------------------------------------------------------------------------

// Saving vectors that are stored already: the lookup every state store insert makes.
void BM_VectorSaveExisting(benchmark::State& run)
{
    const int kind = static_cast<int>(run.range(0));
    const uint32_t n = static_cast<uint32_t>(run.range(1));
    Held<storage::DiscreteStorage> storage(storage::newDiscreteStorage(new base::DataAllocator(), 0, kind));
    const auto vectors = smallVectors(4096, n);
    for (const auto& v : vectors) storage->save(v.data(), n, hashOf(v));
    size_t k = 0;
    for (auto _ : run) {
        const auto& v = vectors[k++ & 4095];
        benchmark::DoNotOptimize(storage->save(v.data(), n, hashOf(v)));
    }
}
BENCHMARK(BM_VectorSaveExisting)
    ->ArgNames({"compressed", "n"})
    ->ArgsProduct({{copyIntegers, compressIntegers}, {4, 32}});

// Saving new vectors; the storage is replaced every 65536 vectors.
void BM_VectorSaveNew(benchmark::State& run)
{
    const int kind = static_cast<int>(run.range(0));
    const uint32_t n = static_cast<uint32_t>(run.range(1));
    const auto vectors = smallVectors(65536, n);
    auto* storage = storage::newDiscreteStorage(new base::DataAllocator(), 0, kind);
    storage->takeReference();
    size_t k = 0;
    for (auto _ : run) {
        const auto& v = vectors[k++];
        benchmark::DoNotOptimize(storage->save(v.data(), n, hashOf(v)));
        if (k == vectors.size()) {
            run.PauseTiming();
            storage->dropReference();
            storage = storage::newDiscreteStorage(new base::DataAllocator(), 0, kind);
            storage->takeReference();
            k = 0;
            run.ResumeTiming();
        }
    }
    storage->dropReference();
}
BENCHMARK(BM_VectorSaveNew)
    ->ArgNames({"compressed", "n"})
    ->ArgsProduct({{copyIntegers, compressIntegers}, {4, 32}});

void BM_VectorLoad(benchmark::State& run)
{
    const int kind = static_cast<int>(run.range(0));
    const uint32_t n = static_cast<uint32_t>(run.range(1));
    Held<storage::DiscreteStorage> storage(storage::newDiscreteStorage(new base::DataAllocator(), 0, kind));
    const auto vectors = smallVectors(4096, n);
    std::vector<storage::Handle> handles;
    for (const auto& v : vectors) handles.push_back(storage->save(v.data(), n, hashOf(v)));
    std::vector<int32_t> out(n);
    size_t k = 0;
    for (auto _ : run) {
        storage->load(out.data(), handles[k++ & 4095]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VectorLoad)
    ->ArgNames({"compressed", "n"})
    ->ArgsProduct({{copyIntegers, compressIntegers}, {4, 32}});

// ---- Zones ----------------------------------------------------------------------------------

// Saving new zones; reports the bytes of one stored zone, its record header included.
void BM_ZoneSave(benchmark::State& run)
{
    const int type = static_cast<int>(run.range(0));
    const cindex_t dim = static_cast<cindex_t>(run.range(1));
    const auto zones = searchZones(1024, dim);
    std::vector<uint32_t> hashes;
    for (const auto& zone : zones) hashes.push_back(hashOf(zone));
    auto* storage =
        static_cast<storage::DBMStorage*>(storage::newZoneStorage(new base::DataAllocator(), 0, type));
    storage->takeReference();
    uint64_t words = 0;
    uint64_t stored = 0;
    size_t k = 0;
    for (auto _ : run) {
        const storage::Handle h = storage->save(zones[k], hashes[k]);
        if (++k == zones.size()) {
            run.PauseTiming();
            storage->dropReference();
            storage = static_cast<storage::DBMStorage*>(
                storage::newZoneStorage(new base::DataAllocator(), 0, type));
            storage->takeReference();
            k = 0;
            run.ResumeTiming();
        } else if (stored < zones.size()) {
            words += storage->recordWords(h);
            ++stored;
        }
    }
    storage->dropReference();
    run.counters["bytesPerZone"] =
        stored == 0 ? 0.0 : 4.0 * static_cast<double>(words) / static_cast<double>(stored);
}
BENCHMARK(BM_ZoneSave)->ArgNames({"type", "dim"})->ArgsProduct({{fullZones16, minimalZones16}, {3, 10, 30}});

// The zone library's relation of two raw matrices: the yardstick of the storage's relation.
void BM_ZoneRelationRaw(benchmark::State& run)
{
    const cindex_t dim = static_cast<cindex_t>(run.range(0));
    const auto zones = searchZones(64, dim);
    std::vector<dbm::dbm_t> copies;
    for (const auto& zone : zones) copies.emplace_back(zone.getMatrix(), dim);
    size_t k = 0;
    for (auto _ : run) {
        const size_t i = k++ & 63;
        benchmark::DoNotOptimize(dbm_relation(copies[i].getMatrix(), zones[i].getMatrix(), dim));
    }
}
BENCHMARK(BM_ZoneRelationRaw)->ArgName("dim")->Arg(3)->Arg(10)->Arg(30);

// Relation of a zone to an equal stored zone (a full comparison) whose DBM is cached. Of 64
// stored zones, those whose cache slot another one took are left out.
void BM_ZoneRelationCached(benchmark::State& run)
{
    const int type = static_cast<int>(run.range(0));
    const cindex_t dim = static_cast<cindex_t>(run.range(1));
    auto* made =
        static_cast<storage::DBMStorage*>(storage::newZoneStorage(new base::DataAllocator(), 0, type));
    Held<storage::DBMStorage> storage(made);
    const auto zones = searchZones(64, dim);
    std::vector<storage::Handle> saved;
    for (const auto& zone : zones) saved.push_back(storage->save(zone, hashOf(zone)));
    std::vector<dbm::dbm_t> copies;
    std::vector<storage::Handle> handles;
    for (size_t i = 0; i < zones.size(); ++i) {
        if (!storage->isCached(saved[i])) continue;
        copies.emplace_back(zones[i].getMatrix(), dim);
        handles.push_back(saved[i]);
    }
    size_t k = 0;
    for (auto _ : run) {
        const size_t i = k++ % handles.size();
        benchmark::DoNotOptimize(storage->relation(copies[i], handles[i]));
    }
}
BENCHMARK(BM_ZoneRelationCached)
    ->ArgNames({"type", "dim"})
    ->ArgsProduct({{fullZones16, minimalZones16}, {3, 10, 30}});

// The same against 4096 stored zones in turn, so that nearly every test decodes.
void BM_ZoneRelationEvicted(benchmark::State& run)
{
    const int type = static_cast<int>(run.range(0));
    const cindex_t dim = static_cast<cindex_t>(run.range(1));
    Held<storage::ZoneStorage> storage(storage::newZoneStorage(new base::DataAllocator(), 0, type));
    const auto zones = searchZones(4096, dim);
    std::vector<dbm::dbm_t> copies;
    std::vector<storage::Handle> handles;
    for (const auto& zone : zones) {
        copies.emplace_back(zone.getMatrix(), dim);
        handles.push_back(storage->save(zone, hashOf(zone)));
    }
    size_t k = 0;
    for (auto _ : run) {
        const size_t i = (k++ * 2053) & 4095;
        benchmark::DoNotOptimize(storage->relation(copies[i], handles[i]));
    }
}
BENCHMARK(BM_ZoneRelationEvicted)
    ->ArgNames({"type", "dim"})
    ->ArgsProduct({{fullZones16, minimalZones16}, {3, 10, 30}});

// ---- Walks over the zones of one discrete state ---------------------------------------------

// The zones of one discrete state: search zones, and for every fourth one its two halves cut at
// an upper bound of clock 1, which merge back exactly.
std::vector<dbm::dbm_t> discreteStateZones(size_t count, cindex_t dim)
{
    std::vector<dbm::dbm_t> zones;
    for (const dbm::dbm_t& zone : searchZones(count, dim)) {
        if (zones.size() >= count) break;
        if (zones.size() % 4 != 0 || zones.size() + 2 > count) {
            zones.push_back(zone);
            continue;
        }
        const int32_t cut = dbm::rawToBound(zone(1, 0)) / 2;
        dbm::dbm_t low(zone);
        dbm::dbm_t high(zone);
        if (low.constrain(1, 0, dbm::rawWeak(cut)) && high.constrain(0, 1, dbm::rawWeak(-cut))) {
            zones.push_back(low);
            zones.push_back(high);
        } else {
            zones.push_back(zone);
        }
    }
    return zones;
}

// A storage of the type holding the zones; handles in the order of the zones.
storage::DBMStorage* storeZones(int type, const std::vector<dbm::dbm_t>& zones,
                                std::vector<storage::Handle>& handles)
{
    auto* made =
        static_cast<storage::DBMStorage*>(storage::newZoneStorage(new base::DataAllocator(), 0, type));
    for (const auto& zone : zones) handles.push_back(made->save(zone, hashOf(zone)));
    return made;
}

// The exact-merge test of the store's merge walk: each waiting zone against every other zone of
// its discrete state, 64 zones (held by the cache), about one candidate in fifty merging.
void BM_MergeCandidates(benchmark::State& run)
{
    const int type = static_cast<int>(run.range(0));
    const cindex_t dim = static_cast<cindex_t>(run.range(1));
    const auto zones = discreteStateZones(64, dim);
    std::vector<storage::Handle> handles;
    Held<storage::DBMStorage> storage(storeZones(type, zones, handles));
    size_t i = 0;
    size_t j = 0;
    int64_t tests = 0;
    int64_t merges = 0;
    dbm::dbm_t zone;
    for (auto _ : run) {
        if (++j == zones.size()) {
            j = 0;
            i = (i + 1) % zones.size();
        }
        if (i == j) continue;
        zone = zones[i];
        ++tests;
        merges += storage->mergeIfExact(zone, handles[j]);
    }
    run.counters["merged"] = benchmark::Counter(static_cast<double>(merges) / static_cast<double>(tests));
}
BENCHMARK(BM_MergeCandidates)
    ->ArgNames({"type", "dim"})
    ->ArgsProduct({{fullZones16, minimalZones16}, {10, 38}});

// A coverage walk: one new zone related to every zone of its discrete state in chain order, as
// many zones as a discrete state of FDDI 12 (461, 37 clocks) or of a Fischer 7 liveness search
// (1700, 7 clocks) holds, or as the whole store of FDDI 13 at its largest (4470, 40 clocks),
// more than the cache's first size. hits is the share of relation tests whose stored zone was
// unpacked.
void BM_CoverageWalk(benchmark::State& run)
{
    const int type = static_cast<int>(run.range(0));
    const cindex_t dim = static_cast<cindex_t>(run.range(1));
    const auto zones = discreteStateZones(static_cast<size_t>(run.range(2)), dim);
    std::vector<storage::Handle> handles;
    Held<storage::DBMStorage> storage(storeZones(type, zones, handles));
    size_t next = 0;
    int64_t hits = 0;
    int64_t tests = 0;
    for (auto _ : run) {
        const dbm::dbm_t& zone = zones[next++ % zones.size()];
        for (storage::Handle h : handles) {
            hits += storage->isCached(h);
            benchmark::DoNotOptimize(storage->relation(zone, h));
        }
        tests += static_cast<int64_t>(handles.size());
    }
    run.counters["hits"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(tests));
    run.SetItemsProcessed(tests);
}
BENCHMARK(BM_CoverageWalk)
    ->ArgNames({"type", "dim", "zones"})
    ->ArgsProduct({{fullZones16, minimalZones16}, {38}, {461}})
    ->ArgsProduct({{fullZones16, minimalZones16}, {8}, {1700}})
    ->ArgsProduct({{fullZones16, minimalZones16}, {41}, {4470}});

// Relation tests that mostly answer Different, as in a walk over the other zones of a discrete
// state: against 64 cached zones, and against 65536 zones in turn so that nearly every test
// meets an encoded zone.
void BM_RelationOfOtherZones(benchmark::State& run)
{
    const int type = static_cast<int>(run.range(0));
    const cindex_t dim = static_cast<cindex_t>(run.range(1));
    const size_t count = run.range(2) != 0 ? 64 : 65536;
    const auto zones = searchZones(count, dim);
    std::vector<storage::Handle> handles;
    Held<storage::DBMStorage> storage(storeZones(type, zones, handles));
    size_t k = 0;
    int64_t different = 0;
    int64_t tests = 0;
    for (auto _ : run) {
        const size_t stored = (k * 2053) % count;
        const size_t probe = (k * 2053 + 1 + k % 7) % count;
        ++k;
        different += storage->relation(zones[probe], handles[stored]) == dbm::Different;
        ++tests;
    }
    run.counters["different"] =
        benchmark::Counter(static_cast<double>(different) / static_cast<double>(tests));
}
BENCHMARK(BM_RelationOfOtherZones)
    ->ArgNames({"type", "dim", "cached"})
    ->ArgsProduct({{fullZones16, minimalZones16}, {10, 38}, {1, 0}});

}  // namespace
