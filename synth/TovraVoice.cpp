#include "synth/TovraVoice.h"

#include "dsp/DriveStage.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt
{
bool TovraVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TovraSound*> (sound) != nullptr;
}

void TovraVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    noteVelocity = velocity;

    const auto frequency = static_cast<float> (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));

    // With glide on, the note slides from wherever this voice last was (440 Hz before its first note).
    if (! (glide > 0.001f && currentFrequency > 10.0f))
        currentFrequency = frequency;
    targetFrequency = frequency;

    osc1A.reset();
    osc1B.reset();
    osc2A.reset();
    osc2B.reset();
    resetMultimodeState (ladder, svf);

    // A negative depth closes the filter from the top, so its envelope starts at full level in Decay.
    if (f_depth < -0.001f)
        filterEnvelope.start (EnvelopeStage::Decay, 1.0f);
    else
        filterEnvelope.start (EnvelopeStage::Attack, 0.0f);
    ampEnvelope.start (EnvelopeStage::Attack, 0.0f);

    noteActive = true;
}

void TovraVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        filterEnvelope.release();
        ampEnvelope.release();
        return;
    }

    // A hard stop (all notes off, sample-rate change, stealing) must not leave the voice sounding
    // without a note, so the amplitude envelope is cut as well.
    ampEnvelope.silence();
    clearCurrentNote();
    noteActive = false;
}

void TovraVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! noteActive && ampEnvelope.stage == EnvelopeStage::Idle)
    {
        clearCurrentNote();
        return;
    }

    osc1A.shape = o1_wave_a;
    osc1B.shape = o1_wave_b;
    osc2A.shape = o2_wave_a;
    osc2B.shape = o2_wave_b;

    const auto rate = static_cast<float> (getSampleRate());

    const float ratio1A = std::pow (2.0f, static_cast<float> (o1_oct_a));
    const float ratio1B = std::pow (2.0f, o1_detune / 1200.0f + static_cast<float> (o1_oct_b));
    const float ratio2A = std::pow (2.0f, static_cast<float> (o2_oct_a));
    const float ratio2B = std::pow (2.0f, o2_detune / 1200.0f + static_cast<float> (o2_oct_b));

    const float glideFactor = glide > 0.001f ? 1.0f - std::exp (-(1.0f / rate) / glide) : 1.0f;

    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    if (spread > 0.001f)
    {
        // Constant-power pan by up to 0.4 of the range; voices alternate sides.
        const float side = (voiceIndex % 2 != 0) ? -1.0f : 1.0f;
        const float pan = (spread * side) * 0.4f;
        gainLeft = std::sqrt ((1.0f - pan) * 0.5f);
        gainRight = std::sqrt ((1.0f + pan) * 0.5f);
    }

    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels >= 1 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels >= 2 ? outputBuffer.getWritePointer (1) : nullptr;

    ladder.curve = r_type;
    svf.curve = r_type;

    // FM fades out OSC2's direct sound; from an FM depth of 1 upwards it is heard only as modulation.
    const float osc2Share = (1.0f - std::clamp (fm, 0.0f, 1.0f)) * osc_mix;

    for (int i = 0; i < numSamples; ++i)
    {
        currentFrequency = (targetFrequency - currentFrequency) * glideFactor + currentFrequency;

        const float osc2SubA = osc2A.process (currentFrequency * ratio2A, rate, 0.0f);
        const float osc2SubB = osc2B.process (currentFrequency * ratio2B, rate, 0.0f);
        const float osc2 = osc2SubB * o2_morph + (1.0f - o2_morph) * osc2SubA;

        const float phaseModulation = osc2 * fm;
        const float osc1SubA = osc1A.process (currentFrequency * ratio1A, rate, phaseModulation);
        const float osc1SubB = osc1B.process (currentFrequency * ratio1B, rate, phaseModulation);
        const float osc1 = osc1SubB * o1_morph + (1.0f - o1_morph) * osc1SubA;

        const float mixed = (1.0f - osc2Share) * osc1 + osc2Share * osc2;
        const float driven = driveSample (mixed, drive);

        filterEnvelope.process (f_att, f_dec, f_sus, f_rel, f_fade);
        // The envelope moves the cutoff by up to four octaves either way.
        float cutoff = std::pow (2.0f, (f_depth * filterEnvelope.level) * 4.0f) * f_cut;
        if (cutoff < 20.0f)
            cutoff = 20.0f;
        else
            cutoff = std::min (20000.0f, cutoff);

        const float filtered = processMultimode (ladder, svf, f_type, cutoff, f_res, driven);

        ampEnvelope.process (a_att, a_dec, a_sus, a_rel, a_fade);
        const float velocityGain = a_vel * noteVelocity + (1.0f - a_vel);
        const float out = ((velocityGain * (filtered * ampEnvelope.level)) * a_vol) * 0.5f;

        if (left != nullptr)
            left[startSample + i] += out * gainLeft;
        if (right != nullptr)
            right[startSample + i] += out * gainRight;

        if (ampEnvelope.stage == EnvelopeStage::Idle)
        {
            clearCurrentNote();
            noteActive = false;
            break;
        }
    }
}
} // namespace tovrakolt
