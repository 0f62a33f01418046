#pragma once

#include "synth/TovraKoltAudioProcessor.h"

#include <variant>

namespace tovrakolt
{
// A Scala scale and an optional keyboard map read from disk, named after the scale's file (and the
// map's); problems are reported under the files' full paths. Text that is not UTF-8 is read as
// Latin-1, as older Scala files are written. Returns the problem instead when a file cannot be read
// or holds no text.
std::variant<TovraKoltAudioProcessor::NamedTuning, TuningError> readTuningFiles (const juce::File& scale,
                                                                                 const std::optional<juce::File>& map);
} // namespace tovrakolt
