#pragma once

#include "synth/TovraKoltAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <map>

namespace tovrakolt::test
{
// Every parameter's current plain value by ID.
inline std::map<juce::String, float> parameterValues (TovraKoltAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

// Moves every parameter away from its default to the same place each time it is called.
inline void setDistinctSound (TovraKoltAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto current = parameter->getValue();
        parameter->setValueNotifyingHost (current < 0.5f ? current + 0.45f : current - 0.6f);
    }
}

// The synthesizer's processor on a running GUI framework, as the editor and presets need it.
class SynthFixture : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor processor;
};
} // namespace tovrakolt::test
