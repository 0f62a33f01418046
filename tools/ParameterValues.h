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

// Maps a MIDI controller to a parameter from the text of --map, "CC=ID", as MIDI learn does. A CC
// that is not a whole number from 0 to 127 or an unknown ID is a UsageError.
void applyMapping (juce::AudioProcessor& processor, const juce::String& mapping);
} // namespace tovrakolt::render
