#include "synth/TovraVoice.h"

namespace tovrakolt
{
namespace
{
float* channelStart (juce::AudioBuffer<float>& buffer, int channel, int startSample)
{
    return buffer.getNumChannels() > channel ? buffer.getWritePointer (channel, startSample) : nullptr;
}
} // namespace

bool TovraVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TovraSound*> (sound) != nullptr;
}

void TovraVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    bank.startNote (voiceIndex, midiNoteNumber, velocity);
}

void TovraVoice::stopNote (float, bool allowTailOff)
{
    bank.stopNote (voiceIndex, allowTailOff);
    // A hard stop (all notes off, sample-rate change, stealing) must not leave the voice sounding
    // without a note, so the bank silences the lane at once as well.
    if (! allowTailOff)
        clearCurrentNote();
}

void TovraVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    const auto ended = bank.render (channelStart (outputBuffer, 0, startSample), channelStart (outputBuffer, 1, startSample),
                                    numSamples, VoiceBank::LaneMask { 1 } << voiceIndex);
    if (ended != 0 || ! bank.isSounding (voiceIndex))
        clearCurrentNote();
}

TovraSynthesiser::TovraSynthesiser()
{
    for (int lane = 0; lane < VoiceBank::numLanes; ++lane)
        addVoice (new TovraVoice (bank, lane));
    addSound (new TovraSound());
}

void TovraSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    const auto ended = bank.render (channelStart (outputAudio, 0, startSample), channelStart (outputAudio, 1, startSample),
                                    numSamples, ~VoiceBank::LaneMask { 0 });
    for (int lane = 0; lane < VoiceBank::numLanes; ++lane)
        if (((ended >> lane) & 1u) != 0)
            static_cast<TovraVoice*> (voices.getUnchecked (lane))->noteHasEnded();
}
} // namespace tovrakolt
