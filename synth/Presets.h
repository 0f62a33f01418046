#pragma once

#include "app/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// The synthesizer's preset files: its sound as a ".tkpreset" file, in "TovraKolt" in the user's
// documents folder.
inline constexpr PresetFormat synthPresetFormat { ".tkpreset", "TovraKolt" };

// The parameters Randomize leaves alone: resonance, volume, the chorus, glide, and the way the sound
// is played (the wheels, pressure, voice mode and LFO).
juce::StringArray randomizeExcludedIds();

// Gives every ranged parameter not in excludedIds a new normalised value drawn with nextFloat(), in
// the processor's parameter order, as one undo step; excluded parameters draw nothing.
void randomizeParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                          const juce::StringArray& excludedIds);
} // namespace tovrakolt
