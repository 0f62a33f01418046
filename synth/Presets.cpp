#include "synth/Presets.h"

#include "app/ParameterIds.h"

namespace tovrakolt
{
juce::StringArray randomizeExcludedIds()
{
    return { ids::filterResonance, ids::ampVolume, ids::chorusWet, ids::chorusTime, ids::chorusRate, ids::glide };
}

void randomizeParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                          const juce::StringArray& excludedIds)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        ranged->setValueNotifyingHost (random.nextFloat());
    }
}
} // namespace tovrakolt
