#pragma once

#include "app/FactoryPrograms.h"
#include "app/HostTransport.h"
#include "app/OptionsMenuEntries.h"
#include "app/PlayerTools.h"
#include "dsp/StereoChorus.h"
#include "synth/LatestValue.h"
#include "synth/SynthParameters.h"
#include "synth/TovraVoice.h"
#include "synth/Tuning.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <optional>
#include <vector>

namespace tovrakolt
{
// The synthesizer's engine: 16 voices rendered from MIDI, then a stereo chorus and a mid/side
// widener. Parameters are read once per block; nothing is smoothed.
class TovraKoltAudioProcessor : public juce::AudioProcessor,
                                public OptionsMenuEntries,
                                public HasPlayerTools
{
public:
    static constexpr int numVoices = VoiceBank::numLanes;

    TovraKoltAudioProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // The programs are the factory bank's sounds. Choosing one loads its state block, as LOAD would.
    int getNumPrograms() override { return programs.size(); }
    int getCurrentProgram() override { return programs.current(); }
    void setCurrentProgram (int index) override { programs.choose (index); }
    const juce::String getProgramName (int index) override { return programs.name (index); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The tuning belongs to the sound: the state holds its name and the texts of its files, so it
    // travels with a session or preset. A state without one plays equal temperament.
    struct NamedTuning
    {
        juce::String name;
        TuningFiles files;
    };

    // Plays the tuning from the next note on; notes already sounding keep their pitch. A malformed
    // file changes nothing, and its problem is returned. Not for the audio thread.
    std::optional<TuningError> loadTuning (const NamedTuning& tuning);
    void useEqualTemperament();
    // Empty in equal temperament.
    juce::String getTuningName() const;

    // The tuning entries, in the standalone window.
    void addOptionsMenuEntries (juce::PopupMenu& menu) override;

    PlayerTools& getPlayerTools() noexcept override { return playerTools; }

    juce::AudioProcessorValueTreeState parameters;
    PlayerTools playerTools { *this, parameters };
    FactoryPrograms programs; // the factory bank; a program's sound holds its tuning
    TovraSynthesiser synthesiser; // allocates the 16 voices, which play on its voice bank
    StereoChorus chorus;

private:
    void applyOutputStage (juce::AudioBuffer<float>& buffer, const SynthSettings& settings) noexcept;
    // Makes the tuning (nullopt: equal temperament) the current one and hands its keys to the voices.
    // Returns whether it differs from the tuning before.
    bool setTuning (std::optional<NamedTuning> tuning, const KeyFrequencies& keys);
    // Plays the tuning a state or program names: equal temperament when it names none or a
    // malformed one. Returns whether the tuning changed.
    bool playTuningOf (std::optional<NamedTuning> tuning);

    // Whether the current tuning is not the program's.
    bool tuningDiffersFrom (int program) const;

    SynthSettingsReader settingsReader;
    HostTransport transport;

    // Each program's tuning; nullopt for equal temperament.
    std::vector<std::optional<NamedTuning>> programTunings;

    // The current tuning as saved with the state. The lock is never taken on the audio thread, which
    // receives the key frequencies through the hand-over at the start of a block.
    mutable std::mutex tuningLock;
    std::optional<NamedTuning> currentTuning;
    LatestValue<KeyFrequencies> keyFrequencyHandOver;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TovraKoltAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessor)
};
} // namespace tovrakolt
