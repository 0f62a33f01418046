#pragma once

// A second, independently written single-precision model of the synthesizer's engine: voices,
// output stage and the voice allocation of JUCE's Synthesiser as far as the model tests use it
// (free voices taken in order, no stealing, no pedals), the monophonic modes, the pitch wheel, mod
// wheel and pressure of each channel, and the per-voice LFO. It includes nothing from the engine it
// checks, so that a shared misreading cannot hide in both. Everything follows the engine's
// documented order of operations with single-precision constants, including the series by which
// the LFO's sine and the modulation's powers of two are computed; only the note frequency is
// computed in double.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tovrakolt::reference
{
enum class Wave : std::int32_t { sine = 0, tri = 1, saw = 2, square = 3, noise = 4 };
enum class Stage : std::int32_t { idle = 0, attack = 1, decay = 2, sustain = 3, release = 4 };
enum class Lfo : std::int32_t { sine = 0, triangle = 1, saw = 2, square = 3, random = 4 };

// 2^x: the series of 2^f to its seventh power for x = n + f, n the nearest whole number (ties to
// even), then scaled by 2^n.
inline float powerOfTwo (float x) noexcept
{
    const float n = std::nearbyint (x);
    const float f = x - n;
    float p = 1.5252734e-5f;
    for (const float c : { 1.5403530e-4f, 1.3333558e-3f, 9.6181291e-3f, 5.5504109e-2f, 2.4022651e-1f, 6.9314718e-1f, 1.0f })
        p = p * f + c;
    return std::ldexp (p, static_cast<int> (n));
}

// e^x through powerOfTwo.
inline float seriesExp (float x) noexcept
{
    return powerOfTwo (x * 1.44269504f);
}

// tan x, 0 <= x < pi/2: sine over cosine by their series on 0..pi/4; above, the cotangent of pi/2 - x.
inline float seriesTan (float x) noexcept
{
    const bool upper = x > 0.78539819f;
    const float y = upper ? 1.5707964f - x : x;
    const float y2 = y * y;
    float s = 2.7557319e-6f;
    for (const float c : { -1.9841270e-4f, 8.3333333e-3f, -1.6666667e-1f, 1.0f })
        s = s * y2 + c;
    s = s * y;
    float c = -2.7557319e-7f;
    for (const float k : { 2.4801587e-5f, -1.3888889e-3f, 4.1666668e-2f, -0.5f, 1.0f })
        c = c * y2 + k;
    return upper ? c / s : s / c;
}

// sin (2 pi p), 0 <= p < 1: p moved to within a quarter cycle of 0 or 1/2, then the sine's series
// to the eleventh power.
inline float cycleSine (float p) noexcept
{
    float q = p;
    if (p > 0.75f)
        q = p - 1.0f;
    else if (p > 0.25f)
        q = 0.5f - p;
    const float y = q * 6.2831855f;
    const float y2 = y * y;
    float s = -2.5052108e-8f;
    for (const float c : { 2.7557319e-6f, -1.9841270e-4f, 8.3333333e-3f, -1.6666667e-1f, 1.0f })
        s = s * y2 + c;
    return y * s;
}

inline float saturate (float x) noexcept
{
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

inline float blepResidual (float t, float dt) noexcept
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

struct Oscillator
{
    Wave shape = Wave::sine;
    float phase = 0.0f;
    float integrator = 0.0f;
    std::uint64_t noise = 0;

    void restart() noexcept
    {
        phase = 0.0f;
        integrator = 0.0f;
    }

    // While the LFO moves the morph, a sine comes from the series.
    float next (float frequencyHz, float sampleRate, float phaseShift, bool seriesSine) noexcept
    {
        const float dt = frequencyHz / sampleRate;
        if (dt <= 0.0f || dt >= 0.5f)
            return 0.0f;

        phase = phase + dt;
        if (phase >= 1.0f)
            phase = phase - 1.0f;

        float t = phase + phaseShift;
        t = t - std::floor (t);

        switch (shape)
        {
            case Wave::sine:
                return seriesSine ? cycleSine (t) : std::sin (t * 6.2831855f);
            case Wave::saw:
                return ((t + t) - 1.0f) - blepResidual (t, dt);
            case Wave::square:
                return squareAt (t, dt);
            case Wave::tri:
            {
                const float s = squareAt (t, dt);
                integrator = s * (dt * 4.0f) + integrator * 0.9998f;
                return std::clamp (integrator, -1.0f, 1.0f);
            }
            case Wave::noise:
            {
                noise = (noise * 0x5DEECE66DULL + 0xBULL) & ((std::uint64_t { 1 } << 48) - 1);
                const float r = static_cast<float> (static_cast<std::uint32_t> (noise >> 16)) * 2.3283064e-10f;
                return std::min (r, 0.9999999f) * 2.0f - 1.0f;
            }
        }
        return 0.0f;
    }

    static float squareAt (float t, float dt) noexcept
    {
        const float level = t < 0.5f ? 1.0f : -1.0f;
        return (level + blepResidual (t, dt)) - blepResidual (std::fmod (t + 0.5f, 1.0f), dt);
    }
};

struct Envelope
{
    Stage stage = Stage::idle;
    float level = 0.0f;
    float sampleRate = 44100.0f;

    float stepFor (float seconds) const noexcept
    {
        return seconds > 0.0001f ? 1.0f / (seconds * sampleRate) : 1.0f;
    }

    void letGo() noexcept
    {
        if (stage != Stage::idle)
            stage = Stage::release;
    }

    void next (float attack, float decay, float sustain, float release, float fade) noexcept
    {
        switch (stage)
        {
            case Stage::idle:
                level = 0.0f;
                break;
            case Stage::attack:
                level = level + stepFor (attack);
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = Stage::decay;
                }
                break;
            case Stage::decay:
                level = level - stepFor (decay);
                if (level <= sustain)
                {
                    level = sustain;
                    stage = Stage::sustain;
                }
                break;
            case Stage::sustain:
                if (fade < 0.48f)
                {
                    float amount = 0.5f - fade;
                    amount = amount + amount;
                    level = level - amount * 0.3f / sampleRate;
                    if (level < 0.0f)
                        level = 0.0f;
                }
                else if (fade > 0.52f)
                {
                    float amount = fade - 0.5f;
                    amount = amount + amount;
                    level = level + amount * 0.3f / sampleRate;
                    if (level > 1.0f)
                        level = 1.0f;
                }
                break;
            case Stage::release:
                level = level - stepFor (release);
                if (level <= 0.0f)
                {
                    stage = Stage::idle;
                    level = 0.0f;
                }
                break;
        }
    }
};

inline float bentResonance (int curve, float r) noexcept
{
    return curve == 0 ? 0.6f * r * r + 0.4f * r
                      : 0.8f * r * r * r + 0.12f * r * r + 0.08f * r;
}

struct Ladder
{
    int curve = 1;
    float sampleRate = 44100.0f;
    float s[4] {};
    float g = 0.0f;
    float comp = 1.0f;
    float feedback = 0.0f;

    // A cutoff that the LFO or pressure moves takes its coefficient from the series.
    void setCutoff (float cutoffHz, float resonance, bool series) noexcept
    {
        const float c = cutoffHz < 20.0f ? 20.0f : std::min (cutoffHz, 0.45f * sampleRate);
        const float f = c / sampleRate;
        comp = 1.8409f * f - 3.9364f * f * f + 0.9968f;
        const float exponent = -6.2831855f * f * (1.873f * f * f * f + 0.4955f * f * f - 0.649f * f + 0.9988f);
        const float p = series ? seriesExp (exponent) : std::exp (exponent);
        g = std::clamp (1.0f - p, 0.0f, 1.0f);

        float v = bentResonance (curve, resonance);
        if (v < 0.0f)
            v = 0.0f;
        else
            v = std::min (v, curve == 0 ? 0.992f : 0.995f);
        feedback = (v * 4.2f) * comp;
    }

    float fourPole (float x) noexcept
    {
        const float u = x - feedback * s[3];
        s[0] += g * (saturate (u) - saturate (s[0]));
        s[1] += g * (saturate (s[0]) - saturate (s[1]));
        s[2] += g * (saturate (s[1]) - saturate (s[2]));
        s[3] += g * (saturate (s[2]) - saturate (s[3]));
        return s[3];
    }

    float twoPole (float x) noexcept
    {
        const float u = x - (feedback * 0.5f) * s[1];
        s[0] += g * (saturate (u) - saturate (s[0]));
        s[1] += g * (saturate (s[0]) - saturate (s[1]));
        return s[1];
    }
};

struct StateVariable
{
    int curve = 1;
    float sampleRate = 44100.0f;
    float g = 0.1f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float band = 0.0f, low = 0.0f;

    void setCutoff (float cutoffHz, float resonance, bool series) noexcept
    {
        float v = bentResonance (curve, resonance);
        v = v < 0.0f ? 0.0f : std::min (v, 0.992f);
        const float c = cutoffHz < 10.0f ? 10.0f : std::min (cutoffHz, 0.49f * sampleRate);
        g = series ? seriesTan (c * 3.1415927f / sampleRate) : std::tan (c * 3.1415927f / sampleRate);
        k = 2.0f * (1.0f - 0.985f * v);
        a1 = 1.0f / ((k + g) * g + 1.0f);
        a2 = a1 * g;
        a3 = a2 * g;
    }

    void run (float x) noexcept
    {
        const float diff = x - ic2;
        band = a1 * ic1 + a2 * diff;
        low = ic2 + a2 * ic1 + a3 * diff;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
    }
};

inline float filterSample (Ladder& ladder, StateVariable& svf, int type, float cutoffHz, float resonance, bool series,
                           float x) noexcept
{
    switch (type)
    {
        case 0:
            ladder.setCutoff (cutoffHz, resonance, series);
            return ladder.twoPole (x);
        case 2:
            ladder.setCutoff (cutoffHz, resonance, series);
            return saturate (1.35f * ladder.fourPole (x)) / 1.35f;
        case 3:
            svf.setCutoff (cutoffHz, resonance, series);
            svf.run (x);
            return svf.band;
        case 4:
            svf.setCutoff (cutoffHz, resonance, series);
            svf.run (x);
            return x - svf.k * svf.band - svf.low;
        default:
            ladder.setCutoff (cutoffHz, resonance, series);
            return ladder.fourPole (x);
    }
}

struct Chorus
{
    std::vector<float> left, right;
    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float increment = 0.01f;
    float delay = 310.0f;
    float wet = 0.0f;
    int write = 0;

    void prepare (double rate)
    {
        sampleRate = static_cast<float> (rate);
        const auto length = static_cast<std::size_t> (8 + static_cast<int> (rate * static_cast<double> (0.12f)));
        left.assign (length, 0.0f);
        right.assign (length, 0.0f);
        write = 0;
        phase = 0.0f;
    }

    void set (float newWet, float timeMs, float rateHz) noexcept
    {
        wet = newWet;
        delay = timeMs * 0.001f * sampleRate;
        increment = rateHz / sampleRate;
    }

    float tap (const std::vector<float>& line, float sweep, float depth) const noexcept
    {
        const int n = static_cast<int> (line.size());
        float pos = static_cast<float> (write) - (sweep * depth + delay);
        while (pos < 0.0f)
            pos += static_cast<float> (n);
        const int j = static_cast<int> (pos);
        const float frac = pos - static_cast<float> (j);
        const int a = j % n;
        const int b = (a + 1) % n;
        return (1.0f - frac) * line[static_cast<std::size_t> (a)] + frac * line[static_cast<std::size_t> (b)];
    }

    void run (float* l, float* r, int numSamples, int numChannels) noexcept
    {
        if (numChannels < 2 || wet < 0.0001f)
            return;
        const int n = static_cast<int> (left.size());
        const float depth = delay * 0.35f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float sweepL = std::sin (phase * 6.2831855f);
            const float sweepR = std::sin ((phase + 0.25f) * 6.2831855f);
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
            left[static_cast<std::size_t> (write)] = l[i];
            right[static_cast<std::size_t> (write)] = r[i];
            const float tapL = tap (left, sweepL, depth);
            const float tapR = tap (right, sweepR, depth);
            l[i] = (1.0f - wet) * l[i] + tapL * wet;
            r[i] = (1.0f - wet) * r[i] + tapR * wet;
            write = (write + 1) % n;
        }
    }
};

// Raw parameter values as the engine reads them at the start of a block; choices as indices.
struct Settings
{
    int o1_wave_a = 0, o1_oct_a = 1, o1_wave_b = 0, o1_oct_b = 1;
    float o1_morph = 0.35f, o1_detune = 20.0f;
    int o2_wave_a = 0, o2_oct_a = 2, o2_wave_b = 0, o2_oct_b = 2;
    float o2_morph = 0.0f, o2_detune = 0.0f;
    float osc_mix = 0.375f, drive = 0.6f, fm = 0.0f, spread = 0.6f;
    float f_cut = 250.0f, f_res = 1.0f;
    int f_type = 2;
    float f_att = 0.01f, f_dec = 0.4f, f_sus = 0.6f, f_rel = 0.6f, f_fade = 0.65f, f_depth = 0.55f;
    float a_vol = 0.8f, a_vel = 0.4f;
    float a_att = 0.005f, a_dec = 0.25f, a_sus = 0.8f, a_rel = 0.5f, a_fade = 0.5f;
    float h_wet = 0.3f, h_time = 35.0f, h_rate = 0.2f;
    float glide = 0.0f;
    int r_type = 1;
    float bend_range = 2.0f;
    int voice_mode = 0; // Poly, Mono, Legato
    int lfo_shape = 0;
    float lfo_rate = 5.0f, lfo_pitch = 0.0f, lfo_cutoff = 0.0f, lfo_morph = 0.0f;
    float wheel_vib = 0.5f, press_cut = 0.0f, f_vel = 0.0f;
};

// The controllers of one MIDI channel.
struct Controllers
{
    int wheel = 8192;
    int modWheel = 0;
    int pressure = 0;
};

// A MIDI event within a block. Every event splits the render, as in JUCE's Synthesiser.
struct NoteEvent
{
    enum class Kind { noteOn, noteOff, pitchWheel, controller, channelPressure, aftertouch };

    int samplePosition = 0;
    Kind kind = Kind::noteOn;
    int noteNumber = 69; // a note's; the wheel's position; the controller's number; the channel pressure
    int velocity = 100;  // 1..127 for a note-on; the controller's value; the note's aftertouch
    int channel = 1;
};

struct Voice
{
    int index = 0;
    Settings settings;
    Oscillator osc1A, osc1B, osc2A, osc2B;
    Ladder ladder;
    StateVariable svf;
    Envelope filterEnvelope, ampEnvelope;
    float currentFrequency = 440.0f;
    float targetFrequency = 440.0f;
    float velocity = 1.0f;
    bool sounding = false;
    int playingNote = -1; // the note the voice allocator sees; -1 when free
    int channel = 1;
    int aftertouch = 0;
    bool centred = false; // a monophonic line's voice ignores Spread
    std::uint32_t lfoPhase = 0, lfoRandom = 0;
    float lfoHeld = 0.0f;
    double sampleRate = 44100.0;

    void start (int noteNumber, float noteVelocity, int noteChannel, bool inTheCentre) noexcept;
    // A monophonic line's next note: new pitch, attack again from the current levels, LFO from the start.
    void retrigger (int noteNumber, float noteVelocity, int noteChannel) noexcept;
    // A legato note: new pitch only.
    void glideTo (int noteNumber, int noteChannel) noexcept;
    void stop (bool allowTailOff) noexcept;
    void render (float* const* channels, int numChannels, int startSample, int numSamples,
                 const Controllers& controllers) noexcept;

private:
    void setPitch (int noteNumber, int noteChannel) noexcept;
    void restartLfo (int noteNumber) noexcept;
    float nextLfo (std::uint32_t increment) noexcept;
};

// The processor: 16 voices, free-voice allocation in voice order, sub-block splitting at MIDI
// events as JUCE's Synthesiser does it, then the chorus and the spread widener.
class Synth
{
public:
    Synth();

    void prepare (double sampleRate);
    void processBlock (float* const* channels, int numChannels, int numSamples,
                       const std::vector<NoteEvent>& events, const Settings& settings);

    const Voice& voice (int index) const { return voices[static_cast<std::size_t> (index)]; }

private:
    struct HeldKey
    {
        int channel, note;
        float velocity;
    };

    void handle (const NoteEvent& event);
    void noteOn (const NoteEvent& event);
    void noteOff (const NoteEvent& event);
    void renderVoices (float* const* channels, int numChannels, int startSample, int numSamples);

    std::array<Voice, 16> voices;
    std::array<Controllers, 16> controllers;
    std::vector<HeldKey> held; // the monophonic line's keys, oldest first
    int monoVoice = -1;
    Settings settings;
    Chorus chorus;
    double sampleRate = 0.0;
};
} // namespace tovrakolt::reference
