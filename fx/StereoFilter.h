#pragma once

#include "dsp/MultimodeFilter.h"
#include "fx/StereoLanes.h"

#include <cstdint>
#include <cstring>

namespace tovrakolt
{
// The effect's drive and multimode filter for both channels at once, the left channel in lane 0 and the
// right one in lane 1. Per lane it computes exactly what BlockDrive::process followed by
// processMultimode computes for one channel: the same operations in the same order. Both channels share
// the cutoff, type, resonance and curve, so the coefficients are worked out once per frame for both,
// and not at all while the cutoff stays where it was.
class StereoFilter
{
public:
    struct Settings
    {
        int type = static_cast<int> (FilterType::LP24);
        float resonance = 0.0f;
        int curve = static_cast<int> (ResCurve::Cubic);
        float preGain = 1.0f;       // BlockDrive's gains
        float inverseMakeUp = 1.0f;
    };

    void setSampleRate (float sampleRate) noexcept
    {
        ladderCore.sampleRate = sampleRate;
        svfCore.sampleRate = sampleRate;
    }

    // Zeroes the signal state of both channels (ladder stages and state-variable integrators).
    void reset() noexcept;

    // Zeroes the state of each channel whose sound has died away (every value below -400 dB, where
    // flushing denormals freezes a decaying state instead of letting it reach zero), so that what
    // follows starts from true silence.
    void silenceFadedChannels() noexcept;

    // Drives and filters numSamples frames in place. cutoffAt (frame index) gives each frame's cutoff
    // and is called once per frame before the frame is read, so it may rewrite the frame's input. right
    // may equal left (a mono buffer): both paths then read the one channel and the right path's result
    // is stored. A channel whose output or state becomes non-finite is reset at the end of the call, and
    // its non-finite output samples become silence.
    template <typename CutoffAt>
    void process (float* left, float* right, int numSamples, const Settings& settings, CutoffAt&& cutoffAt) noexcept
    {
        if (numSamples <= 0)
            return;

        ladderCore.curve = settings.curve;
        svfCore.curve = settings.curve;
        constexpr auto lp12 = static_cast<int> (FilterType::LP12);
        constexpr auto lp24 = static_cast<int> (FilterType::LP24);
        constexpr auto lp24Plus = static_cast<int> (FilterType::LP24Plus);
        constexpr auto bp = static_cast<int> (FilterType::BP);
        constexpr auto hp = static_cast<int> (FilterType::HP);

        LaneMask channelsFinite;
        switch (settings.type)
        {
            case lp12: channelsFinite = runLadder<lp12> (left, right, numSamples, settings, cutoffAt); break;
            case lp24Plus: channelsFinite = runLadder<lp24Plus> (left, right, numSamples, settings, cutoffAt); break;
            case bp: channelsFinite = runSvf<bp> (left, right, numSamples, settings, cutoffAt); break;
            case hp: channelsFinite = runSvf<hp> (left, right, numSamples, settings, cutoffAt); break;
            default: channelsFinite = runLadder<lp24> (left, right, numSamples, settings, cutoffAt); break;
        }

        if (channelsFinite[0] == 0 || channelsFinite[1] == 0)
            recoverFromNonFinite (channelsFinite, left, right, numSamples);
    }

    // Signal state of one channel (0 left, 1 right), as that channel's SmoothLadder and SmoothSvf would hold it.
    float ladderStage (int channel, int index) const noexcept { return stage[index][channel]; }
    float svfIntegrator (int channel, int index) const noexcept { return index == 0 ? ic1eq[channel] : ic2eq[channel]; }

private:
    // Bit-for-bit identity, so that coefficients are reused only for the very same cutoff.
    static bool sameBits (float a, float b) noexcept
    {
        std::uint32_t x = 0, y = 0;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    }

    // The coefficients depend only on the cutoff, resonance, curve and rate, and all but the cutoff
    // hold for a call: an unchanged cutoff keeps the coefficients update() gave.
    template <typename Core>
    static void updateForCutoff (Core& core, float cutoff, float resonance, bool first, float& lastCutoff) noexcept
    {
        if (first || ! sameBits (cutoff, lastCutoff))
        {
            core.update (cutoff, resonance);
            lastCutoff = cutoff;
        }
    }

    static Lanes driven (const float* left, const float* right, int i, Lanes preGain, Lanes inverseMakeUp) noexcept
    {
        return fastTanh (stereoLanes (left[i], right[i]) * preGain) * inverseMakeUp;
    }

    static void store (Lanes y, float* left, float* right, int i) noexcept
    {
        // Left first: with a mono buffer the right path's result is the one that stays.
        left[i] = y[0];
        right[i] = y[1];
    }

    // SmoothLadder::process (LP24, LP24+) or processTwoPole (LP12) per lane. Each stage's saturated
    // value is kept for the next frame, where it is the same fastTanh of the same stage value.
    template <int type, typename CutoffAt>
    LaneMask runLadder (float* left, float* right, int numSamples, const Settings& settings, CutoffAt& cutoffAt) noexcept
    {
        const Lanes preGain = broadcast (settings.preGain), inverseMakeUp = broadcast (settings.inverseMakeUp);
        Lanes s0 = stage[0], s1 = stage[1], s2 = stage[2], s3 = stage[3];
        Lanes t0 = fastTanh (s0), t1 = fastTanh (s1), t2 = fastTanh (s2), t3 = fastTanh (s3);
        LaneMask outputsFinite = finiteLanes (Lanes {});
        float lastCutoff = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            updateForCutoff (ladderCore, cutoffAt (i), settings.resonance, i == 0, lastCutoff);
            const Lanes g = broadcast (ladderCore.g);
            const Lanes x = driven (left, right, i, preGain, inverseMakeUp);

            Lanes y;
            if constexpr (type == static_cast<int> (FilterType::LP12))
            {
                const Lanes u = x - broadcast (ladderCore.feedback * 0.5f) * s1;
                s0 = s0 + g * (fastTanh (u) - t0);
                t0 = fastTanh (s0);
                s1 = s1 + g * (t0 - t1);
                t1 = fastTanh (s1);
                y = s1;
            }
            else
            {
                const Lanes u = x - broadcast (ladderCore.feedback) * s3;
                s0 = s0 + g * (fastTanh (u) - t0);
                t0 = fastTanh (s0);
                s1 = s1 + g * (t0 - t1);
                t1 = fastTanh (s1);
                s2 = s2 + g * (t1 - t2);
                t2 = fastTanh (s2);
                s3 = s3 + g * (t2 - t3);
                t3 = fastTanh (s3);
                if constexpr (type == static_cast<int> (FilterType::LP24Plus))
                    y = fastTanh (1.35f * s3) / 1.35f;
                else
                    y = s3;
            }
            outputsFinite &= finiteLanes (y);
            store (y, left, right, i);
        }

        stage[0] = s0;
        stage[1] = s1;
        stage[2] = s2;
        stage[3] = s3;
        return outputsFinite & finiteLanes (s0) & finiteLanes (s1) & finiteLanes (s2) & finiteLanes (s3);
    }

    // SmoothSvf::tick per lane, with the band-pass (BP) or high-pass (HP) output of processMultimode.
    template <int type, typename CutoffAt>
    LaneMask runSvf (float* left, float* right, int numSamples, const Settings& settings, CutoffAt& cutoffAt) noexcept
    {
        const Lanes preGain = broadcast (settings.preGain), inverseMakeUp = broadcast (settings.inverseMakeUp);
        Lanes ic1 = ic1eq, ic2 = ic2eq;
        LaneMask outputsFinite = finiteLanes (Lanes {});
        float lastCutoff = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            updateForCutoff (svfCore, cutoffAt (i), settings.resonance, i == 0, lastCutoff);
            const Lanes a1 = broadcast (svfCore.a1), a2 = broadcast (svfCore.a2), a3 = broadcast (svfCore.a3);
            const Lanes x = driven (left, right, i, preGain, inverseMakeUp);

            const Lanes diff = x - ic2;
            const Lanes band = a1 * ic1 + a2 * diff;
            const Lanes low = ic2 + a2 * ic1 + a3 * diff;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;

            Lanes y;
            if constexpr (type == static_cast<int> (FilterType::HP))
                y = x - broadcast (svfCore.k) * band - low;
            else
                y = band;
            outputsFinite &= finiteLanes (y);
            store (y, left, right, i);
        }

        ic1eq = ic1;
        ic2eq = ic2;
        return outputsFinite & finiteLanes (ic1) & finiteLanes (ic2);
    }

    void recoverFromNonFinite (LaneMask channelsFinite, float* left, float* right, int numSamples) noexcept;

    // One channel's cores, used only to work out the coefficients both channels share.
    SmoothLadder ladderCore;
    SmoothSvf svfCore;

    Lanes stage[4] {};
    Lanes ic1eq {};
    Lanes ic2eq {};
};
} // namespace tovrakolt
