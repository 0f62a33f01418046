#pragma once

#include "app/HostTransport.h"
#include "dsp/StereoChorus.h"
#include "synth/SynthParameters.h"
#include "synth/TovraVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tovrakolt
{
// The synthesizer's engine: 16 voices rendered from MIDI, then a stereo chorus and a mid/side
// widener. Parameters are read once per block; nothing is smoothed.
class TovraKoltAudioProcessor : public juce::AudioProcessor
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
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // The menu category of a program; empty for the first one, "Init".
    juce::String getProgramCategory (int index) const;

    // Whether any parameter has moved away from the current program's sound.
    bool isCurrentProgramModified() const;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState parameters;
    TovraSynthesiser synthesiser; // allocates the 16 voices, which play on its voice bank
    StereoChorus chorus;

private:
    // The program a restored state most likely came from: the one whose sound it is, or else the one
    // it shares most parameter values with, if that is more than half of them; otherwise the current one.
    int programOfCurrentSound() const;
    int numParametersMatching (int program) const;
    void applyOutputStage (juce::AudioBuffer<float>& buffer, const SynthSettings& settings) noexcept;

    SynthSettingsReader settingsReader;
    HostTransport transport;

    // Each program's parameter values, normalised and in the processor's parameter order.
    std::vector<std::vector<float>> programValues;
    // Written and read on the message thread, where hosts change programs and restore state.
    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessor)
};
} // namespace tovrakolt
