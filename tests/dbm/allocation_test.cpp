// Heap use of the operations a search runs on every state: once the body and node pools are
// warm, moving zones to another clock set and the splitting extrapolation allocate nothing.
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/fed.h"

namespace {
// Every allocation of this test program passes through the replaced operator new below.
size_t allocations = 0;
}  // namespace

void* operator new(size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using dbm::ClockConstraint;
using dbm::dbm_t;
using dbm::fed_t;

// Allocations made by repeat calls of op.
template <typename Op>
size_t allocationsOf(int repeat, Op op)
{
    const size_t before = allocations;
    for (int k = 0; k < repeat; ++k) op();
    return allocations - before;
}

// A zone over clocks 1 .. dim - 1 with every clock in [k, k + 5] and x_1 - x_2 <= 2.
dbm_t window(cindex_t dim, int32_t k)
{
    dbm_t z(dim);
    z.setInit();
    for (cindex_t c = 1; c < dim; ++c) {
        z.constrain(c, 0, dbm::rawWeak(k + 5));
        z.constrain(0, c, dbm::rawWeak(-k));
    }
    z.constrain(1, 2, dbm::rawWeak(2));
    return z;
}

// Dimension 7: clocks 0-6 before, clocks 0-2 and 4-7 after (clock 3 leaves, clock 7 enters).
constexpr cindex_t zoneDim = 7;
constexpr uint32_t oldClockBits = 0x7f;
constexpr uint32_t newClockBits = 0xf7;

TEST(Allocation, ResizeClocksOfZonesAndFederations)
{
    const dbm_t zone = window(zoneDim, 0);
    fed_t fed(zone);
    fed.unionWithDBM(window(zoneDim, 4));
    cindex_t table[32];
    auto resizeZone = [&] {
        dbm_t z = zone;
        z.resizeClocks(&oldClockBits, &newClockBits, 1, table);
    };
    auto resizeFed = [&] {
        fed_t f = fed;
        f.resizeClocks(&oldClockBits, &newClockBits, 1, table);
    };
    allocationsOf(1, resizeZone);
    allocationsOf(1, resizeFed);
    EXPECT_EQ(allocationsOf(100, resizeZone), 0u);
    EXPECT_EQ(allocationsOf(100, resizeFed), 0u);
}

TEST(Allocation, SplitExtrapolate)
{
    fed_t fed(window(zoneDim, 1));
    fed.unionWithDBM(window(zoneDim, 6));
    const std::vector<ClockConstraint> diagonals = {{1, 2, dbm::rawWeak(1)}, {3, 4, dbm::rawStrict(-2)}};
    const std::vector<int32_t> bounds = {0, 4, 4, 3, 3, 2, 2};
    auto split = [&] {
        fed_t f = fed;
        f.splitExtrapolate(diagonals.data(), diagonals.data() + diagonals.size(), bounds.data());
    };
    allocationsOf(1, split);
    EXPECT_EQ(allocationsOf(100, split), 0u);
}

// The counter sees the allocations that the library makes beyond its stack buffers, so a
// zero above is not a blind spot.
TEST(Allocation, LargeDimensionsFallBackToTheHeap)
{
    constexpr size_t words = 300;  // 9600 clocks: the column table no longer fits the stack
    std::vector<uint32_t> oldClocks(words, 0), newClocks(words, 0);
    oldClocks[0] = 0x7;
    newClocks[0] = 0x5;
    newClocks[words - 1] = 0x80000000u;
    std::vector<cindex_t> table(32 * words);
    fed_t fed(window(3, 0));
    auto resize = [&] {
        fed_t f = fed;
        f.resizeClocks(oldClocks.data(), newClocks.data(), words, table.data());
    };
    allocationsOf(1, resize);
    EXPECT_GT(allocationsOf(1, resize), 0u);
}

}  // namespace
