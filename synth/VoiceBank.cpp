#include "synth/VoiceBank.h"

#include "dsp/DriveStage.h"
#include "synth/FadeEnvelope.h"
#include "synth/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace tovrakolt
{
namespace
{
using lanes::Floats;
using lanes::Ints;
using lanes::select;
using lanes::splat;

constexpr int numGroups = VoiceLanes::count / lanes::width;
constexpr int chunkLength = 32; // samples per pass, so a pass's arrays stay in the first-level cache
enum SubOscillator { osc1A, osc1B, osc2A, osc2B };

std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// Everything that stays fixed for one render call, worked out once instead of per sample.
struct BlockConstants
{
    float rate;
    float glideFactor;
    float ratio[4];
    WaveShape shape[4];
    bool heard[4]; // false when the sub-oscillator's output is multiplied by an exact zero
    float morph1, morph2, keep1, keep2; // keep = 1 - morph
    float fm;
    float osc1Share, osc2Share;
    float drivePreGain, driveMakeUp;
    EnvelopeSteps filterSteps, ampSteps;
    float filterDepth, filterCutoff;
    int filterType;
    float ladderFeedbackScale, ladderCutoffLimit;
    float svfK, svfCutoffLimit;
    float velocityAmount, velocityBase, volume;
    Floats gainLeft, gainRight; // even lanes lean right, odd ones left
};

BlockConstants blockConstantsFor (const SynthSettings& s, float rate) noexcept
{
    BlockConstants k;
    k.rate = rate;
    k.glideFactor = s.glide > 0.001f ? 1.0f - std::exp (-(1.0f / rate) / s.glide) : 1.0f;
    k.ratio[osc1A] = std::pow (2.0f, static_cast<float> (s.o1_oct_a));
    k.ratio[osc1B] = std::pow (2.0f, s.o1_detune / 1200.0f + static_cast<float> (s.o1_oct_b));
    k.ratio[osc2A] = std::pow (2.0f, static_cast<float> (s.o2_oct_a));
    k.ratio[osc2B] = std::pow (2.0f, s.o2_detune / 1200.0f + static_cast<float> (s.o2_oct_b));
    k.shape[osc1A] = s.o1_wave_a;
    k.shape[osc1B] = s.o1_wave_b;
    k.shape[osc2A] = s.o2_wave_a;
    k.shape[osc2B] = s.o2_wave_b;
    k.morph1 = s.o1_morph;
    k.morph2 = s.o2_morph;
    k.keep1 = 1.0f - s.o1_morph;
    k.keep2 = 1.0f - s.o2_morph;
    k.fm = s.fm;
    // FM fades out OSC2's direct sound; from an FM depth of 1 upwards it is heard only as modulation.
    k.osc2Share = (1.0f - std::clamp (s.fm, 0.0f, 1.0f)) * s.osc_mix;
    k.osc1Share = 1.0f - k.osc2Share;

    // A sine whose weight in the mix is exactly zero need not be computed: its (finite) value times
    // zero is a zero, and a zero of either sign added to anything leaves that value as it is. The
    // sign of a zero can differ from the full computation, but only zeros can differ, so nothing of
    // it reaches the output buffer, which voices add to starting from +0.
    const bool osc1Used = k.osc1Share != 0.0f;
    const bool osc2Used = k.osc2Share != 0.0f || k.fm != 0.0f;
    k.heard[osc1A] = osc1Used && k.keep1 != 0.0f;
    k.heard[osc1B] = osc1Used && k.morph1 != 0.0f;
    k.heard[osc2A] = osc2Used && k.keep2 != 0.0f;
    k.heard[osc2B] = osc2Used && k.morph2 != 0.0f;
    k.drivePreGain = drivePreGain (s.drive);
    k.driveMakeUp = driveMakeUp (s.drive);
    k.filterSteps = EnvelopeSteps::of (s.f_att, s.f_dec, s.f_sus, s.f_rel, s.f_fade, rate);
    k.ampSteps = EnvelopeSteps::of (s.a_att, s.a_dec, s.a_sus, s.a_rel, s.a_fade, rate);
    k.filterDepth = s.f_depth;
    k.filterCutoff = s.f_cut;
    k.filterType = s.f_type;
    k.ladderFeedbackScale = bendResonance (s.r_type, s.f_res, ladderResonanceCeiling (s.r_type)) * 4.2f;
    k.ladderCutoffLimit = 0.45f * rate;
    k.svfK = svfDamping (bendResonance (s.r_type, s.f_res, svfResonanceCeiling));
    k.svfCutoffLimit = 0.49f * rate;
    k.velocityAmount = s.a_vel;
    k.velocityBase = 1.0f - s.a_vel;
    k.volume = s.a_vol;

    float gainLeft[2] = { 1.0f, 1.0f }, gainRight[2] = { 1.0f, 1.0f };
    if (s.spread > 0.001f)
    {
        // Constant-power pan by up to 0.4 of the range; voices alternate sides.
        for (int parity = 0; parity < 2; ++parity)
        {
            const float side = parity != 0 ? -1.0f : 1.0f;
            const float pan = (s.spread * side) * 0.4f;
            gainLeft[parity] = std::sqrt ((1.0f - pan) * 0.5f);
            gainRight[parity] = std::sqrt ((1.0f + pan) * 0.5f);
        }
    }
    for (int lane = 0; lane < lanes::width; ++lane)
    {
        k.gainLeft[lane] = gainLeft[lane % 2];
        k.gainRight[lane] = gainRight[lane % 2];
    }
    return k;
}

Ints maskOf (VoiceBank::LaneMask bits) noexcept
{
    Ints mask {};
    for (int lane = 0; lane < lanes::width; ++lane)
        mask[lane] = ((bits >> lane) & 1u) != 0 ? -1 : 0;
    return mask;
}

// One lane-row per sample of a chunk.
template <typename T>
using ChunkRows = T[chunkLength][lanes::width];

struct SubOscillatorRows
{
    ChunkRows<float> dt;     // unmodulated increment
    ChunkRows<float> phase;  // stored phase after the step
    ChunkRows<float> output; // the wave, or the sine's argument until the sine pass replaces it
};

bool incrementInRange (float dt) noexcept { return dt > 0.0f && dt < 0.5f; }

// Advances the phase of one sub-oscillator of eight lanes by one sample; lanes above Nyquist (or at
// no pitch) stay where they are. Returns the increment.
Floats advancePhase (float* phase, Floats frequency, float ratio, float rate) noexcept
{
    const Floats dt = (frequency * ratio) / rate;
    const Ints valid = (dt > 0.0f) & (dt < 0.5f);
    Floats advanced = lanes::load (phase) + dt;
    advanced = select (advanced >= 1.0f, advanced - 1.0f, advanced);
    lanes::store (phase, select (valid, advanced, lanes::load (phase)));
    return dt;
}

// The wave of one sub-oscillator at its (modulated) position: Saw, Square and Tri finished, Sine as
// the argument of its sine, Noise left for the noise pass. Silent lanes give 0.
Floats waveAt (WaveShape shape, Floats phase, Floats phaseModulation, Floats dt, float* integrator) noexcept
{
    const Ints valid = (dt > 0.0f) & (dt < 0.5f);
    Floats t = phase + phaseModulation;
    t = t - lanes::floorOf (t);

    Floats out {};
    switch (shape)
    {
        case WaveShape::Sine: return t * 6.2831855f;
        case WaveShape::Saw: out = ((t + t) - 1.0f) - polyBlep (t, dt); break;
        case WaveShape::Square: out = bandLimitedSquare (t, dt); break;
        case WaveShape::Tri:
        {
            const Floats previous = lanes::load (integrator);
            const Floats next = bandLimitedSquare (t, dt) * (dt * 4.0f) + previous * 0.9998f;
            lanes::store (integrator, select (valid, next, previous));
            out = lanes::clamp (next, -1.0f, 1.0f);
            break;
        }
        case WaveShape::Noise: return Floats {};
    }
    return select (valid, out, Floats {});
}

// The library part of a sub-oscillator, lane by lane: the sine of the stored argument, or the noise
// generator, which steps only on samples the lane plays with its increment in range.
void finishWaves (WaveShape shape, bool heard, SubOscillatorRows& rows, std::uint64_t* noise, const int* limit,
                  VoiceBank::LaneMask active) noexcept
{
    if (shape == WaveShape::Sine && ! heard)
    {
        std::memset (rows.output, 0, sizeof (rows.output));
        return;
    }
    if (shape != WaveShape::Sine && shape != WaveShape::Noise)
        return;

    for (int lane = 0; lane < lanes::width; ++lane)
    {
        if (((active >> lane) & 1u) == 0)
            continue;
        for (int i = 0; i < limit[lane]; ++i)
        {
            const bool valid = incrementInRange (rows.dt[i][lane]);
            if (shape == WaveShape::Sine)
                rows.output[i][lane] = valid ? std::sin (rows.output[i][lane]) : 0.0f;
            else
                rows.output[i][lane] = valid ? nextNoiseSample (noise[lane]) : 0.0f;
        }
    }
}

template <typename Function>
void callWhereChanged (ChunkRows<float>& values, std::uint32_t* lastInput, float* lastResult, const int* limit,
                       VoiceBank::LaneMask active, Function function) noexcept
{
    for (int lane = 0; lane < lanes::width; ++lane)
    {
        if (((active >> lane) & 1u) == 0)
            continue;
        for (int i = 0; i < limit[lane]; ++i)
        {
            const std::uint32_t input = bitsOf (values[i][lane]);
            if (input != lastInput[lane])
            {
                lastInput[lane] = input;
                lastResult[lane] = function (values[i][lane]);
            }
            values[i][lane] = lastResult[lane];
        }
    }
}

// One chunk of eight lanes, every pass. `base` is the group's first lane.
inline __attribute__ ((always_inline))
void renderChunk (VoiceLanes& v, int base, const BlockConstants& k, float* left, float* right, int numSamples,
                  VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    const Ints activeMask = maskOf (active);
    const auto keepInactive = [&activeMask] (auto before, auto after) { return select (activeMask, after, before); };

    // Amplitude envelope first: it decides on which sample each lane ends.
    alignas (32) ChunkRows<float> amplitude;
    alignas (32) int limit[lanes::width];
    {
        const Ints stageBefore = lanes::load (&v.ampStage[base]);
        const Floats levelBefore = lanes::load (&v.ampLevel[base]);
        Ints stage = stageBefore;
        Floats level = levelBefore;
        Ints length = select (activeMask, splat (numSamples), splat (0));
        Ints done = ~activeMask;
        for (int i = 0; i < numSamples; ++i)
        {
            stepEnvelope (stage, level, k.ampSteps);
            lanes::store (amplitude[i], level);
            // A lane plays the sample on which its envelope ends, then stops.
            const Ints endsHere = (stage == static_cast<std::int32_t> (EnvelopeStage::Idle)) & ~done;
            length = select (endsHere, splat (i + 1), length);
            done |= endsHere;
        }
        lanes::store (&v.ampStage[base], keepInactive (stageBefore, stage));
        lanes::store (&v.ampLevel[base], keepInactive (levelBefore, level));
        for (int lane = 0; lane < lanes::width; ++lane)
        {
            limit[lane] = length[lane];
            if ((done & activeMask)[lane] != 0)
                ended |= VoiceBank::LaneMask { 1 } << lane;
        }
    }
    const Ints limitMask = lanes::load (limit);

    // Glide and all four phases; OSC2's waves (it is never modulated).
    alignas (32) SubOscillatorRows sub[4];
    {
        Floats frequency = lanes::load (&v.currentFrequency[base]);
        const Floats target = lanes::load (&v.targetFrequency[base]);
        alignas (32) float phase[4][lanes::width];
        alignas (32) float integrator[2][lanes::width];
        for (int o = 0; o < 4; ++o)
            lanes::store (phase[o], lanes::load (&v.phase[o][base]));
        for (int o = 0; o < 2; ++o)
            lanes::store (integrator[o], lanes::load (&v.integrator[osc2A + o][base]));

        for (int i = 0; i < numSamples; ++i)
        {
            const Ints playing = splat (i) < limitMask;
            frequency = select (playing, (target - frequency) * k.glideFactor + frequency, frequency);
            for (int o = 0; o < 4; ++o)
            {
                const Floats dt = advancePhase (phase[o], frequency, k.ratio[o], k.rate);
                lanes::store (sub[o].dt[i], dt);
                lanes::store (sub[o].phase[i], lanes::load (phase[o]));
            }
            for (int o = osc2A; o <= osc2B; ++o)
                lanes::store (sub[o].output[i], waveAt (k.shape[o], lanes::load (sub[o].phase[i]), Floats {},
                                                        lanes::load (sub[o].dt[i]), integrator[o - osc2A]));
        }

        lanes::store (&v.currentFrequency[base], frequency);
        for (int o = 0; o < 4; ++o)
            lanes::store (&v.phase[o][base], keepInactive (lanes::load (&v.phase[o][base]), lanes::load (phase[o])));
        for (int o = 0; o < 2; ++o)
            lanes::store (&v.integrator[osc2A + o][base],
                          keepInactive (lanes::load (&v.integrator[osc2A + o][base]), lanes::load (integrator[o])));
    }
    for (int o = osc2A; o <= osc2B; ++o)
        finishWaves (k.shape[o], k.heard[o], sub[o], &v.noiseState[o][base], limit, active);

    // OSC2's mix phase-modulates OSC1.
    alignas (32) ChunkRows<float> osc2;
    {
        alignas (32) float integrator[2][lanes::width];
        for (int o = 0; o < 2; ++o)
            lanes::store (integrator[o], lanes::load (&v.integrator[osc1A + o][base]));
        for (int i = 0; i < numSamples; ++i)
        {
            const Floats mix2 = lanes::load (sub[osc2B].output[i]) * k.morph2 + k.keep2 * lanes::load (sub[osc2A].output[i]);
            lanes::store (osc2[i], mix2);
            const Floats phaseModulation = mix2 * k.fm;
            for (int o = osc1A; o <= osc1B; ++o)
                lanes::store (sub[o].output[i], waveAt (k.shape[o], lanes::load (sub[o].phase[i]), phaseModulation,
                                                        lanes::load (sub[o].dt[i]), integrator[o - osc1A]));
        }
        for (int o = 0; o < 2; ++o)
            lanes::store (&v.integrator[osc1A + o][base],
                          keepInactive (lanes::load (&v.integrator[osc1A + o][base]), lanes::load (integrator[o])));
    }
    for (int o = osc1A; o <= osc1B; ++o)
        finishWaves (k.shape[o], k.heard[o], sub[o], &v.noiseState[o][base], limit, active);

    // Mix, drive, and the filter envelope's cutoff exponent.
    alignas (32) ChunkRows<float> driven;
    alignas (32) ChunkRows<float> cutoff;
    {
        const Ints stageBefore = lanes::load (&v.filterStage[base]);
        const Floats levelBefore = lanes::load (&v.filterLevel[base]);
        Ints stage = stageBefore;
        Floats level = levelBefore;
        for (int i = 0; i < numSamples; ++i)
        {
            const Floats osc1 = lanes::load (sub[osc1B].output[i]) * k.morph1 + k.keep1 * lanes::load (sub[osc1A].output[i]);
            const Floats mixed = k.osc1Share * osc1 + k.osc2Share * lanes::load (osc2[i]);
            lanes::store (driven[i], fastTanh (mixed * k.drivePreGain) / k.driveMakeUp);

            stepEnvelope (stage, level, k.filterSteps);
            // The envelope moves the cutoff by up to four octaves either way.
            lanes::store (cutoff[i], (k.filterDepth * level) * 4.0f);
        }
        lanes::store (&v.filterStage[base], keepInactive (stageBefore, stage));
        lanes::store (&v.filterLevel[base], keepInactive (levelBefore, level));
    }
    callWhereChanged (cutoff, &v.powerInput[base], &v.powerResult[base], limit, active,
                      [] (float exponent) { return std::pow (2.0f, exponent); });

    // The filter's coefficient input from the cutoff: the ladder's exponential, the SVF's tangent.
    const bool ladder = k.filterType != static_cast<int> (FilterType::BP) && k.filterType != static_cast<int> (FilterType::HP);
    alignas (32) ChunkRows<float> coefficient;
    alignas (32) ChunkRows<float> resonanceComp;
    for (int i = 0; i < numSamples; ++i)
    {
        Floats hz = lanes::load (cutoff[i]) * k.filterCutoff;
        hz = select (hz < 20.0f, splat (20.0f), lanes::min (splat (20000.0f), hz));
        if (ladder)
        {
            const Floats f = ladderCutoff (hz, k.ladderCutoffLimit) / k.rate;
            lanes::store (resonanceComp[i], ladderResonanceComp (f));
            lanes::store (coefficient[i], ladderPoleExponent (f));
        }
        else
        {
            lanes::store (coefficient[i], svfTanArgument (svfCutoff (hz, k.svfCutoffLimit), k.rate));
        }
    }
    if (ladder)
        callWhereChanged (coefficient, &v.expInput[base], &v.expResult[base], limit, active,
                          [] (float x) { return std::exp (x); });
    else
        callWhereChanged (coefficient, &v.tanInput[base], &v.tanResult[base], limit, active,
                          [] (float x) { return std::tan (x); });

    // The filters, the amplitude and the pan.
    alignas (32) ChunkRows<float> outLeft;
    alignas (32) ChunkRows<float> outRight;
    {
        const Floats velocityGain = k.velocityAmount * lanes::load (&v.noteVelocity[base]) + k.velocityBase;
        Floats s[4];
        for (int n = 0; n < 4; ++n)
            s[n] = lanes::load (&v.ladderStage[n][base]);
        Floats ic1 = lanes::load (&v.svfIc1[base]);
        Floats ic2 = lanes::load (&v.svfIc2[base]);

        for (int i = 0; i < numSamples; ++i)
        {
            const Floats x = lanes::load (driven[i]);
            Floats filtered;
            if (ladder)
            {
                const Floats g = ladderGain (lanes::load (coefficient[i]));
                const Floats feedback = k.ladderFeedbackScale * lanes::load (resonanceComp[i]);
                if (k.filterType == static_cast<int> (FilterType::LP12))
                {
                    filtered = ladderTwoPoleStep (s, g, feedback, x);
                }
                else
                {
                    filtered = ladderFourPoleStep (s, g, feedback, x);
                    if (k.filterType == static_cast<int> (FilterType::LP24Plus))
                        filtered = saturateLadderOutput (filtered);
                }
            }
            else
            {
                const Floats g = lanes::load (coefficient[i]);
                const auto out = svfStep (ic1, ic2, svfCoefficients (g, k.svfK), x);
                filtered = k.filterType == static_cast<int> (FilterType::BP) ? out.band : svfHighPass (x, k.svfK, out);
            }

            const Floats out = ((velocityGain * (filtered * lanes::load (amplitude[i]))) * k.volume) * 0.5f;
            lanes::store (outLeft[i], out * k.gainLeft);
            lanes::store (outRight[i], out * k.gainRight);
        }

        for (int n = 0; n < 4; ++n)
            lanes::store (&v.ladderStage[n][base], keepInactive (lanes::load (&v.ladderStage[n][base]), s[n]));
        lanes::store (&v.svfIc1[base], keepInactive (lanes::load (&v.svfIc1[base]), ic1));
        lanes::store (&v.svfIc2[base], keepInactive (lanes::load (&v.svfIc2[base]), ic2));
    }

    // Into the buffer lane after lane, as the voices added themselves one after another.
    for (int lane = 0; lane < lanes::width; ++lane)
    {
        if (left != nullptr)
            for (int i = 0; i < limit[lane]; ++i)
                left[i] += outLeft[i][lane];
        if (right != nullptr)
            for (int i = 0; i < limit[lane]; ++i)
                right[i] += outRight[i][lane];
    }
}
// The chunk compiled twice, for the x86-64 baseline (SSE2) and for AVX2, which holds a whole group in
// one register. Everything it calls is inlined into each version (flatten), so no vector crosses a
// call between code built for different instruction sets.
__attribute__ ((flatten))
void renderChunkBaseline (VoiceLanes& v, int base, const BlockConstants& k, float* left, float* right, int numSamples,
                          VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    renderChunk (v, base, k, left, right, numSamples, active, ended);
}

__attribute__ ((target ("avx2"), flatten))
void renderChunkAvx2 (VoiceLanes& v, int base, const BlockConstants& k, float* left, float* right, int numSamples,
                      VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    renderChunk (v, base, k, left, right, numSamples, active, ended);
}
} // namespace

VoiceBank::VoiceBank() noexcept
    : wideVectors (__builtin_cpu_supports ("avx2"))
{
    std::memset (&state, 0, sizeof (state));
    std::fill (std::begin (state.currentFrequency), std::end (state.currentFrequency), 440.0f);
    std::fill (std::begin (state.targetFrequency), std::end (state.targetFrequency), 440.0f);
    std::fill (std::begin (state.noteVelocity), std::end (state.noteVelocity), 1.0f);
    // Each cache starts with a consistent pair: 2^0 = 1, e^0 = 1, tan 0 = 0.
    std::fill (std::begin (state.powerResult), std::end (state.powerResult), 1.0f);
    std::fill (std::begin (state.expResult), std::end (state.expResult), 1.0f);
}

void VoiceBank::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void VoiceBank::startNote (int lane, int midiNoteNumber, float velocity) noexcept
{
    state.noteVelocity[lane] = velocity;

    const auto frequency = static_cast<float> (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));

    // With glide on, the note slides from wherever this voice last was (440 Hz before its first note).
    if (! (settings.glide > 0.001f && state.currentFrequency[lane] > 10.0f))
        state.currentFrequency[lane] = frequency;
    state.targetFrequency[lane] = frequency;

    for (int o = 0; o < 4; ++o)
    {
        state.phase[o][lane] = 0.0f;
        state.integrator[o][lane] = 0.0f;
    }
    for (auto& stage : state.ladderStage)
        stage[lane] = 0.0f;
    state.svfIc1[lane] = 0.0f;
    state.svfIc2[lane] = 0.0f;

    // A negative depth closes the filter from the top, so its envelope starts at full level in Decay.
    const bool fromTop = settings.f_depth < -0.001f;
    state.filterStage[lane] = static_cast<std::int32_t> (fromTop ? EnvelopeStage::Decay : EnvelopeStage::Attack);
    state.filterLevel[lane] = fromTop ? 1.0f : 0.0f;
    state.ampStage[lane] = static_cast<std::int32_t> (EnvelopeStage::Attack);
    state.ampLevel[lane] = 0.0f;

    soundingLanes |= laneBit (lane);
}

void VoiceBank::restartCarryOver() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (isSounding (lane))
            continue;
        for (auto& noise : state.noiseState)
            noise[lane] = 0;
        state.currentFrequency[lane] = 440.0f;
        state.targetFrequency[lane] = 440.0f;
    }
}

void VoiceBank::stopNote (int lane, bool allowTailOff) noexcept
{
    if (allowTailOff)
    {
        for (auto* stage : { &state.filterStage[lane], &state.ampStage[lane] })
            if (*stage != static_cast<std::int32_t> (EnvelopeStage::Idle))
                *stage = static_cast<std::int32_t> (EnvelopeStage::Release);
        return;
    }

    state.ampStage[lane] = static_cast<std::int32_t> (EnvelopeStage::Idle);
    state.ampLevel[lane] = 0.0f;
    soundingLanes &= ~laneBit (lane);
}

VoiceBank::LaneMask VoiceBank::render (float* left, float* right, int numSamples, LaneMask requested) noexcept
{
    const LaneMask playing = requested & soundingLanes;
    if (playing == 0 || numSamples <= 0)
        return 0;

    const BlockConstants constants = blockConstantsFor (settings, sampleRate);
    LaneMask ended = 0;
    // Group by group: every sample still receives lanes 0-7 before lanes 8-15.
    for (int group = 0; group < numGroups; ++group)
    {
        const int base = group * lanes::width;
        LaneMask groupLanes = (playing >> base) & ((LaneMask { 1 } << lanes::width) - 1);
        for (int start = 0; start < numSamples && groupLanes != 0; start += chunkLength)
        {
            LaneMask groupEnded = 0;
            (wideVectors ? renderChunkAvx2 : renderChunkBaseline) (state, base, constants, left != nullptr ? left + start : nullptr,
                                                                  right != nullptr ? right + start : nullptr,
                                                                  std::min (chunkLength, numSamples - start), groupLanes, groupEnded);
            groupLanes &= ~groupEnded;
            ended |= groupEnded << base;
        }
    }
    soundingLanes &= ~ended;
    return ended;
}
} // namespace tovrakolt
