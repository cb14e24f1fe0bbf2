// Tests that a trace store which runs out of memory raises std::bad_alloc and stays as it was.
#include "verifier/trace_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

// This test program's allocation functions can be told to fail: failAfter > 0 counts down the
// allocations and the one that brings it to 0 fails.
namespace {
int failAfter = 0;
}

// GCC takes free in a replaced operator delete for a mismatch with operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (failAfter > 0 && --failAfter == 0) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {
struct ExhaustionCase
{
    const char* name;
    int recordsBefore;  ///< records stored before the append that fails
    int failingAllocation;
};

class AppendOutOfMemory : public ::testing::TestWithParam<ExhaustionCase>
{};

TEST_P(AppendOutOfMemory, AddsNothing)
{
    static const Edge* const transition[1] = {nullptr};
    MemoryTraceStore store;
    int32_t last = -1;
    for (int k = 0; k < GetParam().recordsBefore; ++k) last = store.append(transition, last);

    failAfter = GetParam().failingAllocation;
    EXPECT_THROW(store.append(transition, last), std::bad_alloc);
    const int unused = failAfter;
    failAfter = 0;
    EXPECT_EQ(unused, 0) << "the failing allocation was not reached";

    EXPECT_EQ(store.size(), GetParam().recordsBefore);
    EXPECT_EQ(store.append(transition, last), GetParam().recordsBefore);
    EXPECT_EQ(store.getTrace(GetParam().recordsBefore)->size(), GetParam().recordsBefore);
}

std::string caseName(const ::testing::TestParamInfo<ExhaustionCase>& info) { return info.param.name; }
void PrintTo(const ExhaustionCase& c, std::ostream* out) { *out << c.name; }

// A new block is needed every 64 records; the table of blocks first grows at 16 blocks.
INSTANTIATE_TEST_SUITE_P(MemoryTraceStore, AppendOutOfMemory,
                         ::testing::Values(ExhaustionCase{"FirstBlock", 0, 1},
                                           ExhaustionCase{"SecondBlock", 64, 1},
                                           ExhaustionCase{"BlockBeforeTableGrowth", 1024, 1},
                                           ExhaustionCase{"TableGrowth", 1024, 2}),
                         caseName);
}  // namespace
