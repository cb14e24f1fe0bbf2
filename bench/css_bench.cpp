// State store benchmarks: insert with coverage test, and coverage tests of stored states.
// 100,000 synthetic states with 1, 10 and 100 zones per discrete part, normal and compact mode.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dbm/fed.h"
#include "dbm/zone_handle.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/css.h"

namespace {

using storage::CSS;

constexpr int stateCount = 100000;
constexpr int processCount = 4;
constexpr int locationsPerProcess = 10;
constexpr int integerCount = 3;
constexpr cindex_t dimension = 4;  // three clocks

// A system of four processes of ten locations, three integer variables, one meta variable and
// three clocks; only its tables matter here.
struct SyntheticSystem
{
    SyntheticSystem()
    {
        system.reserveLocations(processCount * locationsPerProcess);
        system.addClock("t(0)");
        for (cindex_t k = 1; k < dimension; ++k) system.addClock("x" + std::to_string(k));
        for (int v = 0; v < integerCount; ++v)
            system.addStateVariable("v" + std::to_string(v), 0, 1000000, 0);
        system.addMetaVariable("m", 0, 10, 0);
        for (int p = 0; p < processCount; ++p) {
            Counted<Process> process = new Process(locationsPerProcess, "P" + std::to_string(p));
            for (int l = 0; l < locationsPerProcess; ++l)
                process->setLocation(
                    l, system.getLocationTable().add(p, l, "L" + std::to_string(l), false, false));
            process->setInitial(process->getLocations()[0]);
            system.addProcess(process);
            processes.push_back(process.get());
        }
    }

    System system;
    std::vector<Process*> processes;
};

// The zones of one discrete part: boxes sliding up in x1 and down in x2, so no two of a part
// include each other; the offset varies them between parts.
dbm::dbm_t zone(int part, int k)
{
    const int32_t offset = part % 50;
    const int32_t bounds[dimension][2] = {
        {0, 0}, {k + offset, k + offset + 5}, {300 - k, 305 - k}, {offset % 7, offset % 7 + 3}};
    dbm::dbm_t result(dimension);
    result.setInit();
    for (cindex_t c = 1; c < dimension; ++c) {
        result.constrain(c, 0, dbm::rawWeak(bounds[c][1]));
        result.constrain(0, c, dbm::rawWeak(-bounds[c][0]));
    }
    return result;
}

// 100,000 states as (discrete part, zone) pairs, the zones of a part together.
class Workload
{
public:
    explicit Workload(int zonesPerPart) : zonesPerPart(zonesPerPart), state(model.system.takeState())
    {
        const int parts = stateCount / zonesPerPart;
        for (int part = 0; part < parts; ++part)
            for (int k = 0; k < zonesPerPart; ++k) zones.push_back(zone(part, k));
    }
    ~Workload() { state->release(); }
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    // The state n, written into the one scratch state.
    SymbolicState* at(int n)
    {
        int part = n / zonesPerPart;
        for (int p = 0; p < processCount; ++p) {
            state->locations[p] = model.processes[p]->getLocations()[part % locationsPerProcess];
            part /= locationsPerProcess;
        }
        for (int v = 0; v < integerCount; ++v) state->integers.data[v] = part + v;
        state->meta.data[0] = 0;
        state->zone.assignDBM(zones[n]);
        return state;
    }

    SyntheticSystem model;

private:
    int zonesPerPart;
    SymbolicState* state;
    std::vector<dbm::dbm_t> zones;
};

// What a passed list's add does: the coverage test, then an entry per zone left.
void add(CSS& store, SymbolicState* state, const CSS::ComponentSet& own, int component)
{
    const CSS::Key key = store.makeKey(state);
    if (store.eliminateCovered(key, state->zone, own, own, own)) return;
    for (const dbm::dbm_t& z : state->zone) {
        CSS::Entry* entry = CSS::allocateEntry();
        store.insert(key, z, component, entry);
        entry->clearQueued();
    }
}

void BM_InsertWithCoverage(benchmark::State& bench)
{
    Workload work(static_cast<int>(bench.range(0)));
    const bool compact = bench.range(1) != 0;
    for (auto _ : bench) {
        CSS* store = new CSS(work.model.system, compact);
        store->takeReference();
        const int component = store->newComponent();
        const CSS::ComponentSet own{component};
        for (int n = 0; n < stateCount; ++n) add(*store, work.at(n), own, component);
        bench.PauseTiming();
        bench.counters["entries"] = store->entryCount(component);
        store->dropReference();
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * stateCount);
}

// The test a search repeats for every state it meets again: all covered, nothing removed.
void BM_CoverageOfStored(benchmark::State& bench)
{
    Workload work(static_cast<int>(bench.range(0)));
    CSS* store = new CSS(work.model.system, bench.range(1) != 0);
    store->takeReference();
    const int component = store->newComponent();
    const CSS::ComponentSet own{component};
    for (int n = 0; n < stateCount; ++n) add(*store, work.at(n), own, component);
    int64_t covered = 0;
    for (auto _ : bench) {
        for (int n = 0; n < stateCount; ++n) {
            SymbolicState* state = work.at(n);
            covered += store->eliminateCovered(store->makeKey(state), state->zone, {}, own, own);
        }
    }
    bench.counters["covered"] = static_cast<double>(covered) / static_cast<double>(bench.iterations());
    bench.SetItemsProcessed(bench.iterations() * stateCount);
    store->dropReference();
}

void zoneShapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"zonesPerPart", "compact"});
    for (int compact : {0, 1})
        for (int zones : {1, 10, 100}) b->Args({zones, compact});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_InsertWithCoverage)->Apply(zoneShapes);
BENCHMARK(BM_CoverageOfStored)->Apply(zoneShapes);

}  // namespace
