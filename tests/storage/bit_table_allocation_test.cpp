// The bit table turns a failed allocation into std::bad_alloc and stays usable.
#include "storage/bit_state_list.h"

#include "support/allocation_failure.h"

#include <gtest/gtest.h>

#include <new>

// The table is an array: route array allocations through the failing operator new too (the
// sanitizer's own array new would not reach it).
void* operator new[](std::size_t size) { return ::operator new(size); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }
#pragma GCC diagnostic pop

namespace {
TEST(BitTableAllocationTest, FailedAllocationRaisesBadAllocAndLeavesNoTable)
{
    storage::BitTable table(20);
    {
        testSupport::FailingAllocation failure(0);
        EXPECT_THROW(table.set(3), std::bad_alloc);
    }
    EXPECT_FALSE(table.isAllocated());
    EXPECT_FALSE(table.test(3));
    table.set(3);
    EXPECT_TRUE(table.test(3));
}
}
