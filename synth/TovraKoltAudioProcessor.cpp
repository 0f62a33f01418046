#include "synth/TovraKoltAudioProcessor.h"

#include "app/StateBlock.h"
#include "dsp/StereoWidener.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessorEditor.h"

#include <cmath>

namespace tovrakolt
{
namespace
{
// Far below one step of any control, and above the rounding of a value stored as text and read back.
constexpr float sameValueTolerance = 1.0e-6f;

// A factory sound's parameter values as the parameters would hold them once it is loaded; a
// parameter the sound does not name keeps its default.
std::vector<float> normalisedValuesOf (const FactorySound& sound, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (sound.stateBlock, (int) sound.size);
    std::vector<float> values;
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto value = parameter->getDefaultValue();
        if (xml != nullptr && ranged != nullptr)
            if (auto* child = xml->getChildByAttribute ("id", ranged->getParameterID()); child != nullptr && child->hasAttribute ("value"))
                value = ranged->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
        values.push_back (value);
    }
    return values;
}
} // namespace

TovraKoltAudioProcessor::TovraKoltAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKolt", createParameterLayout()),
      settingsReader (synthParameterTable, parameters)
{
    for (int i = 0; i < numFactorySounds; ++i)
        programValues.push_back (normalisedValuesOf (factorySounds[i], getParameters()));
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
    if (! readStateBlock (parameters, data, sizeInBytes))
        return;

    // A host that restores a session then compares the program it shows with getCurrentProgram and
    // changes the program only when they differ, so the restored sound must name its own program.
    const auto program = programOfCurrentSound();
    if (program != currentProgram)
    {
        currentProgram = program;
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}

int TovraKoltAudioProcessor::getNumPrograms()
{
    return numFactorySounds;
}

int TovraKoltAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void TovraKoltAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, numFactorySounds))
        return;

    // Loaded even when it is the current program already: choosing it again discards any changes.
    const auto& sound = factorySounds[index];
    readStateBlock (parameters, sound.stateBlock, (int) sound.size);
    currentProgram = index;
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String TovraKoltAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, numFactorySounds) ? juce::String (factorySounds[index].name) : juce::String();
}

juce::String TovraKoltAudioProcessor::getProgramCategory (int index) const
{
    return juce::isPositiveAndBelow (index, numFactorySounds) ? juce::String (factorySounds[index].category) : juce::String();
}

bool TovraKoltAudioProcessor::isCurrentProgramModified() const
{
    return numParametersMatching (currentProgram) != getParameters().size();
}

int TovraKoltAudioProcessor::numParametersMatching (int program) const
{
    const auto& values = programValues[(size_t) program];
    const auto& current = getParameters();
    int matching = 0;
    for (int i = 0; i < current.size(); ++i)
        if (std::abs (current[i]->getValue() - values[(size_t) i]) <= sameValueTolerance)
            ++matching;
    return matching;
}

int TovraKoltAudioProcessor::programOfCurrentSound() const
{
    int best = currentProgram;
    int bestMatching = numParametersMatching (currentProgram);
    for (int i = 0; i < numFactorySounds; ++i)
    {
        const auto matching = numParametersMatching (i);
        if (matching > bestMatching)
        {
            best = i;
            bestMatching = matching;
        }
    }
    return bestMatching * 2 > getParameters().size() ? best : currentProgram;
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
