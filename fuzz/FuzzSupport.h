#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: a JUCE runtime for the parameter trees' timers, and a check that
// turns a broken promise into a crash libFuzzer reports with the input that caused it.
namespace tovrakolt::fuzz
{
// Started on first use and never shut down: libFuzzer ends through exit(), where JUCE's list of
// objects to delete at shutdown, a static made after ours, is already destroyed, so shutting down
// from a static destructor would free it twice. What the runtime keeps stays reachable from JUCE's
// statics, so the leak check at exit does not count it.
inline void initialiseJuceOnce()
{
    [[maybe_unused]] static const bool initialised = []
    {
        juce::initialiseJuce_GUI();
        return true;
    }();
}

inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Every parameter's plain value is a finite number inside its range.
inline void requireSaneParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        require (ranged != nullptr, "every parameter has a range");
        const auto normalised = ranged->getValue();
        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "parameter value finite and in range");
    }
}

// Runs the processor for one block with a note, and checks that its output is finite.
inline void requireFiniteSound (juce::AudioProcessor& processor)
{
    constexpr int blockSize = 64;
    processor.setRateAndBufferSizeDetails (44100.0, blockSize);
    processor.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> buffer (std::max (2, processor.getTotalNumInputChannels()), blockSize);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, std::sin (0.1f * static_cast<float> (i)));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (buffer, midi);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            require (std::isfinite (buffer.getSample (channel, i)), "output finite");
    processor.releaseResources();
}
} // namespace tovrakolt::fuzz
