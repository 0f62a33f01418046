#include "tools/MidiInput.h"

#include "tools/RenderError.h"
#include "tools/StandardStreams.h"
#include "tools/TextNumbers.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt::render
{
MidiPerformance readMidi (juce::InputStream& stream, const juce::String& name, double sampleRate, const LengthLimit& limit)
{
    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream))
        throw RenderError (name + " is not a standard MIDI file");
    if (midiFile.getTimeFormat() == 0)
        throw RenderError (name + " has a time division of 0 ticks per quarter note");
    midiFile.convertTimestampTicksToSeconds();

    double lastTime = 0.0;
    std::size_t numEvents = 0;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack (track))
        {
            // Written so that a NaN time counts as too long too.
            if (! (holder->message.getTimeStamp() <= lastTime))
                lastTime = holder->message.getTimeStamp();
            numEvents += holder->message.isMetaEvent() ? 0 : 1;
        }
    }
    limit.check (name, lastTime);

    MidiPerformance performance;
    performance.events.reserve (numEvents);
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        for (const auto* holder : *midiFile.getTrack (track))
            if (const auto& message = holder->message; ! message.isMetaEvent())
                performance.events.push_back ({ message, samplePositionOf (message.getTimeStamp(), sampleRate) });

    // Stable, so events at the same sample keep their order within a track, and tracks their order.
    std::stable_sort (performance.events.begin(), performance.events.end(),
                      [] (const ScheduledMidi& a, const ScheduledMidi& b) { return a.samplePosition < b.samplePosition; });
    performance.lengthInSamples = samplePositionOf (lastTime, sampleRate);
    return performance;
}

MidiPerformance readMidiFile (const FileArgument& source, double sampleRate, const LengthLimit& limit)
{
    const auto megabytes = juce::String (maxMidiFileBytes / (1024 * 1024)) + " MB";
    juce::MemoryBlock bytes;
    if (source.standardStream || (source.file.exists() && ! source.file.isDirectory() && ! isRegularFile (source.file)))
    {
        juce::MemoryOutputStream copy (bytes, false);
        if (! copyStreamInput (source, copy, maxMidiFileBytes))
            throw RenderError (source.name + " holds more than " + megabytes + ", too much for a MIDI file");
    }
    else
    {
        const auto& file = source.file;
        if (! file.existsAsFile())
            throw RenderError ("cannot open " + source.name);
        if (file.getSize() > maxMidiFileBytes)
            throw RenderError (source.name + " is larger than " + megabytes + ", too large for a MIDI file");
        if (! file.loadFileAsData (bytes))
            throw RenderError ("cannot read " + source.name);
    }

    juce::MemoryInputStream stream (bytes, false);
    return readMidi (stream, source.name, sampleRate, limit);
}

juce::int64 samplePositionOf (double seconds, double sampleRate)
{
    return static_cast<juce::int64> (std::llround (seconds * sampleRate));
}

MidiScheduler::MidiScheduler (const std::vector<ScheduledMidi>& eventsInTimeOrder) : events (eventsInTimeOrder) {}

void MidiScheduler::fillBlock (juce::MidiBuffer& destination, juce::int64 blockStart, int numSamples)
{
    destination.clear();
    const auto blockEnd = blockStart + numSamples;
    for (; next < events.size() && events[next].samplePosition < blockEnd; ++next)
    {
        const auto offset = std::max<juce::int64> (0, events[next].samplePosition - blockStart);
        destination.addEvent (events[next].message, static_cast<int> (offset));
    }
}
} // namespace tovrakolt::render
