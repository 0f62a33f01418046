#pragma once

#include "app/PlayerTools.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

namespace juce::detail
{
// The Linux message loop's single step, which JUCE's own plug-in wrappers call to run a message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Both programs' processors with their player's tools, driven as a host drives them.
namespace tovrakolt::test
{
struct Program
{
    const char* name;
    std::unique_ptr<juce::AudioProcessor> (*create)();
};

inline void PrintTo (const Program& program, std::ostream* out) { *out << program.name; }

inline std::unique_ptr<juce::AudioProcessor> createSynth() { return std::make_unique<TovraKoltAudioProcessor>(); }
inline std::unique_ptr<juce::AudioProcessor> createEffect() { return std::make_unique<TovraKoltFXAudioProcessor>(); }

inline const Program synth { "Synth", createSynth };
inline const Program effect { "Effect", createEffect };

inline PlayerTools& toolsOf (juce::AudioProcessor& processor) { return *playerToolsOf (processor); }

inline juce::RangedAudioParameter& parameterOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            return *ranged;
    ADD_FAILURE() << "no parameter " << id;
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[0]);
}

// The plain value the engine reads for the parameter in the next block.
inline float engineValue (juce::AudioProcessor& processor, const juce::String& id)
{
    auto* owner = dynamic_cast<TovraKoltAudioProcessor*> (&processor);
    auto& tree = owner != nullptr ? owner->parameters : dynamic_cast<TovraKoltFXAudioProcessor&> (processor).parameters;
    return tree.getRawParameterValue (id)->load();
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void loadBlock (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Sets a parameter as a host's automation does: no gesture.
inline void automate (juce::AudioProcessor& processor, const juce::String& id, float normalised)
{
    parameterOf (processor, id).setValueNotifyingHost (normalised);
}

// Moves a parameter as a knob drag does: a gesture around a few values.
inline void drag (juce::AudioProcessor& processor, const juce::String& id, float normalised)
{
    auto& parameter = parameterOf (processor, id);
    const auto start = parameter.getValue();
    parameter.beginChangeGesture();
    for (int step = 1; step <= 4; ++step)
        parameter.setValueNotifyingHost (start + (normalised - start) * static_cast<float> (step) / 4.0f);
    parameter.endChangeGesture();
}

// Lets the message thread deliver what is waiting for it (timers, change messages).
inline void runMessageLoop (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}
} // namespace tovrakolt::test
