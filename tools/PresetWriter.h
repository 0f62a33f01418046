#pragma once

#include "app/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace tovrakolt::render
{
// What tells one program's preset writer from the other's.
struct PresetWriterInfo
{
    const char* name; // the command's name, for its messages
    std::function<std::unique_ptr<juce::AudioProcessor>()> createProcessor;
    const PresetFormat& format;
    // Gives the processor a Scala tuning (--scale, --keymap); empty for a program without tunings.
    std::function<void (juce::AudioProcessor&, const juce::File& scale, const std::optional<juce::File>& keymap)> loadTuning;
};

// Writes a preset from the command line: a stored sound (or the default one) with some settings
// changed, saved exactly as SAVE writes it. For shaping the factory banks by script. Returns the
// exit status: 0 written, 1 failed, 2 wrong command line.
int runPresetWriter (int argc, char* argv[], const PresetWriterInfo& info);
} // namespace tovrakolt::render
