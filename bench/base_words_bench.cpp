/*
 * Times base_hashWords, base_copyWords and the DataAllocator at a few sizes with Google Benchmark.
 * The hash and copy runs use 9, 100 and 900 words; 9 words is one full hash round, and for the
 * copy one block plus a single word.
 */
#include "base/data_allocator.h"
#include "base/hash.h"
#include "base/words.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
void hashWords(benchmark::State& state)
{
    std::vector<uint32_t> words(static_cast<size_t>(state.range(0)), 0x12345678u);
    for (auto _ : state) {
        benchmark::DoNotOptimize(base_hashWords(words.data(), words.size(), 0));
    }
    // Each word is four bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(hashWords)->Arg(9)->Arg(100)->Arg(900);

void copyWords(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<uint32_t> src(n, 7), dst(n);
    for (auto _ : state) {
        base_copyWords(dst.data(), src.data(), n);
        // ClobberMemory makes the copied words count as observed, so the copy is not dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyWords)->Arg(9)->Arg(100)->Arg(900);

// Allocates a batch of blocks of one size and frees them out of carving order, so that the
// free list serves the next batch.
void allocatorChurn(benchmark::State& state)
{
    base::DataAllocator allocator;
    const uint32_t words = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t*> blocks(1024);
    for (auto _ : state) {
        for (auto& block : blocks) {
            block = allocator.allocate(words);
        }
        for (auto& block : blocks) {
            // Each block is returned with the word count it was allocated with.
            allocator.deallocate(block, words);
        }
    }
    // One item per block allocated and freed.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}
BENCHMARK(allocatorChurn)->Arg(4)->Arg(100);
}
