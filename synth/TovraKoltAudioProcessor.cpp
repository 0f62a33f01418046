#include "synth/TovraKoltAudioProcessor.h"

#include "app/StateBlock.h"
#include "dsp/StereoWidener.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessorEditor.h"

namespace tovrakolt
{
TovraKoltAudioProcessor::TovraKoltAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKolt", createParameterLayout()),
      programs (*this, parameters, factorySounds, numFactorySounds),
      settingsReader (synthParameterTable, parameters)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltAudioProcessor::createParameterLayout()
{
    return tovrakolt::createParameterLayout (synthParameterTable);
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

    // Where the host starts playing, or jumps to, the sound goes on as if the song had been played
    // from its start: a new note begins as it would there, and the chorus sweeps from where it would be.
    if (const auto song = transport.next (getPlayHead(), buffer.getNumSamples(), getSampleRate()); song.moved)
    {
        synthesiser.getBank().restartCarryOver();
        chorus.setParameters (settings.h_wet, settings.h_time, settings.h_rate);
        chorus.moveTo (song.sample);
    }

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
    programs.restoreState (data, sizeInBytes);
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
