#pragma once

#include "dsp/FastTanh.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt
{
// Index of the "Filter Type" choice. Any other index filters as LP24.
enum class FilterType : int
{
    LP12 = 0,
    LP24 = 1,
    LP24Plus = 2,
    BP = 3,
    HP = 4
};

// Index of the "Res Curve" choice. The cores only test against zero, so any non-zero value is Cubic.
enum class ResCurve : int
{
    Quadratic = 0,
    Cubic = 1
};

// Bends the 0..1 resonance control; Cubic keeps low settings much lower than Quadratic.
inline float bendResonance (int curve, float resonance, float ceiling) noexcept
{
    const float r = resonance;
    float v = (curve == 0) ? 0.6f * r * r + 0.4f * r
                           : 0.8f * r * r * r + 0.12f * r * r + 0.08f * r;
    if (v < 0.0f)
        v = 0.0f;
    else
        v = std::min (v, ceiling);
    return v;
}

// Four saturating one-pole stages with resonance fed back from the last one.
struct SmoothLadder
{
    int curve = static_cast<int> (ResCurve::Cubic);
    float sampleRate = 44100.0f;
    float stage[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float g = 0.0f;
    float resonanceComp = 1.0f;
    float feedback = 0.0f;

    void update (float cutoffHz, float resonance) noexcept
    {
        const float c = cutoffHz < 20.0f ? 20.0f : std::min (cutoffHz, 0.45f * sampleRate);
        const float f = c / sampleRate;

        // Keeps the self-oscillation threshold roughly constant across the cutoff range.
        resonanceComp = 1.8409f * f - 3.9364f * f * f + 0.9968f;

        // Polynomial-warped one-pole gain, so the ladder's cutoff lands where asked.
        const float p = std::exp (-6.2831855f * f * (1.873f * f * f * f + 0.4955f * f * f - 0.649f * f + 0.9988f));
        g = std::clamp (1.0f - p, 0.0f, 1.0f);

        const float ceiling = (curve == 0) ? 0.992f : 0.995f;
        feedback = (bendResonance (curve, resonance, ceiling) * 4.2f) * resonanceComp;
    }

    float process (float x) noexcept
    {
        // stage[3] still holds the previous sample's output here: the feedback has one sample of delay.
        const float u = x - feedback * stage[3];
        stage[0] += g * (fastTanh (u) - fastTanh (stage[0]));
        stage[1] += g * (fastTanh (stage[0]) - fastTanh (stage[1]));
        stage[2] += g * (fastTanh (stage[1]) - fastTanh (stage[2]));
        stage[3] += g * (fastTanh (stage[2]) - fastTanh (stage[3]));
        return stage[3];
    }

    // Two-pole mode: the first two stages with half the feedback, taken from the second stage.
    // stage[2] and stage[3] are left as they are, so a later four-pole sample resumes from them.
    float processTwoPole (float x) noexcept
    {
        const float u = x - (feedback * 0.5f) * stage[1];
        stage[0] += g * (fastTanh (u) - fastTanh (stage[0]));
        stage[1] += g * (fastTanh (stage[0]) - fastTanh (stage[1]));
        return stage[1];
    }

    // Clears the signal state only; coefficients stay until the next update.
    void reset() noexcept
    {
        for (auto& s : stage)
            s = 0.0f;
    }
};

// Trapezoidal (topology-preserving) state-variable filter.
struct SmoothSvf
{
    struct Output
    {
        float band;
        float low;
    };

    int curve = static_cast<int> (ResCurve::Cubic);
    float sampleRate = 44100.0f;
    float g = 0.1f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    void update (float cutoffHz, float resonance) noexcept
    {
        const float v = bendResonance (curve, resonance, 0.992f);
        // Below Nyquist with some margin, so tan() stays finite.
        const float c = cutoffHz < 10.0f ? 10.0f : std::min (cutoffHz, 0.49f * sampleRate);
        g = std::tan (c * 3.1415927f / sampleRate);
        k = 2.0f * (1.0f - 0.985f * v);
        a1 = 1.0f / ((k + g) * g + 1.0f);
        a2 = a1 * g;
        a3 = a2 * g;
    }

    Output tick (float x) noexcept
    {
        const float diff = x - ic2eq;
        const float band = a1 * ic1eq + a2 * diff;
        const float low = ic2eq + a2 * ic1eq + a3 * diff;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { band, low };
    }

    // Clears the integrators only; coefficients stay until the next update.
    void reset() noexcept
    {
        ic1eq = 0.0f;
        ic2eq = 0.0f;
    }
};

// One sample of the multimode filter. Only the core the type needs is updated and run; the other
// keeps its state frozen until it is selected again.
inline float processMultimode (SmoothLadder& ladder, SmoothSvf& svf, int type,
                               float cutoffHz, float resonance, float x) noexcept
{
    switch (type)
    {
        case static_cast<int> (FilterType::LP12):
        {
            ladder.update (cutoffHz, resonance);
            return ladder.processTwoPole (x);
        }
        case static_cast<int> (FilterType::LP24Plus):
        {
            ladder.update (cutoffHz, resonance);
            const float y = ladder.process (x);
            // Soft clip with its knee at 1/1.35 of full scale; small signals pass at unit gain.
            return fastTanh (1.35f * y) / 1.35f;
        }
        case static_cast<int> (FilterType::BP):
        {
            svf.update (cutoffHz, resonance);
            return svf.tick (x).band;
        }
        case static_cast<int> (FilterType::HP):
        {
            svf.update (cutoffHz, resonance);
            const auto out = svf.tick (x);
            return x - svf.k * out.band - out.low;
        }
        default:
        {
            ladder.update (cutoffHz, resonance);
            return ladder.process (x);
        }
    }
}

// Silences both cores (note start, audio prepared) without touching their coefficients.
inline void resetMultimodeState (SmoothLadder& ladder, SmoothSvf& svf) noexcept
{
    ladder.reset();
    svf.reset();
}
} // namespace tovrakolt
