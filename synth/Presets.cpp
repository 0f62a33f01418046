/*
 * Randomizes the sound by walking the processor's parameters and writing a random normalised value
 * to those the caller has not excluded.
 */
#include "synth/Presets.h"

#include "app/ParameterIds.h"
#include "app/PlayerTools.h"

namespace tovrakolt
{
juce::StringArray randomizeExcludedIds()
{
    return { ids::filterResonance, ids::ampVolume, ids::chorusWet, ids::chorusTime, ids::chorusRate, ids::glide,
             ids::bendRange, ids::voiceMode, ids::lfoShape, ids::lfoRate, ids::lfoPitch, ids::lfoCutoff, ids::lfoMorph,
             ids::wheelVibrato, ids::pressureCutoff, ids::filterVelocity };
}

void randomizeParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                          const juce::StringArray& excludedIds)
{
    changeWholeSound (parameters.processor, "Randomize", [&]
    {
        for (auto* parameter : parameters.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            // Anything without the ranged interface fails the cast and is passed over before its
            // ID is asked for.
            if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
                continue;

            // nextFloat() stays below 1, so a parameter's exact maximum is not drawn.
            ranged->setValueNotifyingHost (random.nextFloat());
        }
    });
}
} // namespace tovrakolt
