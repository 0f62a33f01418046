#pragma once

#include "app/FactoryPrograms.h"
#include "app/HostTransport.h"
#include "dsp/StereoChorus.h"
#include "synth/SynthParameters.h"
#include "synth/TovraVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    int getNumPrograms() override { return programs.size(); }
    int getCurrentProgram() override { return programs.current(); }
    void setCurrentProgram (int index) override { programs.choose (index); }
    const juce::String getProgramName (int index) override { return programs.name (index); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState parameters;
    FactoryPrograms programs; // the factory bank
    TovraSynthesiser synthesiser; // allocates the 16 voices, which play on its voice bank
    StereoChorus chorus;

private:
    void applyOutputStage (juce::AudioBuffer<float>& buffer, const SynthSettings& settings) noexcept;

    SynthSettingsReader settingsReader;
    HostTransport transport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessor)
};
} // namespace tovrakolt
