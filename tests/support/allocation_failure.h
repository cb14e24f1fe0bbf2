// Replaces the global allocation functions so that a test can make a chosen allocation fail.
// Replacement functions are program-wide: include this header from one file per test program.
#ifndef QUORVA_TESTS_SUPPORT_ALLOCATION_FAILURE_H
#define QUORVA_TESTS_SUPPORT_ALLOCATION_FAILURE_H

#include <cstdlib>
#include <new>

namespace testSupport {
/// Allocations left before the next one fails; negative: none fails.
inline long allocationsBeforeFailure = -1;
/// Whether the planned failure has happened since the last FailingAllocation began.
inline bool allocationFailed = false;

/// While it lives, the allocation after `allowed` successful ones throws std::bad_alloc
/// (once); later allocations succeed.
class FailingAllocation
{
public:
    explicit FailingAllocation(long allowed)
    {
        allocationFailed = false;
        allocationsBeforeFailure = allowed;
    }
    ~FailingAllocation() { allocationsBeforeFailure = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    /// True when the planned failure happened (also after the FailingAllocation has ended).
    static bool failed() { return allocationFailed; }
};
}

void* operator new(std::size_t size)
{
    if (testSupport::allocationsBeforeFailure >= 0 && testSupport::allocationsBeforeFailure-- == 0) {
        testSupport::allocationFailed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

// GCC sees free() of a block from operator new once these are inlined; here that pairing is
// exactly the point, since operator new above takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

#endif
