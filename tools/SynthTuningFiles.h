#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tovrakolt::render
{
// Gives the synthesizer the tuning of a Scala scale and, if given, a keyboard map, as --scale and
// --keymap ask; a file that cannot be used throws a RenderError naming the file and line.
void loadTuningFiles (juce::AudioProcessor& synthesizer, const juce::File& scale, const std::optional<juce::File>& keymap);
} // namespace tovrakolt::render
