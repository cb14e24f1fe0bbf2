// Federation set algebra: subtraction and union of federations of 1, 4 and 16 zones at
// dimensions 3 and 10, and the merge reduction of a federation whose zones merge pairwise.
// BM_FedSubtract is the pathological case (overlapping boxes minus overlapping boxes, whose
// pieces multiply); BM_FedSubtractGuardComplement the everyday one.
#include <vector>

#include <benchmark/benchmark.h>

#include "dbm/fed_internal.h"

using dbm::dbm_t;
using dbm::fed_t;

namespace {

// A box of dim - 1 clocks: shift <= x_k <= shift + 6 + k, with x_1 - x_2 <= 2.
dbm_t box(cindex_t dim, int32_t shift)
{
    dbm_t z(dim);
    z.setInit();
    for (cindex_t k = 1; k < dim; ++k) {
        z.constrain(k, 0, dbm::rawWeak(shift + 6 + int32_t(k)));
        z.constrain(0, k, dbm::rawWeak(-shift));
    }
    if (dim > 2) z.constrain(1, 2, dbm::rawWeak(2));
    return z;
}

// zones overlapping boxes, each shifted by step from the one before.
fed_t boxes(cindex_t dim, int zones, int32_t first, int32_t step)
{
    fed_t f(dim);
    for (int k = 0; k < zones; ++k) {
        fed_t one(box(dim, first + step * k));
        f.appendEnd(one);
    }
    return f;
}

void BM_FedSubtract(benchmark::State& state)
{
    cindex_t dim = cindex_t(state.range(0));
    int zones = int(state.range(1));
    fed_t a = boxes(dim, zones, 0, 3), b = boxes(dim, zones, 2, 3);
    for (auto _ : state) {
        fed_t r = a;
        r.subtract(b);
        benchmark::DoNotOptimize(r.size());
    }
}
BENCHMARK(BM_FedSubtract)->ArgsProduct({{3, 10}, {1, 4, 16}});

// A reduced federation as a search keeps it: zones one after another along x_1 (4k <= x_1 <=
// 4k + 2) in which every other clock was reset after x_1 and lags behind it by at most c + 3.
fed_t laggingClocks(cindex_t dim, int zones)
{
    fed_t f(dim);
    for (int k = 0; k < zones; ++k) {
        dbm_t z(dim);
        z.setInit();
        z.constrain(0, 1, dbm::rawWeak(-4 * k));
        z.constrain(1, 0, dbm::rawWeak(4 * k + 2));
        for (cindex_t c = 2; c < dim; ++c) {
            z.constrain(c, 1, dbm::rawWeak(0));
            z.constrain(1, c, dbm::rawWeak(int32_t(c) + 3));
        }
        f.unionWithDBM(z);
    }
    return f;
}

// The complement of the guard x_1 >= 3 && x_2 <= 40 && x_1 - x_2 <= 4 among valuations with
// clocks >= 0: the initial zone minus the guard, one zone per negated constraint.
fed_t guardComplement(cindex_t dim)
{
    dbm_t guard(dim);
    guard.setInit();
    guard.constrain(0, 1, dbm::rawWeak(-3));
    guard.constrain(2, 0, dbm::rawWeak(40));
    guard.constrain(1, 2, dbm::rawWeak(4));
    dbm_t all(dim);
    all.setInit();
    return all.minus(guard);
}

// Subtracting the complement of a guard: what the delay and deadlock filters run per state.
void BM_FedSubtractGuardComplement(benchmark::State& state)
{
    cindex_t dim = cindex_t(state.range(0));
    fed_t reduced = laggingClocks(dim, int(state.range(1)));
    fed_t complement = guardComplement(dim);
    for (auto _ : state) {
        fed_t r = reduced;
        r.subtract(complement);
        benchmark::DoNotOptimize(r.size());
    }
}
BENCHMARK(BM_FedSubtractGuardComplement)->ArgsProduct({{3, 10}, {1, 4, 16}});

void BM_FedUnion(benchmark::State& state)
{
    cindex_t dim = cindex_t(state.range(0));
    int zones = int(state.range(1));
    fed_t a = boxes(dim, zones, 0, 3), b = boxes(dim, zones, 1, 3);
    for (auto _ : state) {
        fed_t r = a;
        r.unionWith(b);
        benchmark::DoNotOptimize(r.size());
    }
}
BENCHMARK(BM_FedUnion)->ArgsProduct({{3, 10}, {1, 4, 16}});

// Zones in a row along x_1 that touch: [2k, 2k + 2] on x_1, the same bounds elsewhere, so the
// reduction merges them back into one.
void BM_MergeReduce(benchmark::State& state)
{
    cindex_t dim = cindex_t(state.range(0));
    int zones = int(state.range(1));
    std::vector<dbm_t> row;
    for (int k = 0; k < zones; ++k) {
        dbm_t z(dim);
        z.setInit();
        z.constrain(0, 1, dbm::rawWeak(-2 * k));
        z.constrain(1, 0, dbm::rawWeak(2 * k + 2));
        for (cindex_t c = 2; c < dim; ++c) z.constrain(c, 0, dbm::rawWeak(5));
        row.push_back(z);
    }
    for (auto _ : state) {
        dbm::FedNode* head = nullptr;
        for (auto z = row.rbegin(); z != row.rend(); ++z) {
            head = dbm::FedNode::create(head);
            head->dbm = *z;
        }
        dbm::FedBody* body = dbm::FedBody::create(dim, uint32_t(row.size()), head);
        fed_t f = dbm::FedAccess::adopt(body);
        body->mergeReduce(dim, 0, 0);
        benchmark::DoNotOptimize(f.size());
    }
}
BENCHMARK(BM_MergeReduce)->ArgsProduct({{3, 10}, {4, 16}});

}  // namespace
