#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Setting a processor's parameters from the text of --set.
namespace tovrakolt::render
{
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

// The plain value (real units, choice index, 0 or 1) the text stands for. Numbers are range-checked;
// a choice matches its item text ignoring case first, then a whole-number index; an on/off parameter
// takes on/off/true/false/1/0. Throws UsageError naming the parameter and what it accepts.
float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);

// Applies one "ID=VALUE" setting. An unknown ID is a UsageError that lists the valid IDs.
void applySetting (juce::AudioProcessor& processor, const juce::String& assignment);
} // namespace tovrakolt::render
