/*
 * Replaces the global allocation functions with malloc and free, adding to a per-thread tally
 * while that thread's flag is set.
 */
#include "tests/helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;
} // namespace

void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    // malloc (0) may return null, which would look like exhausted memory here, so one byte is
    // requested.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }

namespace tovrakolt::test
{
void startCountingAllocations() noexcept
{
    allocationCount = 0;
    countingAllocations = true;
}

int stopCountingAllocations() noexcept
{
    countingAllocations = false;
    return allocationCount;
}
} // namespace tovrakolt::test
