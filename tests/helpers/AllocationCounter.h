#pragma once

namespace tovrakolt::test
{
// Counts the heap allocations the calling thread makes between start and stop. Only works in an
// executable that links AllocationCounter.cpp, which replaces the global operator new.
void startCountingAllocations() noexcept;
int stopCountingAllocations() noexcept;
} // namespace tovrakolt::test
