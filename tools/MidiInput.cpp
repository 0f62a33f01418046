#include "tools/MidiInput.h"

#include "tools/RenderError.h"
#include "tools/StandardStreams.h"
#include "tools/StopRequest.h"
#include "tools/TextNumbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tovrakolt::render
{
namespace
{
// The file is read here rather than by JUCE's MidiFile, which takes an F7 packet (a system-exclusive
// continuation or escape) for a one-byte message and reads its length and data as notes, stops
// silently at the first byte it cannot place, ignores the length of a system-exclusive message, and
// pairs notes in time quadratic in their number. Every length is checked against the bytes there
// are, and what is played is what JUCE's reader made of a well-formed file.

// An event that is played, at its tick within its track.
struct TrackEvent
{
    juce::int64 tick;
    juce::MidiMessage message;
};

// A point of the tempo map: a tempo event, or a time signature (which changes no tempo but is a
// point where JUCE's reader summed up the time so far, and so is one here too, for the same sums).
struct TempoPoint
{
    juce::int64 tick;
    double secondsPerQuarterNote; // 0 for a time signature
};

struct ParsedFile
{
    short timeFormat = 0;
    std::vector<std::vector<TrackEvent>> tracks;
    std::vector<TempoPoint> tempoPoints; // in the order of the tracks and of each track
    juce::int64 lastTick = 0;            // of any event, meta events included
};

constexpr int numKeys = 16 * 128;

bool isNoteOn (const juce::MidiMessage& m) { return m.isNoteOn(); }
bool isNoteOff (const juce::MidiMessage& m) { return m.isNoteOff(); }
int keyOf (const juce::MidiMessage& m) { return (m.getChannel() - 1) * 128 + m.getNoteNumber(); }

class SmfReader
{
public:
    SmfReader (const juce::MemoryBlock& data, const juce::String& fileName)
        : bytes (static_cast<const juce::uint8*> (data.getData())), size (data.getSize()), name (fileName)
    {
    }

    ParsedFile read()
    {
        ParsedFile file;
        findHeader();
        const auto headerLength = u32 ("the header's length");
        if (headerLength < 6 || headerLength > size - position)
            fail ("its header's length, " + juce::String (headerLength) + ", does not fit");
        const auto headerEnd = position + headerLength;
        const auto format = u16 ("the header");
        const auto declaredTracks = u16 ("the header");
        file.timeFormat = static_cast<short> (u16 ("the header"));
        position = headerEnd;
        if (format > 2)
            fail ("it is of format " + juce::String (format) + ", not 0, 1 or 2");
        if (format == 0 && declaredTracks != 1)
            fail ("it is of format 0 but declares " + tracks (declaredTracks));
        if (file.timeFormat < 0 && (file.timeFormat & 0xff) == 0)
            fail ("its SMPTE time division has 0 ticks per frame");

        // Chunks other than tracks are skipped, as the format asks; bytes after the last track are ignored.
        while (file.tracks.size() < declaredTracks)
        {
            if (size - position < 8)
                fail ("it declares " + tracks (declaredTracks) + " but holds " + juce::String (file.tracks.size()));
            const auto chunkStart = position;
            const bool isTrack = std::memcmp (bytes + position, "MTrk", 4) == 0;
            position += 4;
            const auto length = u32 ("a chunk's length");
            if (length > size - position)
                fail ("the chunk at byte " + juce::String (chunkStart) + " is " + juce::String (length)
                      + " bytes long, more than the file holds after it");
            const auto chunkEnd = position + length;
            if (isTrack)
                file.tracks.push_back (readTrack (chunkEnd, static_cast<int> (file.tracks.size()) + 1, file));
            position = chunkEnd;
        }
        return file;
    }

private:
    static juce::String tracks (int count) { return juce::String (count) + (count == 1 ? " track" : " tracks"); }

    [[noreturn]] void fail (const juce::String& why) const
    {
        throw RenderError (name + " is not a standard MIDI file: " + why);
    }

    [[noreturn]] void failInTrack (int track, std::size_t offset, const juce::String& why) const
    {
        fail ("track " + juce::String (track) + ", byte " + juce::String (offset) + ": " + why);
    }

    // Moves past "MThd", at the start or, in a RIFF file, within its first words, as JUCE's reader
    // accepts it.
    void findHeader()
    {
        if (size >= 4 && std::memcmp (bytes, "RIFF", 4) == 0)
            for (std::size_t word = 1; word <= 8 && (word + 1) * 4 <= size; ++word)
                if (std::memcmp (bytes + word * 4, "MThd", 4) == 0)
                {
                    position = word * 4 + 4;
                    return;
                }
        if (size < 4 || std::memcmp (bytes, "MThd", 4) != 0)
            fail ("it does not begin with \"MThd\"");
        position = 4;
    }

    juce::uint32 u32 (const char* what)
    {
        if (size - position < 4)
            fail ("it ends inside " + juce::String (what));
        const auto value = juce::ByteOrder::bigEndianInt (bytes + position);
        position += 4;
        return value;
    }

    juce::uint16 u16 (const char* what)
    {
        if (size - position < 2)
            fail ("it ends inside " + juce::String (what));
        const auto value = juce::ByteOrder::bigEndianShort (bytes + position);
        position += 2;
        return value;
    }

    // Within a track: a byte, a variable-length number of at most four bytes, a run of bytes.
    juce::uint8 byteOf (std::size_t end, int track, const char* what)
    {
        if (position >= end)
            failInTrack (track, position, "the track ends inside " + juce::String (what));
        return bytes[position++];
    }

    juce::uint32 variableLength (std::size_t end, int track, const char* what)
    {
        const auto start = position;
        juce::uint32 value = 0;
        for (int count = 0; count < 4; ++count)
        {
            const auto b = byteOf (end, track, what);
            value = (value << 7) | (b & 0x7fu);
            if ((b & 0x80u) == 0)
                return value;
        }
        failInTrack (track, start, juce::String (what) + " runs over more than four bytes");
    }

    const juce::uint8* run (std::size_t end, int track, juce::uint32 length, std::size_t eventStart, const char* what)
    {
        if (length > end - position)
            failInTrack (track, eventStart, juce::String (what) + " of " + juce::String (length)
                                                + " bytes runs past the end of the track");
        const auto* start = bytes + position;
        position += length;
        return start;
    }

    std::vector<TrackEvent> readTrack (std::size_t end, int track, ParsedFile& file)
    {
        std::vector<TrackEvent> events;
        juce::int64 tick = 0;
        juce::uint8 runningStatus = 0;
        std::vector<juce::uint8> openSystemExclusive; // a message begun in an F0 packet, not yet ended
        std::size_t openSystemExclusiveStart = 0;

        for (std::size_t count = 0; position < end; ++count)
        {
            if (count % 4096 == 0)
                throwIfStopped();
            tick += variableLength (end, track, "a delta time");
            file.lastTick = std::max (file.lastTick, tick);
            const auto eventStart = position;
            auto status = byteOf (end, track, "an event");

            if (status < 0x80)
            {
                // Running status: the byte read is the first data byte of another such message.
                if (runningStatus == 0)
                    failInTrack (track, eventStart, "a data byte with no status byte before it");
                --position;
                status = runningStatus;
            }

            if (status < 0xf0)
            {
                juce::uint8 message[3] = { status, 0, 0 };
                const int dataBytes = (status & 0xe0) == 0xc0 ? 1 : 2;
                for (int i = 1; i <= dataBytes; ++i)
                    if ((message[i] = byteOf (end, track, "a channel message")) >= 0x80)
                        failInTrack (track, position - 1, "a status byte where a data byte belongs");
                runningStatus = status;
                events.push_back ({ tick, juce::MidiMessage (message, 1 + dataBytes) });
            }
            else if (status == 0xf0 || status == 0xf7)
            {
                const auto length = variableLength (end, track, "a system-exclusive length");
                const auto* data = run (end, track, length, eventStart, "a system-exclusive message");
                const bool continues = status == 0xf7 && ! openSystemExclusive.empty();
                if (status == 0xf0)
                {
                    if (! openSystemExclusive.empty())
                        failInTrack (track, openSystemExclusiveStart, "a system-exclusive message is never ended");
                    openSystemExclusive.assign (1, 0xf0);
                    openSystemExclusiveStart = eventStart;
                }
                if (status == 0xf0 || continues)
                {
                    openSystemExclusive.insert (openSystemExclusive.end(), data, data + length);
                    // Complete with its final F7: played at the tick of its last packet.
                    if (openSystemExclusive.back() == 0xf7)
                    {
                        events.push_back ({ tick, juce::MidiMessage (openSystemExclusive.data(), static_cast<int> (openSystemExclusive.size())) });
                        openSystemExclusive.clear();
                    }
                }
                else if (length > 0 && data[0] >= 0x80 && data[0] != 0xf0 && data[0] != 0xf7
                         && static_cast<juce::uint32> (juce::MidiMessage::getMessageLengthFromFirstByte (data[0])) == length)
                {
                    // An escape holding one whole message is played; other escaped bytes are not.
                    events.push_back ({ tick, juce::MidiMessage (data, static_cast<int> (length)) });
                }
            }
            else if (status == 0xff)
            {
                const auto type = byteOf (end, track, "a meta event");
                const auto length = variableLength (end, track, "a meta event's length");
                const auto* data = run (end, track, length, eventStart, "a meta event");
                if (type == 0x2f)
                    break; // the end of the track: whatever follows in the chunk is not part of it
                if (type == 0x51)
                {
                    if (length != 3)
                        failInTrack (track, eventStart, "a tempo event of " + juce::String (length) + " bytes, not 3");
                    const auto microseconds = (static_cast<unsigned int> (data[0]) << 16) | (static_cast<unsigned int> (data[1]) << 8) | data[2];
                    if (microseconds == 0)
                        failInTrack (track, eventStart, "a tempo of 0 microseconds per quarter note");
                    file.tempoPoints.push_back ({ tick, microseconds / 1000000.0 });
                }
                else if (type == 0x58 && length == 4)
                {
                    file.tempoPoints.push_back ({ tick, 0.0 });
                }
            }
            else
            {
                failInTrack (track, eventStart, "0x" + juce::String::toHexString (status).toUpperCase()
                                                     + " is not a status byte a MIDI file may hold");
            }
        }

        if (! openSystemExclusive.empty())
            failInTrack (track, openSystemExclusiveStart, "a system-exclusive message is never ended");
        return events;
    }

    const juce::uint8* bytes;
    std::size_t size;
    const juce::String& name;
    std::size_t position = 0;
};

// Where notes of one key start and stop at the same tick, JUCE's reader moves the note-off before
// the note-on, so that a note struck again at the moment it is let go sounds on: the first note-on
// of the tick changes places with the last matching note-off after it, and so on until a note-on
// finds none. The same here, keeping per key the places of the note-offs at that tick.
void moveNoteOffsBeforeNoteOnsOfTheSameTick (std::vector<TrackEvent>& events)
{
    std::vector<std::vector<std::size_t>> noteOffsOfKey (numKeys);
    for (std::size_t begin = 0; begin < events.size();)
    {
        auto end = begin;
        while (end < events.size() && events[end].tick == events[begin].tick)
            ++end;

        for (auto i = begin; i < end; ++i)
            if (isNoteOff (events[i].message))
                noteOffsOfKey[static_cast<std::size_t> (keyOf (events[i].message))].push_back (i);

        for (auto i = begin; i < end; ++i)
        {
            if (! isNoteOn (events[i].message))
                continue;
            auto& noteOffs = noteOffsOfKey[static_cast<std::size_t> (keyOf (events[i].message))];
            if (noteOffs.empty() || noteOffs.back() < i)
                break;
            std::swap (events[i], events[noteOffs.back()]);
            noteOffs.pop_back();
        }

        for (auto i = begin; i < end; ++i)
            if (events[i].message.isNoteOnOrOff())
                noteOffsOfKey[static_cast<std::size_t> (keyOf (events[i].message))].clear();
        begin = end;
    }
}

// A note struck again before it was let go is let go first, as JUCE's reader does when it pairs
// note-ons with note-offs: a note-off is added just before the second note-on.
std::vector<TrackEvent> withNoteOffsBeforeRepeatedNoteOns (const std::vector<TrackEvent>& events)
{
    std::vector<TrackEvent> result;
    result.reserve (events.size());
    std::array<bool, numKeys> sounding {};
    for (const auto& event : events)
    {
        const auto& message = event.message;
        if (message.isNoteOnOrOff())
        {
            auto& keySounding = sounding[static_cast<std::size_t> (keyOf (message))];
            if (isNoteOn (message) && keySounding)
                result.push_back ({ event.tick, juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber()) });
            keySounding = isNoteOn (message);
        }
        result.push_back (event);
    }
    return result;
}

// Ticks to seconds through the tempo map of all tracks, with the sums in the order JUCE's reader
// makes them: a tempo of 120 bpm until the first tempo event, and of several points at one tick
// the last tempo event counts.
class TempoMap
{
public:
    TempoMap (short timeFormat, std::vector<TempoPoint> points)
        : format (timeFormat), tickLength (1.0 / (timeFormat & 0x7fff))
    {
        std::stable_sort (points.begin(), points.end(), [] (const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
        double secondsPerTick = 0.5 * tickLength;
        double elapsed = 0.0;
        juce::int64 lastTick = 0;
        for (std::size_t i = 0; i < points.size();)
        {
            const auto tick = points[i].tick;
            elapsed += static_cast<double> (tick - lastTick) * secondsPerTick;
            lastTick = tick;
            for (; i < points.size() && points[i].tick == tick; ++i)
                if (points[i].secondsPerQuarterNote > 0.0)
                    secondsPerTick = tickLength * points[i].secondsPerQuarterNote;
            segments.push_back ({ tick, elapsed, secondsPerTick });
        }
    }

    double seconds (juce::int64 tick) const
    {
        if (format < 0)
            return static_cast<double> (tick) / (-(format >> 8) * (format & 0xff));

        // The last point before the tick.
        const auto after = std::lower_bound (segments.begin(), segments.end(), tick,
                                             [] (const Segment& s, juce::int64 t) { return s.startTick < t; });
        if (after == segments.begin())
            return static_cast<double> (tick) * (0.5 * tickLength);
        const auto& segment = *std::prev (after);
        return segment.startSeconds + static_cast<double> (tick - segment.startTick) * segment.secondsPerTick;
    }

private:
    struct Segment
    {
        juce::int64 startTick;
        double startSeconds, secondsPerTick;
    };

    short format;
    double tickLength;
    std::vector<Segment> segments;
};
} // namespace

MidiPerformance readMidi (juce::InputStream& stream, const juce::String& name, double sampleRate, const LengthLimit& limit)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, maxMidiFileBytes);
    auto file = SmfReader (bytes, name).read();
    if (file.timeFormat == 0)
        throw RenderError (name + " has a time division of 0 ticks per quarter note");

    const TempoMap tempoMap (file.timeFormat, std::move (file.tempoPoints));
    const auto lastTime = tempoMap.seconds (file.lastTick);
    limit.check (name, lastTime);

    std::size_t numEvents = 0;
    for (auto& track : file.tracks)
    {
        moveNoteOffsBeforeNoteOnsOfTheSameTick (track);
        track = withNoteOffsBeforeRepeatedNoteOns (track);
        numEvents += track.size();
        throwIfStopped();
    }

    MidiPerformance performance;
    performance.events.reserve (numEvents);
    for (const auto& track : file.tracks)
        for (const auto& event : track)
            performance.events.push_back ({ event.message, samplePositionOf (tempoMap.seconds (event.tick), sampleRate) });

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

namespace
{
// MidiBuffer::addEvent looks for an event's place from the start of the buffer, so a block of n
// events would cost n² steps. The events come in time order here, so each is put at the end, in
// the buffer's own layout: the sample position, the size and the bytes. Like addEvent, a message of
// more than 65535 bytes is left out.
void appendInTimeOrder (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int samplePosition)
{
    const auto size = message.getRawDataSize();
    if (size <= 0 || size > 0xffff)
        return;
    const auto sizeField = static_cast<juce::uint16> (size);
    auto& data = buffer.data;
    const auto start = data.size();
    data.insertMultiple (start, 0, static_cast<int> (sizeof (juce::int32) + sizeof (juce::uint16)) + size);
    auto* at = data.begin() + start;
    const auto position = static_cast<juce::int32> (samplePosition);
    std::memcpy (at, &position, sizeof (position));
    std::memcpy (at + sizeof (position), &sizeField, sizeof (sizeField));
    std::memcpy (at + sizeof (position) + sizeof (sizeField), message.getRawData(), static_cast<std::size_t> (size));
}
} // namespace

MidiScheduler::MidiScheduler (const std::vector<ScheduledMidi>& eventsInTimeOrder) : events (eventsInTimeOrder) {}

void MidiScheduler::fillBlock (juce::MidiBuffer& destination, juce::int64 blockStart, int numSamples)
{
    destination.clear();
    const auto blockEnd = blockStart + numSamples;
    for (; next < events.size() && events[next].samplePosition < blockEnd; ++next)
    {
        const auto offset = std::max<juce::int64> (0, events[next].samplePosition - blockStart);
        appendInTimeOrder (destination, events[next].message, static_cast<int> (offset));
    }
}
} // namespace tovrakolt::render
