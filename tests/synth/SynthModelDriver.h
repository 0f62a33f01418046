#pragma once

// Scenarios that play the synthesizer and the reference model side by side, and the pieces both
// the in-process and the renderer comparison need: parameter access by ID, the model's block loop
// and a sample-exact comparison.

#include "tests/synth/model/ReferenceSynth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

namespace tovrakolt::test
{
struct TimedEvent
{
    enum class Kind { noteOn, noteOff, pitchWheel, modWheel, channelPressure, aftertouch, resetControllers };

    int sample = 0; // from the start of the rendering
    Kind kind = Kind::noteOn;
    int noteNumber = 69; // or the pitch wheel position / mod wheel value / channel pressure
    int velocity = 100;  // or the note's aftertouch
    int channel = 1;

    juce::MidiMessage toMidi() const;
    reference::NoteEvent toModel (int blockStart) const;
};

inline TimedEvent on (int sample, int noteNumber, int velocity = 100, int channel = 1)
{
    return { sample, TimedEvent::Kind::noteOn, noteNumber, velocity, channel };
}
inline TimedEvent off (int sample, int noteNumber, int channel = 1)
{
    return { sample, TimedEvent::Kind::noteOff, noteNumber, 0, channel };
}
inline TimedEvent bend (int sample, int position, int channel = 1)
{
    return { sample, TimedEvent::Kind::pitchWheel, position, 0, channel };
}
inline TimedEvent modWheel (int sample, int value, int channel = 1)
{
    return { sample, TimedEvent::Kind::modWheel, value, 0, channel };
}
inline TimedEvent channelPressure (int sample, int value, int channel = 1)
{
    return { sample, TimedEvent::Kind::channelPressure, value, 0, channel };
}
inline TimedEvent aftertouch (int sample, int noteNumber, int value, int channel = 1)
{
    return { sample, TimedEvent::Kind::aftertouch, noteNumber, value, channel };
}
inline TimedEvent resetControllers (int sample, int channel = 1)
{
    return { sample, TimedEvent::Kind::resetControllers, 0, 0, channel };
}

// Applied just before the given block is processed.
struct ParameterChange
{
    int block = 0;
    const char* id = "";
    float value = 0.0f;
};

struct Scenario
{
    const char* name = "";
    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;
    int numSamples = 0;
    std::vector<std::pair<const char*, float>> settings; // raw values by parameter ID
    std::vector<TimedEvent> events;                      // in time order
    std::vector<ParameterChange> changes;
    int reprepareAtBlock = -1; // prepare again, at a new rate, before this block
    double reprepareSampleRate = 0.0;
};

// Keeps test names readable in failure reports instead of a byte dump.
inline void PrintTo (const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

using Rendering = std::vector<std::vector<float>>; // one vector per channel

std::vector<Scenario> modelScenarios();

void setParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float rawValue);
reference::Settings readSettings (juce::AudioProcessorValueTreeState& parameters);

// Renders the scenario with the model, taking each block's settings from the given parameters
// (which must already hold the scenario's settings; its changes are applied to them as it goes).
Rendering renderModel (const Scenario& scenario, juce::AudioProcessorValueTreeState& parameters);

struct Mismatch
{
    std::size_t count = 0;
    std::size_t index = 0;
    float actual = 0.0f;
    float expected = 0.0f;
    float largest = 0.0f;
};

// Counts samples that differ in any bit (a length difference counts every missing sample).
Mismatch firstMismatch (const std::vector<float>& actual, const std::vector<float>& expected);
double peakOf (const Rendering& rendering);
} // namespace tovrakolt::test
