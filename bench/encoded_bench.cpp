// Encoded zones on the state-storage path: encoding, decoding and the relation of a DBM with
// an encoded zone, per storage representation and dimension.
#include "base/data_allocator.h"
#include "dbm/dbm.h"
#include "dbm/encoded.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using Matrix = std::vector<raw_t>;

// The storage representations: {use graph, allow 16-bit values}.
const bool modes[4][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
// Indexed in step with modes and read by label(): a name starts with "graph" where the first flag
// is set and ends in "16" where the second is.
const char* const modeNames[4] = {"copy32", "copy16", "graph32", "graph16"};

// Every benchmark steps through its zones with k++ % zoneCount, so successive iterations use the
// sixteen zones in turn.
constexpr int zoneCount = 16;

// Random closed zones of the dimension with about 2 * dim constraints, constants below 100.
std::vector<Matrix> makeZones(cindex_t dim, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Matrix> zones;
    for (int z = 0; z < zoneCount; ++z) {
        Matrix m(size_t(dim) * dim);
        dbm_setInit(m.data(), dim);
        for (cindex_t k = 0; k < 2 * dim; ++k) {
            const cindex_t i = rng() % dim;
            // j is never i, because the offset 1 + r, with r in 0..dim - 2, wraps round to every
            // other index: with dim 3, i 2 and r 1, j is 1. dim must be at least 2, or the modulo
            // divides by zero.
            const cindex_t j = (i + 1 + rng() % (dim - 1)) % dim;
            const raw_t bound = dbm::boundToRaw(static_cast<int32_t>(rng() % 200) - 100, rng() % 2 == 0);
            // A constraint on row 0 is kept only if its raw bound is at most 1, and a bound that
            // contradicts the opposite entry m[j][i] is skipped instead of applied.
            if ((i != 0 || bound <= 1) && !dbm::rawContradicts(bound, m[size_t(j) * dim + i]))
                dbm_constrain(m.data(), dim, i, j, bound);
        }
        zones.push_back(m);
    }
    return zones;
}

// Blocks come from pool through its hooks, so each must go back to the same pool with its encoded
// size, as BM_Encode does.
uint32_t* encode(const Matrix& m, cindex_t dim, int mode, base::DataAllocator& pool)
{
    return dbm_writeEncoded(m.data(), dim, modes[mode][0], modes[mode][1], &pool,
                            base::DataAllocator::allocateHook, base::DataAllocator::deallocateHook, 0);
}

void label(benchmark::State& state, int mode, cindex_t dim)
{
    state.SetLabel(std::string(modeNames[mode]) + " dim " + std::to_string(dim));
}

void BM_Encode(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const cindex_t dim = static_cast<cindex_t>(state.range(1));
    const auto zones = makeZones(dim, 1);
    base::DataAllocator pool;
    size_t k = 0;
    for (auto _ : state) {
        // Encoding and freeing both sit inside the timed loop, so the time includes the pool's
        // allocation and the size lookup.
        uint32_t* block = encode(zones[k++ % zoneCount], dim, mode, pool);
        benchmark::DoNotOptimize(block);
        pool.deallocate(block, static_cast<uint32_t>(dbm_encodedSize(block)));
    }
    label(state, mode, dim);
}

void BM_Decode(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const cindex_t dim = static_cast<cindex_t>(state.range(1));
    const auto zones = makeZones(dim, 2);
    base::DataAllocator pool;
    std::vector<uint32_t*> encoded;
    // All blocks are encoded before timing, so the loop measures only dbm_readEncoded into the one
    // out matrix.
    for (const Matrix& m : zones) encoded.push_back(encode(m, dim, mode, pool));
    Matrix out(size_t(dim) * dim);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm_readEncoded(out.data(), encoded[k++ % zoneCount]));
        // ClobberMemory makes the writes to out count as observed, so the decode can't be dropped.
        benchmark::ClobberMemory();
    }
    label(state, mode, dim);
}

// A zone against its own encoding: the case in which graph forms must decode to tell Equal.
void BM_RelationWithEncoded(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const cindex_t dim = static_cast<cindex_t>(state.range(1));
    const auto zones = makeZones(dim, 3);
    base::DataAllocator pool;
    std::vector<uint32_t*> encoded;
    for (const Matrix& m : zones) encoded.push_back(encode(m, dim, mode, pool));
    Matrix buffer(size_t(dim) * dim);
    size_t k = 0;
    for (auto _ : state) {
        const size_t z = k++ % zoneCount;
        // Zone z is compared with encoded[z], its own encoding, and buffer is the dim by dim
        // scratch matrix for that call.
        benchmark::DoNotOptimize(dbm_relationWithEncoded(zones[z].data(), dim, encoded[z], buffer.data()));
    }
    label(state, mode, dim);
}

void allCases(benchmark::internal::Benchmark* b)
{
    // Twelve cases: range(0) is the index into modes and range(1) the dimension.
    for (int mode = 0; mode < 4; ++mode)
        for (int dim : {3, 10, 30}) b->Args({mode, dim});
}

BENCHMARK(BM_Encode)->Apply(allCases);
BENCHMARK(BM_Decode)->Apply(allCases);
BENCHMARK(BM_RelationWithEncoded)->Apply(allCases);

}  // namespace
