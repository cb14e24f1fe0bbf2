// Raw DBM operations on the hot path of the search: closure, one constraint, relation, the
// lower/upper-bound extrapolation and the updates x := y + v and x := x + v, at dimensions 3, 10
// and 30.
#include "dbm/dbm.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using Matrix = std::vector<raw_t>;

// A closed zone in which every clock lies in a window and consecutive clocks stay close, as
// after a few guards and resets.
Matrix typicalZone(cindex_t dim, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 50);
    Matrix m(dim * dim);
    dbm_setInit(m.data(), dim);
    for (cindex_t k = 1; k < dim; ++k) {
        const int low = value(rng);
        dbm_constrain(m.data(), dim, 0, k, dbm::rawWeak(-low));
        dbm_constrain(m.data(), dim, k, 0, dbm::rawWeak(low + 60 + value(rng)));
        if (k > 1) dbm_constrain(m.data(), dim, k, k - 1, dbm::rawStrict(10 + value(rng)));
    }
    return m;
}

// The bounds of typicalZone written straight into the matrix, without closing it.
Matrix unclosedZone(cindex_t dim)
{
    Matrix m(dim * dim);
    dbm_setInit(m.data(), dim);
    for (cindex_t k = 1; k < dim; ++k) {
        m[k] = dbm::rawWeak(-static_cast<int32_t>(k));
        m[k * dim] = dbm::rawWeak(100 + static_cast<int32_t>(k));
        if (k > 1) m[k * dim + k - 1] = dbm::rawStrict(5);
        if (k > 1) m[(k - 1) * dim + k] = dbm::rawWeak(7);
    }
    return m;
}

void BM_Close(benchmark::State& state)
{
    const cindex_t dim = static_cast<cindex_t>(state.range(0));
    const Matrix input = unclosedZone(dim);
    Matrix m = input;
    for (auto _ : state) {
        m = input;
        benchmark::DoNotOptimize(dbm_close(m.data(), dim));
    }
}

void BM_Constrain(benchmark::State& state)
{
    const cindex_t dim = static_cast<cindex_t>(state.range(0));
    const Matrix zone = typicalZone(dim, 7);
    Matrix m = zone;
    // x_1 - x_{dim-1} tightened below its closed value, so the re-closing runs every time.
    const raw_t bound = zone[1 * dim + dim - 1] - 4;
    for (auto _ : state) {
        m = zone;
        benchmark::DoNotOptimize(dbm_constrain(m.data(), dim, 1, dim - 1, bound));
    }
}

void BM_Relation(benchmark::State& state)
{
    const cindex_t dim = static_cast<cindex_t>(state.range(0));
    const Matrix a = typicalZone(dim, 11);
    Matrix b = a;
    // Differ only at the end, so the scan reads the whole matrix.
    dbm_constrain(b.data(), dim, dim - 1, dim - 2, b[(dim - 1) * dim + dim - 2] - 2);
    for (auto _ : state) benchmark::DoNotOptimize(dbm_relation(a.data(), b.data(), dim));
}

// Runs update(matrix, dim) on a fresh copy of a typical zone, the copy included.
template <typename Update>
void measureUpdate(benchmark::State& state, uint32_t seed, Update update)
{
    const cindex_t dim = static_cast<cindex_t>(state.range(0));
    const Matrix zone = typicalZone(dim, seed);
    Matrix m = zone;
    for (auto _ : state) {
        m = zone;
        update(m.data(), dim);
        benchmark::DoNotOptimize(m.data());
    }
}

void BM_ExtrapolateLU(benchmark::State& state)
{
    const cindex_t dim = static_cast<cindex_t>(state.range(0));
    std::vector<int32_t> lower(dim, 0), upper(dim, 0);
    for (cindex_t k = 1; k < dim; ++k) {
        lower[k] = static_cast<int32_t>(20 + k % 40);
        upper[k] = static_cast<int32_t>(10 + k % 30);
    }
    measureUpdate(state, 13,
                  [&](raw_t* m, cindex_t n) { dbm_extrapolateLUBounds(m, n, lower.data(), upper.data()); });
}

// x_1 := x_{dim-1} + 3.
void BM_AssignSum(benchmark::State& state)
{
    measureUpdate(state, 17, [](raw_t* m, cindex_t n) { dbm_assignSum(m, n, 1, n - 1, 3); });
}

// x_{dim/2} := x_{dim/2} + 3.
void BM_ShiftClock(benchmark::State& state)
{
    measureUpdate(state, 19, [](raw_t* m, cindex_t n) { dbm_shiftClock(m, n, n / 2, 3); });
}

}  // namespace

BENCHMARK(BM_Close)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_Constrain)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_Relation)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ExtrapolateLU)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_AssignSum)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ShiftClock)->Arg(3)->Arg(10)->Arg(30);
