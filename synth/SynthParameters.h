#pragma once

#include "synth/SynthSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tovrakolt
{
// The synthesizer's 37 parameters in host order, each built by the layout and read into the
// SynthSettings field it names.
juce::AudioProcessorValueTreeState::ParameterLayout createSynthParameterLayout();

// Reads every parameter's raw value into a SynthSettings, one atomic load each. The raw values are
// looked up by ID once, at construction.
class SynthSettingsReader
{
public:
    explicit SynthSettingsReader (juce::AudioProcessorValueTreeState& parameters);

    void read (SynthSettings& settings) const noexcept;

    static constexpr std::size_t numParameters = 37;

private:
    std::array<std::atomic<float>*, numParameters> rawValues {};
};
} // namespace tovrakolt
