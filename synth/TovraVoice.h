#pragma once

#include "synth/VoiceBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tovrakolt
{
// The one sound of the synthesizer: every voice plays it on every note and channel.
class TovraSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One of the 16 voices as the framework's Synthesiser sees it: it takes part in voice allocation and
// stealing, and plays its note on its own lane of the voice bank, which holds the sound.
class TovraVoice : public juce::SynthesiserVoice
{
public:
    TovraVoice (VoiceBank& bankToPlayOn, int laneInBank) : bank (bankToPlayOn), voiceIndex (laneInBank) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // The bank has finished this voice's note (its amplitude envelope ended).
    void noteHasEnded() { clearCurrentNote(); }

    VoiceBank& bank;
    const int voiceIndex; // the lane; even voices lean right, odd ones left
};

// The framework's Synthesiser with the voice bank: MIDI handling, voice allocation and stealing stay
// the framework's, while each stretch between events renders every sounding voice at once.
class TovraSynthesiser : public juce::Synthesiser
{
public:
    TovraSynthesiser();

    VoiceBank& getBank() noexcept { return bank; }

    // A key the tuning leaves out does not sound and takes no voice from another note.
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    // Picks exactly the voice the framework's stealing would (oldest first; the lowest and highest
    // held notes are protected) without its heap use: the framework frees and regrows its candidate
    // list on every steal.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    VoiceBank bank;
    mutable std::vector<juce::SynthesiserVoice*> stealCandidates; // room for every voice, set aside at construction
};
} // namespace tovrakolt
