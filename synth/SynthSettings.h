#pragma once

#include "dsp/MultimodeFilter.h"
#include "synth/BlepOscillator.h"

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
};
} // namespace tovrakolt
