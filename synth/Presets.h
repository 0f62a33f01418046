#pragma once

#include "app/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// The synthesizer's preset files: its state block as a ".tkpreset" file, in "TovraKolt" in the
// user's documents folder.
inline constexpr PresetFormat synthPresetFormat { ".tkpreset", "TovraKolt" };

// The parameters Randomize leaves alone: resonance, volume, the chorus and glide.
juce::StringArray randomizeExcludedIds();

// Gives every ranged parameter not in excludedIds a new normalised value drawn with nextFloat(), in
// the processor's parameter order; excluded parameters draw nothing.
void randomizeParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                          const juce::StringArray& excludedIds);
} // namespace tovrakolt
