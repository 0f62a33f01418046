#pragma once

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

// Polynomial band-limited step residual for a unit step at t = 0 (== 1), with 0 <= t < 1 and 0 < dt < 0.5.
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float x = t / dt;
        return ((x + x) - x * x) - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return ((x * x + x) + x) + 1.0f;
    }
    return 0.0f;
}

// One sub-oscillator: sine, polyBLEP saw and square, leaky-integrated triangle, or white noise.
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
            {
                noiseState = (noiseState * 0x5DEECE66DULL + 0xBULL) & noiseStateMask;
                const auto upperBits = static_cast<std::uint32_t> (noiseState >> 16);
                const float r = static_cast<float> (upperBits) * 2.3283064e-10f;
                // Rounding to float can make r exactly 1.0; keep the output below +1.
                return std::min (r, 0.9999999f) * 2.0f - 1.0f;
            }
        }

        return 0.0f;
    }

    // Restarts the cycle for a new note; the wave choice and the noise sequence carry on.
    void reset() noexcept
    {
        phase = 0.0f;
        integrator = 0.0f;
    }

private:
    static constexpr std::uint64_t noiseStateMask = (std::uint64_t { 1 } << 48) - 1;

    static float bandLimitedSquare (float t, float dt) noexcept
    {
        return ((t < 0.5f ? 1.0f : -1.0f) + polyBlep (t, dt)) - polyBlep (std::fmod (t + 0.5f, 1.0f), dt);
    }
};
} // namespace tovrakolt
