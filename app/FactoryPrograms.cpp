#include "app/FactoryPrograms.h"

#include "app/PlayerTools.h"
#include "app/StateBlock.h"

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
    const auto xml = xmlFromStateBlock (sound.stateBlock, (int) sound.size);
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

FactoryPrograms::FactoryPrograms (juce::AudioProcessor& processorToServe, juce::AudioProcessorValueTreeState& parametersToSet,
                                  const FactorySound* bank, int bankSize, juce::StringArray idsDefaultedWhenAbsent,
                                  DiffersBeyondParameters soundBeyondParametersDiffers)
    : processor (processorToServe), parameters (parametersToSet), sounds (bank), numSounds (bankSize),
      defaultedWhenAbsent (std::move (idsDefaultedWhenAbsent)),
      differsBeyondParameters (std::move (soundBeyondParametersDiffers))
{
    for (int i = 0; i < numSounds; ++i)
        programValues.push_back (normalisedValuesOf (sounds[i], processor.getParameters()));
}

juce::String FactoryPrograms::name (int program) const
{
    return juce::isPositiveAndBelow (program, numSounds) ? juce::String (sounds[program].name) : juce::String();
}

juce::String FactoryPrograms::category (int program) const
{
    return juce::isPositiveAndBelow (program, numSounds) ? juce::String (sounds[program].category) : juce::String();
}

void FactoryPrograms::choose (int program)
{
    if (! juce::isPositiveAndBelow (program, numSounds))
        return;

    // Named first, so that restoring the sound finds its program current and reports no other.
    currentProgram = program;
    const auto& sound = sounds[program];
    const juce::MemoryBlock state (sound.stateBlock, sound.size);
    changeWholeSound (processor, sound.name, [this, &state] { loadSound (processor, state); });
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

bool FactoryPrograms::isCurrentModified() const
{
    if (differsBeyondParameters && differsBeyondParameters (currentProgram))
        return true;
    return numParametersMatching (currentProgram) != processor.getParameters().size();
}

bool FactoryPrograms::restoreState (const void* data, int sizeInBytes, MidiLearn* mappings)
{
    if (! readStateBlock (parameters, data, sizeInBytes, mappings, defaultedWhenAbsent))
        return false;

    // A host that restores a session then compares the program it shows with the current one and
    // changes the program only when they differ, so the restored sound must name its own program.
    const auto program = programOfCurrentSound();
    if (program != currentProgram)
    {
        currentProgram = program;
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
    }
    return true;
}

int FactoryPrograms::numParametersMatching (int program) const
{
    const auto& values = programValues[(size_t) program];
    const auto& current = processor.getParameters();
    int matching = 0;
    for (int i = 0; i < current.size(); ++i)
        if (std::abs (current[i]->getValue() - values[(size_t) i]) <= sameValueTolerance)
            ++matching;
    return matching;
}

int FactoryPrograms::programOfCurrentSound() const
{
    int best = currentProgram;
    int bestMatching = numParametersMatching (currentProgram);
    for (int i = 0; i < numSounds; ++i)
    {
        const auto matching = numParametersMatching (i);
        if (matching > bestMatching)
        {
            best = i;
            bestMatching = matching;
        }
    }
    return bestMatching * 2 > processor.getParameters().size() ? best : currentProgram;
}
} // namespace tovrakolt
