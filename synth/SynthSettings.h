#pragma once

#include "dsp/LfoShape.h"
#include "dsp/MultimodeFilter.h"
#include "synth/BlepOscillator.h"

#include <cstdint>

namespace tovrakolt
{
// Wave choice index to oscillator shape; anything outside the list plays as Sine.
inline WaveShape waveShapeFromIndex (int index) noexcept
{
    switch (index)
    {
        case 1: return WaveShape::Tri;
        case 2: return WaveShape::Saw;
        case 3: return WaveShape::Square;
        case 4: return WaveShape::Noise;
        default: return WaveShape::Sine;
    }
}

// How the voices share the keys. Poly: a voice per note. Mono: one voice plays the newest held note
// and every new note restarts its envelopes. Legato: as Mono, but a note played while another is held
// only changes the pitch.
enum class VoiceMode : std::int32_t { poly, mono, legato };

inline VoiceMode voiceModeFromIndex (int index) noexcept
{
    return index == 1 ? VoiceMode::mono : index == 2 ? VoiceMode::legato : VoiceMode::poly;
}

// Every setting of the synthesizer for one block, as plain numbers, named after the parameter IDs.
// The processor fills it from the parameters once per block; the voices and the output stage only
// read it. The start values hold until the first block.
struct SynthSettings
{
    WaveShape o1_wave_a = WaveShape::Saw;
    int o1_oct_a = 0; // octave shift, -2..+2
    WaveShape o1_wave_b = WaveShape::Sine;
    int o1_oct_b = 0;
    float o1_morph = 0.0f;
    float o1_detune = 0.0f; // cents, B sub-oscillator only
    WaveShape o2_wave_a = WaveShape::Saw;
    int o2_oct_a = 0;
    WaveShape o2_wave_b = WaveShape::Sine;
    int o2_oct_b = 0;
    float o2_morph = 0.0f;
    float o2_detune = 0.0f;
    float osc_mix = 0.5f;
    float drive = 0.0f;
    float fm = 0.0f;
    float spread = 0.0f;
    float f_cut = 2000.0f;
    float f_res = 0.3f;
    int f_type = static_cast<int> (FilterType::LP24);
    float f_att = 0.01f;
    float f_dec = 0.3f;
    float f_sus = 0.7f;
    float f_rel = 0.5f;
    float f_fade = 0.5f;
    float f_depth = 1.0f;
    float a_vol = 0.8f;
    float a_vel = 0.5f;
    float a_att = 0.01f;
    float a_dec = 0.3f;
    float a_sus = 0.7f;
    float a_rel = 0.5f;
    float a_fade = 0.5f;
    float h_wet = 0.0f;
    float h_time = 35.0f;
    float h_rate = 0.2f;
    float glide = 0.0f; // seconds
    int r_type = static_cast<int> (ResCurve::Cubic);
    float bend_range = 2.0f; // semitones at either end of the pitch wheel
    VoiceMode voice_mode = VoiceMode::poly;
    LfoShape lfo_shape = LfoShape::sine;
    float lfo_rate = 5.0f;   // Hz
    float lfo_pitch = 0.0f;  // vibrato, semitones either way
    float lfo_cutoff = 0.0f; // octaves either way
    float lfo_morph = 0.0f;  // added to both oscillators' morph either way
    float wheel_vib = 0.5f;  // vibrato semitones the mod wheel adds at its top
    float press_cut = 0.0f;  // octaves the cutoff rises at full pressure
    float f_vel = 0.0f;      // how much velocity scales the filter envelope's depth
};
} // namespace tovrakolt
