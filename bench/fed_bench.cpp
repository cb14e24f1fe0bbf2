// Zone and federation handle operations, on shared handles (the operation pays for the
// copy-on-write) and on private ones (changed in place).
#include <vector>

#include <benchmark/benchmark.h>

#include "dbm/fed.h"

using dbm::dbm_t;
using dbm::fed_t;

namespace {

// The dimension counts the reference clock 0, so the zones here constrain x_1 to x_9.
constexpr cindex_t zoneDim = 10;

// A zone of zoneDim clocks: x_k <= 10 + k + shift, x_k >= shift, x_1 - x_2 <= 3.
dbm_t sampleZone(int32_t shift)
{
    dbm_t z(zoneDim);
    z.setInit();
    for (cindex_t k = 1; k < zoneDim; ++k) {
        // With shift 3, x_1 lies in [3, 14] and x_9 in [3, 22], and upper bounds grow by one per
        // clock.
        z.constrain(k, 0, dbm::rawWeak(10 + int32_t(k) + shift));
        z.constrain(0, k, dbm::rawWeak(-shift));
    }
    z.constrain(1, 2, dbm::rawWeak(3));
    return z;
}

fed_t sampleFed(int zones)
{
    fed_t f(zoneDim);
    for (int k = 0; k < zones; ++k) {
        // Zone k uses shift 3k, so with four zones x_1 ranges over [0, 11], [3, 14], [6, 17] and
        // [9, 20], and neighbouring zones overlap.
        fed_t one(sampleZone(3 * k));
        f.appendEnd(one);
    }
    return f;
}

const std::vector<int32_t>& maxBounds()
{
    // Built once on the first call. The value 8 for clocks x_1..x_9 lies below every upper bound
    // of the sample zones, which start at 11, and index 0 stays 0.
    static const std::vector<int32_t> bounds = [] {
        std::vector<int32_t> b(zoneDim, 8);
        b[0] = 0;
        return b;
    }();
    return bounds;
}

// ---- Zone handles -------------------------------------------------------------------------

void BM_ZoneResetOnly(benchmark::State& state)
{
    dbm_t base = sampleZone(0), z = sampleZone(1);
    for (auto _ : state) {
        // z has its own matrix, so copyFrom overwrites it in place; each Unshared zone benchmark
        // pays this same copy per iteration.
        z.copyFrom(base.getMatrix(), zoneDim);
        benchmark::DoNotOptimize(z);
    }
}
BENCHMARK(BM_ZoneResetOnly);

void BM_ZoneConstrainUnshared(benchmark::State& state)
{
    dbm_t base = sampleZone(0), z = sampleZone(1);
    for (auto _ : state) {
        z.copyFrom(base.getMatrix(), zoneDim);
        // x_3 <= 5 is below the zone's bound x_3 <= 13, so the constraint tightens the zone every
        // time.
        benchmark::DoNotOptimize(z.constrain(3, 0, dbm::rawWeak(5)));
    }
}
BENCHMARK(BM_ZoneConstrainUnshared);

void BM_ZoneConstrainShared(benchmark::State& state)
{
    dbm_t base = sampleZone(0);
    for (auto _ : state) {
        // The copy shares base's matrix, so the constrain that follows pays for the copy-on-write.
        dbm_t z = base;
        benchmark::DoNotOptimize(z.constrain(3, 0, dbm::rawWeak(5)));
    }
}
BENCHMARK(BM_ZoneConstrainShared);

void BM_ZoneUpUnshared(benchmark::State& state)
{
    dbm_t base = sampleZone(0), z = sampleZone(1);
    for (auto _ : state) {
        // The reset restores the upper bounds, so up() has bounds to remove in each iteration.
        z.copyFrom(base.getMatrix(), zoneDim);
        z.up();
        benchmark::DoNotOptimize(z);
    }
}
BENCHMARK(BM_ZoneUpUnshared);

void BM_ZoneUpShared(benchmark::State& state)
{
    dbm_t base = sampleZone(0);
    for (auto _ : state) {
        dbm_t z = base;
        z.up();
        benchmark::DoNotOptimize(z);
    }
}
BENCHMARK(BM_ZoneUpShared);

void BM_ZoneUpSharedNoChange(benchmark::State& state)
{
    dbm_t base = sampleZone(0);
    // base is delayed once before timing, so the delay in the loop meets a zone it leaves
    // unchanged.
    base.up();
    for (auto _ : state) {
        dbm_t z = base;
        z.up();
        benchmark::DoNotOptimize(z);
    }
}
BENCHMARK(BM_ZoneUpSharedNoChange);

// ---- Federation handles (argument: number of zones) ----------------------------------------

void BM_FedConstrainShared(benchmark::State& state)
{
    fed_t base = sampleFed(int(state.range(0)));
    for (auto _ : state) {
        fed_t f = base;
        benchmark::DoNotOptimize(f.constrain(3, 0, dbm::rawWeak(12)));  // tightens every zone
    }
}
BENCHMARK(BM_FedConstrainShared)->Arg(1)->Arg(4);

void BM_FedConstrainUnsharedImplied(benchmark::State& state)
{
    fed_t f = sampleFed(int(state.range(0)));
    // f is never copied, and x_3 <= 40 lies above every zone's bound (13 + 3k, at most 22 with
    // four zones), so the constraint is already implied.
    for (auto _ : state) benchmark::DoNotOptimize(f.constrain(3, 0, dbm::rawWeak(40)));
}
BENCHMARK(BM_FedConstrainUnsharedImplied)->Arg(1)->Arg(4);

void BM_FedUpShared(benchmark::State& state)
{
    fed_t base = sampleFed(int(state.range(0)));
    for (auto _ : state) {
        fed_t f = base;
        f.up();
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_FedUpShared)->Arg(1)->Arg(4);

void BM_FedUpUnshared(benchmark::State& state)
{
    fed_t f = sampleFed(int(state.range(0)));
    for (auto _ : state) {
        // 30 is above every zone's lower bound on x_1 (at most 9 with four zones), so no zone
        // empties, and up() then drops the bound again.
        f.constrain(1, 0, dbm::rawWeak(30));  // gives x_1 an upper bound again, in place
        f.up();
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_FedUpUnshared)->Arg(1)->Arg(4);

void BM_FedExtrapolateShared(benchmark::State& state)
{
    fed_t base = sampleFed(int(state.range(0)));
    for (auto _ : state) {
        fed_t f = base;
        f.extrapolateMaxBounds(maxBounds().data());
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_FedExtrapolateShared)->Arg(1)->Arg(4);

void BM_FedExtrapolateUnshared(benchmark::State& state)
{
    fed_t f = sampleFed(int(state.range(0)));
    for (auto _ : state) {
        // f is never reset, so every iteration after the first works on an already extrapolated
        // federation.
        f.extrapolateMaxBounds(maxBounds().data());
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_FedExtrapolateUnshared)->Arg(1)->Arg(4);

void BM_FedRelationSameBody(benchmark::State& state)
{
    // b = a makes b share a's federation body.
    fed_t a = sampleFed(int(state.range(0))), b = a;
    for (auto _ : state) benchmark::DoNotOptimize(a.relation(b));
}
BENCHMARK(BM_FedRelationSameBody)->Arg(1)->Arg(4);

void BM_FedRelationEqualContents(benchmark::State& state)
{
    // Built twice, so the two federations hold equal zones in separate storage.
    fed_t a = sampleFed(int(state.range(0))), b = sampleFed(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(a.relation(b));
}
BENCHMARK(BM_FedRelationEqualContents)->Arg(1)->Arg(4);

void BM_FedRelationReversedOrder(benchmark::State& state)
{
    fed_t a = sampleFed(int(state.range(0))), b = a;
    b.setMutable();  // same zones, reversed list
    for (auto _ : state) benchmark::DoNotOptimize(a.relation(b));
}
BENCHMARK(BM_FedRelationReversedOrder)->Arg(1)->Arg(4);

}  // namespace
