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

inline float ladderResonanceCeiling (int curve) noexcept { return (curve == 0) ? 0.992f : 0.995f; }
constexpr float svfResonanceCeiling = 0.992f;

// The per-sample formulas of both cores. Sample is float, or a vector of floats whose lanes each get
// exactly the float result (the comparisons then select lane by lane).
//==============================================================================
// The ladder's cutoff, kept between 20 Hz and `highest` (0.45 of the sample rate).
template <typename Sample>
inline Sample ladderCutoff (Sample cutoffHz, float highest) noexcept
{
    const Sample lowest = Sample {} + 20.0f, top = Sample {} + highest;
    return cutoffHz < lowest ? lowest : (top < cutoffHz ? top : cutoffHz);
}

// Keeps the self-oscillation threshold roughly constant across the cutoff range (f = cutoff / rate).
template <typename Sample>
inline Sample ladderResonanceComp (Sample f) noexcept
{
    return 1.8409f * f - 3.9364f * f * f + 0.9968f;
}

// The exponent of the one-pole gain, polynomial-warped so the cutoff lands where asked.
template <typename Sample>
inline Sample ladderPoleExponent (Sample f) noexcept
{
    return -6.2831855f * f * (1.873f * f * f * f + 0.4955f * f * f - 0.649f * f + 0.9988f);
}

// The stage gain from the pole, pole = exp (ladderPoleExponent), limited to 0..1.
template <typename Sample>
inline Sample ladderGain (Sample pole) noexcept
{
    const Sample g = 1.0f - pole;
    const Sample zero = Sample {}, one = Sample {} + 1.0f;
    return g < zero ? zero : (one < g ? one : g);
}

// Four stages; stage[3] still holds the previous sample's output: the feedback has one sample of delay.
template <typename Sample>
inline Sample ladderFourPoleStep (Sample* stage, Sample g, Sample feedback, Sample x) noexcept
{
    const Sample u = x - feedback * stage[3];
    stage[0] += g * (fastTanh (u) - fastTanh (stage[0]));
    stage[1] += g * (fastTanh (stage[0]) - fastTanh (stage[1]));
    stage[2] += g * (fastTanh (stage[1]) - fastTanh (stage[2]));
    stage[3] += g * (fastTanh (stage[2]) - fastTanh (stage[3]));
    return stage[3];
}

// Two-pole mode: the first two stages with half the feedback, taken from the second stage.
// stage[2] and stage[3] are left as they are, so a later four-pole sample resumes from them.
template <typename Sample>
inline Sample ladderTwoPoleStep (Sample* stage, Sample g, Sample feedback, Sample x) noexcept
{
    const Sample u = x - (feedback * 0.5f) * stage[1];
    stage[0] += g * (fastTanh (u) - fastTanh (stage[0]));
    stage[1] += g * (fastTanh (stage[0]) - fastTanh (stage[1]));
    return stage[1];
}

// LP24+: soft clip with its knee at 1/1.35 of full scale; small signals pass at unit gain.
template <typename Sample>
inline Sample saturateLadderOutput (Sample y) noexcept
{
    return fastTanh (1.35f * y) / 1.35f;
}

// The SVF's cutoff, kept between 10 Hz and `highest` (0.49 of the sample rate, so tan() stays finite).
template <typename Sample>
inline Sample svfCutoff (Sample cutoffHz, float highest) noexcept
{
    const Sample lowest = Sample {} + 10.0f, top = Sample {} + highest;
    return cutoffHz < lowest ? lowest : (top < cutoffHz ? top : cutoffHz);
}

// The argument of the SVF's gain, g = tan (this).
template <typename Sample>
inline Sample svfTanArgument (Sample cutoffHz, float sampleRate) noexcept
{
    return cutoffHz * 3.1415927f / sampleRate;
}

inline float svfDamping (float bentResonance) noexcept { return 2.0f * (1.0f - 0.985f * bentResonance); }

template <typename Sample>
struct SvfCoefficients
{
    Sample a1, a2, a3;
};

template <typename Sample>
inline SvfCoefficients<Sample> svfCoefficients (Sample g, float k) noexcept
{
    const Sample a1 = 1.0f / ((k + g) * g + 1.0f);
    const Sample a2 = a1 * g;
    return { a1, a2, a2 * g };
}

template <typename Sample>
struct SvfOutput
{
    Sample band;
    Sample low;
};

template <typename Sample>
inline SvfOutput<Sample> svfStep (Sample& ic1eq, Sample& ic2eq, const SvfCoefficients<Sample>& c, Sample x) noexcept
{
    const Sample diff = x - ic2eq;
    const Sample band = c.a1 * ic1eq + c.a2 * diff;
    const Sample low = ic2eq + c.a2 * ic1eq + c.a3 * diff;
    ic1eq = 2.0f * band - ic1eq;
    ic2eq = 2.0f * low - ic2eq;
    return { band, low };
}

template <typename Sample>
inline Sample svfHighPass (Sample x, float k, const SvfOutput<Sample>& out) noexcept
{
    return x - k * out.band - out.low;
}

//==============================================================================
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
        const float f = ladderCutoff (cutoffHz, 0.45f * sampleRate) / sampleRate;
        resonanceComp = ladderResonanceComp (f);
        g = ladderGain (std::exp (ladderPoleExponent (f)));
        feedback = (bendResonance (curve, resonance, ladderResonanceCeiling (curve)) * 4.2f) * resonanceComp;
    }

    float process (float x) noexcept { return ladderFourPoleStep (stage, g, feedback, x); }
    float processTwoPole (float x) noexcept { return ladderTwoPoleStep (stage, g, feedback, x); }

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
    using Output = SvfOutput<float>;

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
        k = svfDamping (bendResonance (curve, resonance, svfResonanceCeiling));
        g = std::tan (svfTanArgument (svfCutoff (cutoffHz, 0.49f * sampleRate), sampleRate));
        const auto c = svfCoefficients (g, k);
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
    }

    Output tick (float x) noexcept { return svfStep (ic1eq, ic2eq, { a1, a2, a3 }, x); }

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
            return saturateLadderOutput (ladder.process (x));
        }
        case static_cast<int> (FilterType::BP):
        {
            svf.update (cutoffHz, resonance);
            return svf.tick (x).band;
        }
        case static_cast<int> (FilterType::HP):
        {
            svf.update (cutoffHz, resonance);
            return svfHighPass (x, svf.k, svf.tick (x));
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
