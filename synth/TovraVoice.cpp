#include "synth/TovraVoice.h"

#include <algorithm>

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
    stealCandidates.reserve (static_cast<std::size_t> (VoiceBank::numLanes));
}

void TovraSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    if (bank.keySounds (midiNoteNumber))
        juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
}

juce::SynthesiserVoice* TovraSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                           int midiNoteNumber) const
{
    // The lowest and highest sounding notes that are still held (or sustained) are protected.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    stealCandidates.clear();
    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        stealCandidates.push_back (voice);
        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Oldest first; every voice started at a different count, so the order is unique.
    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With a single note held, only the lowest counts as protected.
    if (top == low)
        top = nullptr;

    const auto unprotected = [low, top] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    // The oldest voice already playing this pitch, then the oldest released one, then the oldest
    // without a finger on it, then the oldest unprotected one.
    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;
    for (auto* voice : stealCandidates)
        if (unprotected (voice) && voice->isPlayingButReleased())
            return voice;
    for (auto* voice : stealCandidates)
        if (unprotected (voice) && ! voice->isKeyDown())
            return voice;
    for (auto* voice : stealCandidates)
        if (unprotected (voice))
            return voice;

    // Only protected voices are left: the top note gives way before the bass note.
    return top != nullptr ? top : low;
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
