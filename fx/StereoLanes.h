#pragma once

#include "dsp/FastTanh.h"

#include <cmath>

namespace tovrakolt
{
// Four floats in one SSE register. The effect keeps its left channel in lane 0 and its right channel
// in lane 1 (lanes 2 and 3 carry zeros). Every operator is the plain IEEE operation per lane, so each
// lane's result equals the scalar code's bit for bit, as long as the order of operations is the same.
typedef float Lanes __attribute__ ((vector_size (16)));
typedef int LaneMask __attribute__ ((vector_size (16)));

inline Lanes broadcast (float x) noexcept { return Lanes { x, x, x, x }; }

inline Lanes stereoLanes (float left, float right) noexcept { return Lanes { left, right, 0.0f, 0.0f }; }

// All bits set in the lanes that hold a finite number: x - x is 0 there and NaN for NaN and infinity.
inline LaneMask finiteLanes (Lanes x) noexcept
{
    return (x - x) == 0.0f;
}

// x where mask is set, +0 elsewhere; the kept values are untouched, bit for bit.
inline Lanes keepWhere (LaneMask mask, Lanes x) noexcept
{
    return reinterpret_cast<Lanes> (mask & reinterpret_cast<LaneMask> (x));
}

// Replaces NaN and infinite samples with silence and leaves every other sample as it is.
inline void silenceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}
} // namespace tovrakolt
