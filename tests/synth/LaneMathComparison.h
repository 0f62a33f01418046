#pragma once

#include <cstdint>

// Compares the voice bank's vector replacements of C library calls with the library itself, bit for
// bit (any NaN matches any NaN).
namespace tovrakolt::test
{
struct LaneMathMismatches
{
    std::uint64_t compared = 0;
    std::uint64_t count = 0;
    float firstInput = 0.0f;
};

// lanes::floorOf against std::floor over every `stride`-th of the 2^32 bit patterns (1: all of them).
LaneMathMismatches compareFloor (std::uint32_t stride);

// lanes::wrapHalfShift against std::fmod (x, 1) for every float x from 0.5 to 1.5, the whole range the
// square wave's shifted position can take.
LaneMathMismatches compareHalfCycleWrap();
} // namespace tovrakolt::test
