#pragma once

#include "tools/CommandLine.h"
#include "tools/LengthLimit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Reading a standard MIDI file into events on sample positions, and handing them out block by block.
namespace tovrakolt::render
{
struct ScheduledMidi
{
    juce::MidiMessage message;
    juce::int64 samplePosition = 0;
};

// All channel and system-exclusive events of a MIDI file, every track merged and in time order, with
// their times taken through the file's tempo map. Meta events only count for the file's length.
struct MidiPerformance
{
    std::vector<ScheduledMidi> events;
    juce::int64 lengthInSamples = 0; // position of the file's last event of any kind
};

constexpr juce::int64 maxMidiFileBytes = 64 * 1024 * 1024;

// Parses the bytes of a MIDI file. `name` is used in messages. Throws RenderError if it is not a
// standard MIDI file or if it lasts longer than the limit allows (checked before any event is
// placed, so that one huge delta time costs nothing).
MidiPerformance readMidi (juce::InputStream& stream, const juce::String& name, double sampleRate, const LengthLimit& limit);

// The same for a file or standard input.
MidiPerformance readMidiFile (const FileArgument& source, double sampleRate, const LengthLimit& limit);

// Position of a time in seconds: rounded to the nearest sample.
juce::int64 samplePositionOf (double seconds, double sampleRate);

// Hands out the events of consecutive blocks, positioned relative to each block's start.
class MidiScheduler
{
public:
    explicit MidiScheduler (const std::vector<ScheduledMidi>& events);

    // Fills `destination` (cleared first) with the events in [blockStart, blockStart + numSamples).
    void fillBlock (juce::MidiBuffer& destination, juce::int64 blockStart, int numSamples);

private:
    const std::vector<ScheduledMidi>& events;
    std::size_t next = 0;
};
} // namespace tovrakolt::render
