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

// One lane-row per sample of a chunk.
template <typename T>
using ChunkRows = T[chunkLength][lanes::width];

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
    float filterCutoff;
    int filterType;
    float ladderFeedbackScale, ladderCutoffLimit;
    float svfK, svfCutoffLimit;
    float velocityAmount, velocityBase, volume;
    Floats gainLeft, gainRight; // even lanes lean right, odd ones left
    std::uint32_t lfoIncrement; // per sample, of a 2^32 cycle
    LfoShape lfoShape;
    float lfoCutoff, lfoMorph;
    bool morphMoves;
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
    // it reaches the output buffer, which voices add to starting from +0. While the LFO moves the
    // morph, every sine is heard at times; the sines then come from the series rather than the
    // library, so that a moving morph does not add a library call per sine and sample.
    const bool osc1Used = k.osc1Share != 0.0f;
    const bool osc2Used = k.osc2Share != 0.0f || k.fm != 0.0f;
    k.morphMoves = s.lfo_morph != 0.0f;
    k.heard[osc1A] = osc1Used && (k.keep1 != 0.0f || k.morphMoves);
    k.heard[osc1B] = osc1Used && (k.morph1 != 0.0f || k.morphMoves);
    k.heard[osc2A] = osc2Used && (k.keep2 != 0.0f || k.morphMoves);
    k.heard[osc2B] = osc2Used && (k.morph2 != 0.0f || k.morphMoves);
    k.drivePreGain = drivePreGain (s.drive);
    k.driveMakeUp = driveMakeUp (s.drive);
    k.filterSteps = EnvelopeSteps::of (s.f_att, s.f_dec, s.f_sus, s.f_rel, s.f_fade, rate);
    k.ampSteps = EnvelopeSteps::of (s.a_att, s.a_dec, s.a_sus, s.a_rel, s.a_fade, rate);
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

    k.lfoIncrement = static_cast<std::uint32_t> ((s.lfo_rate / rate) * 4294967296.0f);
    k.lfoShape = s.lfo_shape;
    k.lfoCutoff = s.lfo_cutoff;
    k.lfoMorph = s.lfo_morph;
    return k;
}

// What the wheels, pressure and velocity do to each lane during one render call.
struct LaneModulation
{
    alignas (32) float bend[VoiceLanes::count];        // octaves
    alignas (32) float vibrato[VoiceLanes::count];     // octaves either way at the LFO's peaks
    alignas (32) float cutoffShift[VoiceLanes::count]; // octaves the pressure raises the cutoff
    alignas (32) float filterDepth[VoiceLanes::count]; // the filter envelope's depth, scaled by velocity
    VoiceBank::LaneMask pitchMoves = 0, cutoffMoves = 0, lfoHeard = 0, centred = 0;
};

// Every lane's values are worked out, since a group computes all eight side by side; only the lanes
// that play count for whether anything moves.
void findModulation (LaneModulation& m, const SynthSettings& s, const VoiceLanes& v, const ChannelControllers* controllers,
                     VoiceBank::LaneMask playing) noexcept
{
    for (int lane = 0; lane < VoiceLanes::count; ++lane)
    {
        const ChannelControllers& c = controllers[v.channel[lane]];
        m.bend[lane] = ((s.bend_range * static_cast<float> (c.pitchWheel - 8192)) / 8192.0f) / 12.0f;
        m.vibrato[lane] = (s.lfo_pitch + (static_cast<float> (c.modWheel) / 127.0f) * s.wheel_vib) / 12.0f;
        // Channel pressure and the note's own aftertouch: whichever presses harder.
        const float pressure = std::max (static_cast<float> (c.pressure), v.notePressure[lane]);
        m.cutoffShift[lane] = (pressure / 127.0f) * s.press_cut;
        m.filterDepth[lane] = s.f_depth * (s.f_vel * v.noteVelocity[lane] + (1.0f - s.f_vel));

        const VoiceBank::LaneMask bit = (VoiceBank::LaneMask { 1 } << lane) & playing;
        if (m.bend[lane] != 0.0f || m.vibrato[lane] != 0.0f)
            m.pitchMoves |= bit;
        if (m.cutoffShift[lane] != 0.0f || s.lfo_cutoff != 0.0f)
            m.cutoffMoves |= bit;
        if (m.vibrato[lane] != 0.0f || s.lfo_cutoff != 0.0f || s.lfo_morph != 0.0f)
            m.lfoHeard |= bit;
    }
}

// The LFO's random wave: a linear congruential generator, its top 24 bits as a value in -1..1.
template <typename Counter>
Counter nextLfoRandom (Counter state) noexcept
{
    return state * 1664525u + 1013904223u;
}

float lfoRandomValue (std::uint32_t state) noexcept
{
    return static_cast<float> (static_cast<std::int32_t> (state >> 8)) * (1.0f / 8388608.0f) - 1.0f;
}

inline __attribute__ ((always_inline))
Floats lfoRandomValue (lanes::Uints state) noexcept
{
    return __builtin_convertvector ((Ints) (state >> 8), Floats) * (1.0f / 8388608.0f) - 1.0f;
}

// The LFO's wave at a phase (2^32 to the cycle); `held` is the random wave's value.
inline __attribute__ ((always_inline))
Floats lfoWave (LfoShape shape, lanes::Uints phase, Floats held) noexcept
{
    const Floats p = __builtin_convertvector ((Ints) (phase >> 8), Floats) * (1.0f / 16777216.0f);
    switch (shape)
    {
        case LfoShape::sine: return lanes::sineOfCycle (p);
        case LfoShape::triangle:
        {
            const Floats rising = p * 4.0f;
            return select (p < 0.25f, rising, select (p < 0.75f, 2.0f - rising, rising - 4.0f));
        }
        case LfoShape::saw:
        {
            const Floats twice = p + p;
            return select (p < 0.5f, twice, twice - 2.0f);
        }
        case LfoShape::square: return select (p < 0.5f, splat (1.0f), splat (-1.0f));
        case LfoShape::random: return held;
    }
    return Floats {};
}

// The LFO of lanes nothing listens to, moved on to where runLfo would leave it. A chunk is far
// shorter than the fastest cycle, so a phase wraps at most once in it; a wrap draws the random
// wave's next value.
void skipLfo (VoiceLanes& v, int base, const BlockConstants& k, const int* limit, VoiceBank::LaneMask active) noexcept
{
    for (int lane = 0; lane < lanes::width; ++lane)
    {
        if (((active >> lane) & 1u) == 0)
            continue;
        const std::uint32_t before = v.lfoPhase[base + lane];
        const std::uint32_t after = before + k.lfoIncrement * static_cast<std::uint32_t> (limit[lane]);
        if (after < before)
        {
            v.lfoRandom[base + lane] = nextLfoRandom (v.lfoRandom[base + lane]);
            v.lfoHeld[base + lane] = lfoRandomValue (v.lfoRandom[base + lane]);
        }
        v.lfoPhase[base + lane] = after;
    }
}

// Every lane's LFO, sample by sample through a chunk, into `values`. Only the random wave needs its
// new value on the very sample its phase wraps; the other waves draw it at the chunk's end.
inline __attribute__ ((always_inline))
void runLfo (VoiceLanes& v, int base, const BlockConstants& k, const int* limit, VoiceBank::LaneMask active,
             int numSamples, ChunkRows<float>& values) noexcept
{
    const Ints limitMask = lanes::load (limit);
    lanes::Uints phase = lanes::load (&v.lfoPhase[base]);
    if (k.lfoShape != LfoShape::random)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            phase = select (splat (i) < limitMask, phase + k.lfoIncrement, phase);
            lanes::store (values[i], lfoWave (k.lfoShape, phase, Floats {}));
        }
        skipLfo (v, base, k, limit, active);
        return;
    }

    lanes::Uints random = lanes::load (&v.lfoRandom[base]);
    Floats held = lanes::load (&v.lfoHeld[base]);
    for (int i = 0; i < numSamples; ++i)
    {
        const Ints playing = splat (i) < limitMask;
        const lanes::Uints next = phase + k.lfoIncrement;
        const Ints wrapped = playing & (Ints) (next < phase);
        phase = select (playing, next, phase);
        random = select (wrapped, nextLfoRandom (random), random);
        held = select (wrapped, lfoRandomValue (random), held);
        lanes::store (values[i], held);
    }
    lanes::store (&v.lfoPhase[base], phase);
    lanes::store (&v.lfoRandom[base], random);
    lanes::store (&v.lfoHeld[base], held);
}

inline __attribute__ ((always_inline))
Ints maskOfGroup (VoiceBank::LaneMask bits) noexcept
{
    Ints mask {};
    for (int lane = 0; lane < lanes::width; ++lane)
        mask[lane] = ((bits >> lane) & 1u) != 0 ? -1 : 0;
    return mask;
}

struct SubOscillatorRows
{
    ChunkRows<float> dt;     // unmodulated increment
    ChunkRows<float> phase;  // stored phase after the step
    ChunkRows<float> output; // the wave, or the sine's argument until the sine pass replaces it
};

// MIDI's channels 1..16 as indices; anything else counts as the first.
int channelIndex (int midiChannel) noexcept
{
    return midiChannel >= 1 && midiChannel <= VoiceBank::numChannels ? midiChannel - 1 : 0;
}

bool incrementInRange (float dt) noexcept { return dt > 0.0f && dt < 0.5f; }

// Advances the phase of one sub-oscillator of eight lanes by one sample; lanes above Nyquist (or at
// no pitch) stay where they are. Returns the increment.
inline __attribute__ ((always_inline))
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
// the argument of its sine (or finished by the series), Noise left for the noise pass. Silent lanes
// give 0.
inline __attribute__ ((always_inline))
Floats waveAt (WaveShape shape, Floats phase, Floats phaseModulation, Floats dt, float* integrator, bool seriesSine) noexcept
{
    const Ints valid = (dt > 0.0f) & (dt < 0.5f);
    Floats t = phase + phaseModulation;
    t = t - lanes::floorOf (t);

    Floats out {};
    switch (shape)
    {
        case WaveShape::Sine:
            if (! seriesSine)
                return t * 6.2831855f;
            out = lanes::sineOfCycle (t);
            break;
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

// An oscillator's morph as the LFO moves it.
inline __attribute__ ((always_inline))
Floats movingMorph (float centre, float depth, Floats lfo) noexcept
{
    return lanes::clamp (centre + depth * lfo, 0.0f, 1.0f);
}

// A pair's output: B weighted by the morph, A by 1 - morph.
inline __attribute__ ((always_inline))
Floats morphed (const float* a, const float* b, Floats morph) noexcept
{
    return lanes::load (b) * morph + (1.0f - morph) * lanes::load (a);
}

// The library part of a sub-oscillator, lane by lane: the sine of the stored argument, or the noise
// generator, which steps only on samples the lane plays with its increment in range.
void finishWaves (WaveShape shape, bool heard, SubOscillatorRows& rows, std::uint64_t* noise, const int* limit,
                  VoiceBank::LaneMask active, bool seriesSine) noexcept
{
    if (shape == WaveShape::Sine && (seriesSine || ! heard))
    {
        if (! heard)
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

// One chunk of eight lanes, every pass. `base` is the group's first lane. A group that nothing
// modulates takes the version without the modulation's tests in its loops.
template <bool modulated>
inline __attribute__ ((always_inline))
void renderChunk (VoiceLanes& v, int base, const BlockConstants& k, const LaneModulation& m, float* left, float* right,
                  int numSamples, VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    const Ints activeMask = maskOfGroup (active);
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

    // The LFO, and what it and the controllers do to pitch, cutoff and morph. Each part is worked out
    // only where something moves it: otherwise the voice computes exactly what it did without them.
    const auto inGroup = [base, active] (VoiceBank::LaneMask lanesMask) { return ((lanesMask >> base) & active) != 0; };
    const bool lfoHeard = modulated && inGroup (m.lfoHeard);
    const bool pitchMoves = modulated && inGroup (m.pitchMoves);
    const bool cutoffMoves = modulated && inGroup (m.cutoffMoves);
    const bool morphMoves = modulated && k.morphMoves;
    alignas (32) ChunkRows<float> lfo;
    if (lfoHeard)
        runLfo (v, base, k, limit, active, numSamples, lfo);
    else
        skipLfo (v, base, k, limit, active);

    // The wheel and the vibrato bend the glided pitch by this factor.
    const Floats bend = lanes::load (&m.bend[base]);
    const Floats vibrato = lanes::load (&m.vibrato[base]);
    alignas (32) ChunkRows<float> pitchFactor;
    if (pitchMoves)
    {
        const Floats steadyBend = lanes::exp2Of (bend);
        for (int i = 0; i < numSamples; ++i)
            lanes::store (pitchFactor[i], lfoHeard ? lanes::exp2Of (bend + vibrato * lanes::load (lfo[i])) : steadyBend);
    }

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
            // The wheel and the vibrato bend the glided pitch.
            const Floats played = pitchMoves ? frequency * lanes::load (pitchFactor[i]) : frequency;
            for (int o = 0; o < 4; ++o)
            {
                const Floats dt = advancePhase (phase[o], played, k.ratio[o], k.rate);
                lanes::store (sub[o].dt[i], dt);
                lanes::store (sub[o].phase[i], lanes::load (phase[o]));
            }
            for (int o = osc2A; o <= osc2B; ++o)
                lanes::store (sub[o].output[i], waveAt (k.shape[o], lanes::load (sub[o].phase[i]), Floats {},
                                                        lanes::load (sub[o].dt[i]), integrator[o - osc2A], morphMoves));
        }

        lanes::store (&v.currentFrequency[base], frequency);
        for (int o = 0; o < 4; ++o)
            lanes::store (&v.phase[o][base], keepInactive (lanes::load (&v.phase[o][base]), lanes::load (phase[o])));
        for (int o = 0; o < 2; ++o)
            lanes::store (&v.integrator[osc2A + o][base],
                          keepInactive (lanes::load (&v.integrator[osc2A + o][base]), lanes::load (integrator[o])));
    }
    for (int o = osc2A; o <= osc2B; ++o)
        finishWaves (k.shape[o], k.heard[o], sub[o], &v.noiseState[o][base], limit, active, morphMoves);

    // OSC2's mix phase-modulates OSC1.
    alignas (32) ChunkRows<float> osc2;
    {
        alignas (32) float integrator[2][lanes::width];
        for (int o = 0; o < 2; ++o)
            lanes::store (integrator[o], lanes::load (&v.integrator[osc1A + o][base]));
        for (int i = 0; i < numSamples; ++i)
        {
            const Floats mix2 = morphMoves ? morphed (sub[osc2A].output[i], sub[osc2B].output[i], movingMorph (k.morph2, k.lfoMorph, lanes::load (lfo[i])))
                                             : lanes::load (sub[osc2B].output[i]) * k.morph2 + k.keep2 * lanes::load (sub[osc2A].output[i]);
            lanes::store (osc2[i], mix2);
            const Floats phaseModulation = mix2 * k.fm;
            for (int o = osc1A; o <= osc1B; ++o)
                lanes::store (sub[o].output[i], waveAt (k.shape[o], lanes::load (sub[o].phase[i]), phaseModulation,
                                                        lanes::load (sub[o].dt[i]), integrator[o - osc1A], morphMoves));
        }
        for (int o = 0; o < 2; ++o)
            lanes::store (&v.integrator[osc1A + o][base],
                          keepInactive (lanes::load (&v.integrator[osc1A + o][base]), lanes::load (integrator[o])));
    }
    for (int o = osc1A; o <= osc1B; ++o)
        finishWaves (k.shape[o], k.heard[o], sub[o], &v.noiseState[o][base], limit, active, morphMoves);

    // Mix, drive, and the filter envelope's cutoff exponent.
    alignas (32) ChunkRows<float> driven;
    alignas (32) ChunkRows<float> cutoff;
    {
        const Ints stageBefore = lanes::load (&v.filterStage[base]);
        const Floats levelBefore = lanes::load (&v.filterLevel[base]);
        Ints stage = stageBefore;
        Floats level = levelBefore;
        const Floats depth = lanes::load (&m.filterDepth[base]);
        for (int i = 0; i < numSamples; ++i)
        {
            const Floats osc1 = morphMoves ? morphed (sub[osc1A].output[i], sub[osc1B].output[i], movingMorph (k.morph1, k.lfoMorph, lanes::load (lfo[i])))
                                             : lanes::load (sub[osc1B].output[i]) * k.morph1 + k.keep1 * lanes::load (sub[osc1A].output[i]);
            const Floats mixed = k.osc1Share * osc1 + k.osc2Share * lanes::load (osc2[i]);
            lanes::store (driven[i], fastTanh (mixed * k.drivePreGain) / k.driveMakeUp);

            stepEnvelope (stage, level, k.filterSteps);
            // The envelope moves the cutoff by up to four octaves either way.
            lanes::store (cutoff[i], (depth * level) * 4.0f);
        }
        lanes::store (&v.filterStage[base], keepInactive (stageBefore, stage));
        lanes::store (&v.filterLevel[base], keepInactive (levelBefore, level));
    }
    callWhereChanged (cutoff, &v.powerInput[base], &v.powerResult[base], limit, active,
                      [] (float exponent) { return std::pow (2.0f, exponent); });

    // The filter's coefficient input from the cutoff: the ladder's exponential, the SVF's tangent.
    // Pressure and the LFO raise or lower the cutoff by a factor.
    const Floats cutoffShift = lanes::load (&m.cutoffShift[base]);
    const Floats steadyCutoffFactor = cutoffMoves && ! lfoHeard ? lanes::exp2Of (cutoffShift) : Floats {};
    const bool ladder = k.filterType != static_cast<int> (FilterType::BP) && k.filterType != static_cast<int> (FilterType::HP);
    alignas (32) ChunkRows<float> coefficient;
    alignas (32) ChunkRows<float> resonanceComp;
    for (int i = 0; i < numSamples; ++i)
    {
        Floats hz = lanes::load (cutoff[i]) * k.filterCutoff;
        if (cutoffMoves)
            hz = hz * (lfoHeard ? lanes::exp2Of (cutoffShift + k.lfoCutoff * lanes::load (lfo[i])) : steadyCutoffFactor);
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
    // A lane whose cutoff the LFO or the pressure moves would need the library every sample; its
    // coefficient comes from the series instead. The other lanes call the library where the cutoff changed.
    const VoiceBank::LaneMask seriesLanes = cutoffMoves ? ((m.cutoffMoves >> base) & active) : 0;
    if (ladder)
        callWhereChanged (coefficient, &v.expInput[base], &v.expResult[base], limit, active & ~seriesLanes,
                          [] (float x) { return std::exp (x); });
    else
        callWhereChanged (coefficient, &v.tanInput[base], &v.tanResult[base], limit, active & ~seriesLanes,
                          [] (float x) { return std::tan (x); });
    if (seriesLanes != 0)
    {
        const Ints series = maskOfGroup (seriesLanes);
        for (int i = 0; i < numSamples; ++i)
        {
            const Floats x = lanes::load (coefficient[i]);
            lanes::store (coefficient[i], select (series, ladder ? lanes::expOf (x) : lanes::tanOf (x), x));
        }
    }

    // The filters, the amplitude and the pan.
    alignas (32) ChunkRows<float> outLeft;
    alignas (32) ChunkRows<float> outRight;
    {
        const Floats velocityGain = k.velocityAmount * lanes::load (&v.noteVelocity[base]) + k.velocityBase;
        // A monophonic line's voice sits in the centre whatever the spread.
        const Ints centred = maskOfGroup ((m.centred >> base) & active);
        const Floats gainLeft = select (centred, splat (1.0f), k.gainLeft);
        const Floats gainRight = select (centred, splat (1.0f), k.gainRight);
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
            lanes::store (outLeft[i], out * gainLeft);
            lanes::store (outRight[i], out * gainRight);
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
// one register, each with and without modulation. Everything it calls is inlined into each version
// (flatten, and always_inline for the helpers that take or return vectors, which flatten alone has
// been seen to leave out), so no vector crosses a call between code built for different instruction sets.
__attribute__ ((flatten))
void renderChunkBaseline (VoiceLanes& v, int base, const BlockConstants& k, const LaneModulation& m, float* left, float* right,
                          int numSamples, VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    renderChunk<false> (v, base, k, m, left, right, numSamples, active, ended);
}

__attribute__ ((flatten))
void renderModulatedChunkBaseline (VoiceLanes& v, int base, const BlockConstants& k, const LaneModulation& m, float* left,
                                   float* right, int numSamples, VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    renderChunk<true> (v, base, k, m, left, right, numSamples, active, ended);
}

__attribute__ ((target ("avx2"), flatten))
void renderChunkAvx2 (VoiceLanes& v, int base, const BlockConstants& k, const LaneModulation& m, float* left, float* right,
                      int numSamples, VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    renderChunk<false> (v, base, k, m, left, right, numSamples, active, ended);
}

__attribute__ ((target ("avx2"), flatten))
void renderModulatedChunkAvx2 (VoiceLanes& v, int base, const BlockConstants& k, const LaneModulation& m, float* left,
                               float* right, int numSamples, VoiceBank::LaneMask active, VoiceBank::LaneMask& ended) noexcept
{
    renderChunk<true> (v, base, k, m, left, right, numSamples, active, ended);
}

using ChunkRenderer = void (*) (VoiceLanes&, int, const BlockConstants&, const LaneModulation&, float*, float*, int,
                                VoiceBank::LaneMask, VoiceBank::LaneMask&) noexcept;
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

void VoiceBank::moveToNote (int lane, int midiNoteNumber, int midiChannel) noexcept
{
    const auto frequency = keyFrequencies.hz[(std::size_t) midiNoteNumber];

    // With glide on, the note slides from wherever this voice last was (440 Hz before its first note).
    if (! (settings.glide > 0.001f && state.currentFrequency[lane] > 10.0f))
        state.currentFrequency[lane] = frequency;
    state.targetFrequency[lane] = frequency;
    state.channel[lane] = channelIndex (midiChannel);
    state.notePressure[lane] = 0.0f;
}

void VoiceBank::restartLfo (int lane, int midiNoteNumber) noexcept
{
    // The random wave starts from the note: a note wobbles the same way wherever it is played.
    state.lfoPhase[lane] = 0;
    state.lfoRandom[lane] = nextLfoRandom (static_cast<std::uint32_t> (midiNoteNumber + 1) * 2654435761u);
    state.lfoHeld[lane] = lfoRandomValue (state.lfoRandom[lane]);
}

void VoiceBank::startNote (int lane, int midiNoteNumber, float velocity, int midiChannel, bool centred) noexcept
{
    state.noteVelocity[lane] = velocity;
    moveToNote (lane, midiNoteNumber, midiChannel);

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
    restartLfo (lane, midiNoteNumber);

    centredLanes = centred ? (centredLanes | laneBit (lane)) : (centredLanes & ~laneBit (lane));
    soundingLanes |= laneBit (lane);
}

void VoiceBank::retriggerNote (int lane, int midiNoteNumber, float velocity, int midiChannel) noexcept
{
    state.noteVelocity[lane] = velocity;
    moveToNote (lane, midiNoteNumber, midiChannel);

    // Attacks again from the level it is at; a negative depth closes the filter from the top again.
    const bool fromTop = settings.f_depth < -0.001f;
    state.filterStage[lane] = static_cast<std::int32_t> (fromTop ? EnvelopeStage::Decay : EnvelopeStage::Attack);
    if (fromTop)
        state.filterLevel[lane] = 1.0f;
    state.ampStage[lane] = static_cast<std::int32_t> (EnvelopeStage::Attack);
    restartLfo (lane, midiNoteNumber);

    soundingLanes |= laneBit (lane);
}

void VoiceBank::changeNote (int lane, int midiNoteNumber, int midiChannel) noexcept
{
    moveToNote (lane, midiNoteNumber, midiChannel);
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

void VoiceBank::setPitchWheel (int midiChannel, int position) noexcept
{
    controllers[channelIndex (midiChannel)].pitchWheel = std::clamp (position, 0, 16383);
}

void VoiceBank::setModWheel (int midiChannel, int value) noexcept
{
    controllers[channelIndex (midiChannel)].modWheel = std::clamp (value, 0, 127);
}

void VoiceBank::setChannelPressure (int midiChannel, int value) noexcept
{
    controllers[channelIndex (midiChannel)].pressure = std::clamp (value, 0, 127);
}

void VoiceBank::resetControllers (int midiChannel) noexcept
{
    controllers[channelIndex (midiChannel)] = ChannelControllers {};
}

void VoiceBank::setNotePressure (int lane, int value) noexcept
{
    state.notePressure[lane] = static_cast<float> (std::clamp (value, 0, 127));
}

VoiceBank::LaneMask VoiceBank::render (float* left, float* right, int numSamples, LaneMask requested) noexcept
{
    const LaneMask playing = requested & soundingLanes;
    if (playing == 0 || numSamples <= 0)
        return 0;

    const BlockConstants constants = blockConstantsFor (settings, sampleRate);
    LaneModulation modulation;
    modulation.centred = centredLanes;
    findModulation (modulation, settings, state, controllers, playing);
    LaneMask ended = 0;
    // Group by group: every sample still receives lanes 0-7 before lanes 8-15.
    for (int group = 0; group < numGroups; ++group)
    {
        const int base = group * lanes::width;
        LaneMask groupLanes = (playing >> base) & ((LaneMask { 1 } << lanes::width) - 1);
        const LaneMask moving = modulation.lfoHeard | modulation.pitchMoves | modulation.cutoffMoves;
        const bool modulated = constants.morphMoves || ((moving >> base) & groupLanes) != 0;
        const ChunkRenderer renderChunk = wideVectors ? (modulated ? renderModulatedChunkAvx2 : renderChunkAvx2)
                                                      : (modulated ? renderModulatedChunkBaseline : renderChunkBaseline);
        for (int start = 0; start < numSamples && groupLanes != 0; start += chunkLength)
        {
            LaneMask groupEnded = 0;
            renderChunk (state, base, constants, modulation, left != nullptr ? left + start : nullptr,
                         right != nullptr ? right + start : nullptr, std::min (chunkLength, numSamples - start),
                         groupLanes, groupEnded);
            groupLanes &= ~groupEnded;
            ended |= groupEnded << base;
        }
    }
    soundingLanes &= ~ended;
    return ended;
}
} // namespace tovrakolt
