#pragma once

#include "synth/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovrakolt
{
// Wave choices of an oscillator, in the order of the wave choice list.
enum class WaveShape : std::int32_t
{
    Sine = 0,
    Tri = 1,
    Saw = 2,
    Square = 3,
    Noise = 4
};

// The pieces of the waves. Sample is float, or a vector of floats whose lanes each get exactly the
// float result (the comparisons then select lane by lane).
//==============================================================================
// Polynomial band-limited step residual for a unit step at t = 0 (== 1), with 0 <= t < 1 and 0 < dt < 0.5.
template <typename Sample>
inline Sample polyBlep (Sample t, Sample dt) noexcept
{
    const Sample x1 = t / dt;
    const Sample x2 = (t - 1.0f) / dt;
    const Sample nearStart = ((x1 + x1) - x1 * x1) - 1.0f;
    const Sample nearEnd = ((x2 * x2 + x2) + x2) + 1.0f;
    return t < dt ? nearStart : (t > 1.0f - dt ? nearEnd : Sample {});
}

// fmod (t + 0.5, 1) for the position 0 <= t <= 1 of a square wave.
inline float halfCycleLater (float t) noexcept { return std::fmod (t + 0.5f, 1.0f); }
inline lanes::Floats halfCycleLater (lanes::Floats t) noexcept { return lanes::wrapHalfShift (t + 0.5f); }

template <typename Sample>
inline Sample bandLimitedSquare (Sample t, Sample dt) noexcept
{
    const Sample high = Sample {} + 1.0f, low = Sample {} - 1.0f;
    return ((t < 0.5f ? high : low) + polyBlep (t, dt)) - polyBlep (halfCycleLater (t), dt);
}

// One step of a 48-bit linear congruential noise generator, as a sample in -1 .. just below +1.
inline float nextNoiseSample (std::uint64_t& state) noexcept
{
    constexpr std::uint64_t mask = (std::uint64_t { 1 } << 48) - 1;
    state = (state * 0x5DEECE66DULL + 0xBULL) & mask;
    const auto upperBits = static_cast<std::uint32_t> (state >> 16);
    const float r = static_cast<float> (upperBits) * 2.3283064e-10f;
    // Rounding to float can make r exactly 1.0; keep the output below +1.
    return std::min (r, 0.9999999f) * 2.0f - 1.0f;
}

//==============================================================================
// One sub-oscillator on its own: sine, polyBLEP saw and square, leaky-integrated triangle, or white
// noise. The synthesizer's voice bank runs the same pieces for all voices side by side.
struct BlepOscillator
{
    WaveShape shape = WaveShape::Sine;
    float phase = 0.0f;      // position in the cycle, 0 <= phase < 1
    float integrator = 0.0f; // triangle state, kept unclamped
    std::uint64_t noiseState = 0; // 48-bit linear congruential state; only the low 48 bits are used

    // Advances one sample. phaseModulation is a phase shift in cycles that does not move the stored phase.
    float process (float frequencyHz, float sampleRate, float phaseModulation) noexcept
    {
        const float dt = frequencyHz / sampleRate;

        // Above Nyquist (or at no pitch) the sub-oscillator is silent and frozen, noise included.
        // Written as a negated range test so that a NaN increment is silent too.
        if (! (dt > 0.0f && dt < 0.5f))
            return 0.0f;

        phase = phase + dt;
        if (phase >= 1.0f)
            phase = phase - 1.0f;

        float t = phase + phaseModulation;
        t = t - std::floor (t);

        switch (shape)
        {
            case WaveShape::Sine:
                return std::sin (t * 6.2831855f);

            case WaveShape::Saw:
                return ((t + t) - 1.0f) - polyBlep (t, dt);

            case WaveShape::Square:
                return bandLimitedSquare (t, dt);

            case WaveShape::Tri:
            {
                // Integrating the square gives a triangle; the leak keeps DC from building up.
                integrator = bandLimitedSquare (t, dt) * (dt * 4.0f) + integrator * 0.9998f;
                return std::clamp (integrator, -1.0f, 1.0f);
            }

            case WaveShape::Noise:
                return nextNoiseSample (noiseState);
        }

        return 0.0f;
    }

    // Restarts the cycle for a new note; the wave choice and the noise sequence carry on.
    void reset() noexcept
    {
        phase = 0.0f;
        integrator = 0.0f;
    }
};
} // namespace tovrakolt
