/*
 * Runs a vector function and its C library counterpart on the same floats and tallies the lanes
 * whose results differ. Both public functions walk through float bit patterns as integers, fill a
 * vector from them and hand it to compareLanes, which adds to the shared result.
 */
#include "tests/synth/LaneMathComparison.h"

#include "synth/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovrakolt::test
{
namespace
{
float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

template <typename Replacement, typename Library>
void compareLanes (lanes::Floats x, Replacement replacement, Library library, LaneMathMismatches& result)
{
    const lanes::Floats y = replacement (x);
    for (int lane = 0; lane < lanes::width; ++lane)
    {
        const float expected = library (x[lane]);
        ++result.compared;
        // Comparing bits tells -0 from 0, which == would not; NaN needs its own test because its
        // bits may vary.
        const bool same = (std::isnan (y[lane]) && std::isnan (expected)) || bitsOf (y[lane]) == bitsOf (expected);
        if (! same && result.count++ == 0)
            result.firstInput = x[lane];
    }
}
} // namespace

LaneMathMismatches compareFloor (std::uint32_t stride)
{
    LaneMathMismatches result;
    const std::uint64_t step = std::uint64_t { stride } * lanes::width;
    // The counter is 64 bits wide because 2^32 doesn't fit in 32, where the loop would never end.
    for (std::uint64_t start = 0; start < (std::uint64_t { 1 } << 32); start += step)
    {
        lanes::Floats x;
        for (int lane = 0; lane < lanes::width; ++lane)
            x[lane] = floatOf (static_cast<std::uint32_t> (start + std::uint64_t { stride } * static_cast<std::uint64_t> (lane)));
        compareLanes (x, [] (lanes::Floats v) { return lanes::floorOf (v); }, [] (float v) { return std::floor (v); }, result);
    }
    return result;
}

LaneMathMismatches compareHalfCycleWrap()
{
    LaneMathMismatches result;
    const std::uint32_t first = bitsOf (0.5f), last = bitsOf (1.5f);
    for (std::uint32_t start = first; start <= last; start += lanes::width)
    {
        lanes::Floats x;
        // Neighbouring positive floats have consecutive bit patterns, so counting integers visits
        // each one. Clamping to last fills the final group without leaving the range.
        for (int lane = 0; lane < lanes::width; ++lane)
            x[lane] = floatOf (std::min (start + static_cast<std::uint32_t> (lane), last));
        compareLanes (x, [] (lanes::Floats v) { return lanes::wrapHalfShift (v); },
                      [] (float v) { return std::fmod (v, 1.0f); }, result);
    }
    return result;
}
} // namespace tovrakolt::test
