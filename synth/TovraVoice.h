#pragma once

#include "synth/HeldNotes.h"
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
    // How the next note given to the voice begins: afresh, or taking over from the note a
    // monophonic line is playing on it.
    enum class NoteStart { fresh, freshInTheCentre, retrigger, legato };

    TovraVoice (VoiceBank& bankToPlayOn, int laneInBank) : bank (bankToPlayOn), voiceIndex (laneInBank) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    // The wheels and channel pressure reach the bank per channel through the synthesiser.
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void aftertouchChanged (int newAftertouchValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // The bank has finished this voice's note (its amplitude envelope ended).
    void noteHasEnded() { clearCurrentNote(); }

    // Set just before the synthesiser starts the voice's next note; it then goes back to fresh.
    NoteStart nextStart = NoteStart::fresh;

    VoiceBank& bank;
    const int voiceIndex; // the lane; even voices lean right, odd ones left

private:
    int currentChannel() const;
};

// The framework's Synthesiser with the voice bank: MIDI handling, voice allocation and stealing stay
// the framework's, while each stretch between events renders every sounding voice at once. In Mono
// and Legato one voice plays the newest held note; the controllers of each channel go to the bank.
class TovraSynthesiser : public juce::Synthesiser
{
public:
    TovraSynthesiser();

    VoiceBank& getBank() noexcept { return bank; }

    // A key the tuning leaves out does not sound and takes no voice from another note, nor a place
    // in a monophonic line.
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;
    void handlePitchWheel (int midiChannel, int wheelValue) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;
    void handleChannelPressure (int midiChannel, int channelPressureValue) override;
    void handleSustainPedal (int midiChannel, bool isDown) override;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    // Picks exactly the voice the framework's stealing would (oldest first; the lowest and highest
    // held notes are protected) without its heap use: the framework frees and regrows its candidate
    // list on every steal.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    bool playsMonophonically();
    bool monoVoiceSounds() const;
    // Gives the monophonic voice the newest held note, or releases it when no note is held.
    void followHeldNotes();
    void handOver (TovraVoice& voice, TovraVoice::NoteStart start, const HeldNotes::Note& note);

    VoiceBank bank;
    mutable std::vector<juce::SynthesiserVoice*> stealCandidates; // room for every voice, set aside at construction

    HeldNotes heldNotes;
    TovraVoice* monoVoice = nullptr; // the voice of the monophonic line while it sounds
    bool sustainPedalDown[VoiceBank::numChannels] {};
};
} // namespace tovrakolt
