#pragma once

#include "dsp/StereoChorus.h"
#include "synth/TovraSynthesiser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tovrakolt
{
// The synthesizer's engine: 16 voices rendered from MIDI, then a stereo chorus and a mid/side
// widener. Parameters are read once per block; nothing is smoothed.
class TovraKoltAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 16;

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

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState parameters;
    TovraSynthesiser synthesiser { numVoices };
    StereoChorus chorus;

private:
    void copyParametersToVoices() noexcept;
    void applyOutputStage (juce::AudioBuffer<float>& buffer) noexcept;

    // The parameters' raw values, looked up once so that a block costs one atomic load per read.
    struct RawValues
    {
        std::atomic<float>* o1WaveA;
        std::atomic<float>* o1WaveB;
        std::atomic<float>* o2WaveA;
        std::atomic<float>* o2WaveB;
        std::atomic<float>* o1OctA;
        std::atomic<float>* o1OctB;
        std::atomic<float>* o2OctA;
        std::atomic<float>* o2OctB;
        std::atomic<float>* o1Morph;
        std::atomic<float>* o2Morph;
        std::atomic<float>* o1Detune;
        std::atomic<float>* o2Detune;
        std::atomic<float>* oscMix;
        std::atomic<float>* drive;
        std::atomic<float>* fm;
        std::atomic<float>* spread;
        std::atomic<float>* glide;
        std::atomic<float>* filterType;
        std::atomic<float>* resonanceCurve;
        std::atomic<float>* filterCutoff;
        std::atomic<float>* filterResonance;
        std::atomic<float>* filterDepth;
        std::atomic<float>* filterAttack;
        std::atomic<float>* filterDecay;
        std::atomic<float>* filterSustain;
        std::atomic<float>* filterRelease;
        std::atomic<float>* filterFade;
        std::atomic<float>* ampAttack;
        std::atomic<float>* ampDecay;
        std::atomic<float>* ampSustain;
        std::atomic<float>* ampRelease;
        std::atomic<float>* ampFade;
        std::atomic<float>* ampVolume;
        std::atomic<float>* ampVelocity;
        std::atomic<float>* chorusWet;
        std::atomic<float>* chorusTime;
        std::atomic<float>* chorusRate;
    };
    RawValues raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessor)
};
} // namespace tovrakolt
