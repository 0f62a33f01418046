#pragma once

#include "dsp/MultimodeFilter.h"
#include "synth/BlepOscillator.h"
#include "synth/FadeEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

// The one sound of the synthesizer: every voice plays it on every note and channel.
class TovraSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One voice: two morphing oscillators with FM, drive, the multimode filter with its envelope, the
// amplitude envelope with velocity, output level, per-voice stereo spread and a one-pole pitch glide.
// The processor writes the settings below before every block; the voice never reads the parameters.
class TovraVoice : public juce::SynthesiserVoice
{
public:
    // Settings, named after their parameter IDs. These start values hold only until the first block.
    WaveShape o1_wave_a = WaveShape::Saw;
    WaveShape o1_wave_b = WaveShape::Sine;
    WaveShape o2_wave_a = WaveShape::Saw;
    WaveShape o2_wave_b = WaveShape::Sine;
    int o1_oct_a = 0;
    int o1_oct_b = 0;
    int o2_oct_a = 0;
    int o2_oct_b = 0;
    float o1_morph = 0.0f;
    float o2_morph = 0.0f;
    float o1_detune = 0.0f;
    float o2_detune = 0.0f;
    float osc_mix = 0.5f;
    float drive = 0.0f;
    float fm = 0.0f;
    float glide = 0.0f;
    int f_type = static_cast<int> (FilterType::LP24);
    int r_type = static_cast<int> (ResCurve::Cubic);
    float f_cut = 2000.0f;
    float f_res = 0.3f;
    float f_depth = 1.0f;
    float f_att = 0.01f;
    float f_dec = 0.3f;
    float f_sus = 0.7f;
    float f_rel = 0.5f;
    float f_fade = 0.5f;
    float a_att = 0.01f;
    float a_dec = 0.3f;
    float a_sus = 0.7f;
    float a_rel = 0.5f;
    float a_fade = 0.5f;
    float a_vol = 0.8f;
    float a_vel = 0.5f;

    int voiceIndex = 0; // position in the synthesiser; even voices lean right, odd ones left
    float spread = 0.0f;

    BlepOscillator osc1A, osc1B, osc2A, osc2B;
    SmoothLadder ladder;
    SmoothSvf svf;
    FadeEnvelope filterEnvelope, ampEnvelope;

    float currentFrequency = 440.0f; // gliding base frequency; carries over from note to note
    float targetFrequency = 440.0f;
    float noteVelocity = 1.0f;
    bool noteActive = false;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
};
} // namespace tovrakolt
