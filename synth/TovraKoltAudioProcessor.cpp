#include "synth/TovraKoltAudioProcessor.h"

#include "app/StateBlock.h"
#include "dsp/StereoWidener.h"
#include "synth/TovraKoltAudioProcessorEditor.h"

namespace tovrakolt
{
TovraKoltAudioProcessor::TovraKoltAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKolt", createParameterLayout()),
      settingsReader (parameters)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltAudioProcessor::createParameterLayout()
{
    return createSynthParameterLayout();
}

const juce::String TovraKoltAudioProcessor::getName() const
{
    return "TovraKolt";
}

void TovraKoltAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Stops every note (without tail) when the rate changes, and hands the rate to the voices.
    synthesiser.setCurrentPlaybackSampleRate (sampleRate);
    synthesiser.getBank().prepare (static_cast<float> (sampleRate));
    chorus.prepare (sampleRate);
}

void TovraKoltAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();
    SynthSettings settings;
    settingsReader.read (settings);
    synthesiser.getBank().setSettings (settings);
    synthesiser.renderNextBlock (buffer, midiMessages, 0, buffer.getNumSamples());
    applyOutputStage (buffer, settings);
}

bool TovraKoltAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* TovraKoltAudioProcessor::createEditor()
{
    return new TovraKoltAudioProcessorEditor (*this);
}

void TovraKoltAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateBlock (parameters, destData);
}

void TovraKoltAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    readStateBlock (parameters, data, sizeInBytes);
}

void TovraKoltAudioProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, const SynthSettings& settings) noexcept
{
    // The chorus settings follow the parameters even while it is bypassed.
    chorus.setParameters (settings.h_wet, settings.h_time, settings.h_rate);
    if (buffer.getNumChannels() < 2)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    chorus.process (left, right, buffer.getNumSamples(), buffer.getNumChannels());
    widenStereo (left, right, buffer.getNumSamples(), settings.spread);
}
} // namespace tovrakolt
