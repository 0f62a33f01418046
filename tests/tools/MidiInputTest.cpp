// The renderers' MIDI file reading, from bytes made here: damaged files are refused saying where,
// system-exclusive packets and escapes are placed where they belong, well-formed files play as
// JUCE's reader plays them, and a storm of notes at one tick is read and handed out whole.
#include "tools/MidiInput.h"
#include "tools/RenderError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovrakolt::render
{
namespace
{
using Bytes = std::vector<int>;

juce::MemoryBlock midiFile (int format, int division, const std::vector<Bytes>& tracks, int declaredTracks = -1)
{
    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (static_cast<short> (format));
    file.writeShortBigEndian (static_cast<short> (declaredTracks >= 0 ? declaredTracks : static_cast<int> (tracks.size())));
    file.writeShortBigEndian (static_cast<short> (division));
    for (const auto& track : tracks)
    {
        file.write ("MTrk", 4);
        file.writeIntBigEndian (static_cast<int> (track.size()));
        for (const auto byte : track)
            file.writeByte (static_cast<char> (byte));
    }
    return file.getMemoryBlock();
}

// One track of events (delta times included), ended by an end-of-track event.
juce::MemoryBlock oneTrack (Bytes events)
{
    events.insert (events.end(), { 0x00, 0xff, 0x2f, 0x00 });
    return midiFile (0, 480, { events });
}

MidiPerformance read (const juce::MemoryBlock& bytes, double sampleRate = 48000.0)
{
    juce::MemoryInputStream stream (bytes, false);
    return readMidi (stream, "song.mid", sampleRate, { LengthLimit::largestMaxSeconds, 0.0 });
}

std::optional<std::string> errorReading (const juce::MemoryBlock& bytes)
{
    try
    {
        read (bytes);
    }
    catch (const RenderError& error)
    {
        return std::string (error.what());
    }
    return std::nullopt;
}

struct DamagedFile
{
    const char* what;
    juce::MemoryBlock bytes;
    const char* mentions;
};

void PrintTo (const DamagedFile& file, std::ostream* out) { *out << file.what; }

class DamagedMidiFileTest : public ::testing::TestWithParam<DamagedFile>
{
};

// The track's data starts at byte 22: 14 of the header, 8 of the track's chunk header.
TEST_P (DamagedMidiFileTest, isRefusedSayingWhereAndWhat)
{
    const auto error = errorReading (GetParam().bytes);
    ASSERT_TRUE (error.has_value()) << "the file was read";
    EXPECT_EQ (error->rfind ("song.mid is not a standard MIDI file: ", 0), 0u) << *error;
    EXPECT_NE (error->find (GetParam().mentions), std::string::npos) << *error;
}

juce::MemoryBlock withTrackLength (juce::MemoryBlock file, juce::uint32 length)
{
    for (int i = 0; i < 4; ++i)
        file[18 + static_cast<std::size_t> (i)] = static_cast<char> ((length >> (24 - 8 * i)) & 0xffu);
    return file;
}

INSTANTIATE_TEST_SUITE_P (
    Files, DamagedMidiFileTest,
    ::testing::Values (
        DamagedFile { "a data byte without a status", oneTrack ({ 0x00, 0x3c, 0x64 }), "track 1, byte 23: a data byte with no status byte before it" },
        DamagedFile { "a status byte among data bytes", oneTrack ({ 0x00, 0x90, 0x3c, 0x90, 0x40 }), "byte 25: a status byte where a data byte belongs" },
        DamagedFile { "a meta event longer than its track", oneTrack ({ 0x00, 0xff, 0x01, 0x7f, 'a' }), "byte 23: a meta event of 127 bytes runs past the end of the track" },
        DamagedFile { "a system-exclusive length past the track", oneTrack ({ 0x00, 0xf0, 0x40, 0x43 }), "a system-exclusive message of 64 bytes runs past" },
        DamagedFile { "an F7 length past the track", oneTrack ({ 0x00, 0xf7, 0x40, 0x43 }), "a system-exclusive message of 64 bytes runs past" },
        DamagedFile { "a system-exclusive message never ended", oneTrack ({ 0x00, 0xf0, 0x02, 0x43, 0x12, 0x00, 0x90, 0x3c, 0x64 }), "byte 23: a system-exclusive message is never ended" },
        DamagedFile { "a tempo of 0", oneTrack ({ 0x00, 0xff, 0x51, 0x03, 0x00, 0x00, 0x00 }), "a tempo of 0 microseconds per quarter note" },
        DamagedFile { "a tempo of two bytes", oneTrack ({ 0x00, 0xff, 0x51, 0x02, 0x07, 0xa1 }), "a tempo event of 2 bytes, not 3" },
        DamagedFile { "a system common byte", oneTrack ({ 0x00, 0xf4 }), "0xF4 is not a status byte a MIDI file may hold" },
        DamagedFile { "a delta time of five bytes", oneTrack ({ 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3c, 0x64 }), "a delta time runs over more than four bytes" },
        DamagedFile { "a track ending inside a note", midiFile (0, 480, { { 0x00, 0x90, 0x3c } }), "the track ends inside a channel message" },
        DamagedFile { "a track longer than the file", withTrackLength (oneTrack ({ 0x00, 0x90, 0x3c, 0x64 }), 1000), "is 1000 bytes long, more than the file holds after it" },
        DamagedFile { "fewer tracks than declared", midiFile (1, 480, { { 0x00, 0xff, 0x2f, 0x00 } }, 2), "it declares 2 tracks but holds 1" },
        DamagedFile { "no ticks per SMPTE frame", midiFile (0, 0xe700, { { 0x00, 0xff, 0x2f, 0x00 } }), "SMPTE time division has 0 ticks per frame" }),
    [] (const auto& instance)
    {
        std::string name = instance.param.what;
        for (auto& c : name)
            if (! std::isalnum (static_cast<unsigned char> (c)))
                c = '_';
        return name;
    });

TEST (MidiInputTest, SystemExclusivePacketsAndEscapesArePlacedWhereTheyBelong)
{
    // 480 ticks per quarter note at 120 bpm: a tick is 1/960 s, 50 samples at 48 kHz.
    const auto performance = read (oneTrack ({
        0x00, 0x90, 0x3c, 0x64,                   // C4 on
        0x00, 0xf0, 0x03, 0x43, 0x12, 0x00,       // a system-exclusive message begun, not ended
        0x0a, 0xf7, 0x02, 0x00, 0xf7,             // its continuation and end, 10 ticks later
        0x0a, 0xf7, 0x01, 0xf8,                   // an escaped timing clock, 10 ticks later
        0x0a, 0xf7, 0x02, 0xf8, 0xf8,             // two escaped bytes that are not one message
        0x83, 0x42, 0x80, 0x3c, 0x00,             // C4 off at tick 480
    }));

    ASSERT_EQ (performance.events.size(), 4u);
    EXPECT_TRUE (performance.events[0].message.isNoteOn());
    EXPECT_EQ (performance.events[0].samplePosition, 0);

    const auto& sysex = performance.events[1].message;
    ASSERT_TRUE (sysex.isSysEx());
    EXPECT_EQ (juce::MemoryBlock (sysex.getRawData(), static_cast<std::size_t> (sysex.getRawDataSize())),
               juce::MemoryBlock ("\xf0\x43\x12\x00\x00\xf7", 6));
    EXPECT_EQ (performance.events[1].samplePosition, 500);

    EXPECT_TRUE (performance.events[2].message.isMidiClock());
    EXPECT_EQ (performance.events[2].samplePosition, 1000);

    EXPECT_TRUE (performance.events[3].message.isNoteOff());
    EXPECT_EQ (performance.events[3].samplePosition, 24000);
    EXPECT_EQ (performance.lengthInSamples, 24000);
}

TEST (MidiInputTest, RunningStatusCarriesOverMetaAndSystemExclusiveEvents)
{
    const auto performance = read (oneTrack ({
        0x00, 0x90, 0x3c, 0x64,
        0x00, 0xff, 0x01, 0x02, 'h', 'i',   // a text event
        0x00, 0xf0, 0x02, 0x7e, 0xf7,       // a complete system-exclusive message
        0x60, 0x3c, 0x00,                   // C4 off as a note-on of velocity 0, in running status
    }));
    ASSERT_EQ (performance.events.size(), 3u);
    EXPECT_TRUE (performance.events[2].message.isNoteOff());
    EXPECT_EQ (performance.events[2].message.getNoteNumber(), 0x3c);
}

//==============================================================================
// What the renderers played before reading files themselves: JUCE's MidiFile, as it was used.
MidiPerformance readWithJuceMidiFile (const juce::MemoryBlock& bytes, double sampleRate)
{
    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile file;
    EXPECT_TRUE (file.readFrom (stream));
    file.convertTimestampTicksToSeconds();
    MidiPerformance performance;
    double lastTime = 0.0;
    for (int track = 0; track < file.getNumTracks(); ++track)
        for (const auto* holder : *file.getTrack (track))
        {
            lastTime = std::max (lastTime, holder->message.getTimeStamp());
            if (! holder->message.isMetaEvent())
                performance.events.push_back ({ holder->message, samplePositionOf (holder->message.getTimeStamp(), sampleRate) });
        }
    std::stable_sort (performance.events.begin(), performance.events.end(),
                      [] (const ScheduledMidi& a, const ScheduledMidi& b) { return a.samplePosition < b.samplePosition; });
    performance.lengthInSamples = samplePositionOf (lastTime, sampleRate);
    return performance;
}

// A file as a sequencer writes it: several tracks of notes on few keys with short gaps, so that
// notes of one key start and stop at the same tick or start again before they stop; controllers,
// a pitch wheel, system-exclusive messages, tempo changes and time signatures.
juce::MemoryBlock randomWellFormedFile (juce::Random& random)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (random.nextBool() ? 96 : 480);
    const auto numTracks = 1 + random.nextInt (3);
    for (int t = 0; t < numTracks; ++t)
    {
        juce::MidiMessageSequence track;
        double tick = 0.0;
        for (int i = 0; i < 300; ++i)
        {
            tick += random.nextInt (4) == 0 ? 0.0 : static_cast<double> (random.nextInt (40));
            const auto channel = 1 + random.nextInt (2);
            const auto note = 60 + random.nextInt (4);
            juce::MidiMessage message;
            switch (random.nextInt (10))
            {
                case 0: message = juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0); break;
                case 1: message = juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)); break;
                case 2: message = juce::MidiMessage::createSysExMessage ("\x43\x10\x4c", 3); break;
                case 3: message = juce::MidiMessage::tempoMetaEvent (200000 + random.nextInt (1000000)); break;
                case 4: message = juce::MidiMessage::timeSignatureMetaEvent (3, 4); break;
                case 5: case 6: message = juce::MidiMessage::noteOff (channel, note, static_cast<juce::uint8> (random.nextInt (2) * 64)); break;
                default: message = juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (random.nextInt (128))); break;
            }
            track.addEvent (message, tick);
        }
        file.addTrack (track);
    }
    juce::MemoryOutputStream out;
    EXPECT_TRUE (file.writeTo (out));
    return out.getMemoryBlock();
}

TEST (MidiInputTest, WellFormedFilesPlayAsJucesReaderPlaysThem)
{
    juce::Random random (42);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE ("file " + std::to_string (round));
        const auto bytes = randomWellFormedFile (random);
        const auto ours = read (bytes, 44100.0);
        const auto juces = readWithJuceMidiFile (bytes, 44100.0);

        EXPECT_EQ (ours.lengthInSamples, juces.lengthInSamples);
        ASSERT_EQ (ours.events.size(), juces.events.size());
        for (std::size_t i = 0; i < ours.events.size(); ++i)
        {
            const auto& a = ours.events[i];
            const auto& b = juces.events[i];
            ASSERT_EQ (a.samplePosition, b.samplePosition) << "event " << i;
            ASSERT_EQ (juce::MemoryBlock (a.message.getRawData(), static_cast<std::size_t> (a.message.getRawDataSize())),
                       juce::MemoryBlock (b.message.getRawData(), static_cast<std::size_t> (b.message.getRawDataSize())))
                << "event " << i << ": " << a.message.getDescription() << " against " << b.message.getDescription();
        }
    }
}

//==============================================================================
// Note-ons at tick 0 cycling over 60 keys, none let go, then the end a quarter note later.
juce::MemoryBlock noteStorm (int numNoteOns)
{
    Bytes events;
    events.reserve (static_cast<std::size_t> (numNoteOns) * 4 + 8);
    for (int i = 0; i < numNoteOns; ++i)
        events.insert (events.end(), { 0x00, 0x90, 36 + i % 60, 100 });
    events.insert (events.end(), { 0x83, 0x60, 0xff, 0x2f, 0x00 });
    return midiFile (0, 480, { events });
}

TEST (MidiInputTest, NotesStruckAgainBeforeTheyEndAreLetGoFirst)
{
    const auto performance = read (noteStorm (61));
    ASSERT_EQ (performance.events.size(), 62u); // the 61st note-on strikes the first key again
    EXPECT_TRUE (performance.events[60].message.isNoteOff());
    EXPECT_EQ (performance.events[60].message.getNoteNumber(), 36);
    EXPECT_TRUE (performance.events[61].message.isNoteOn());
    EXPECT_EQ (performance.events[61].message.getNoteNumber(), 36);
}

TEST (MidiInputTest, ABlockHoldsItsEventsInOrderAsMidiBufferAddEventPlacesThem)
{
    const auto performance = read (noteStorm (2000));
    MidiScheduler scheduler (performance.events);
    juce::MidiBuffer block;
    scheduler.fillBlock (block, 0, 512);

    juce::MidiBuffer reference;
    for (const auto& event : performance.events)
        reference.addEvent (event.message, static_cast<int> (event.samplePosition));
    EXPECT_EQ (block.data, reference.data);
}

// 400,000 note-ons at one tick: reading them and handing them out as one block takes time in
// proportion to their number (paired up and put into a MIDI buffer one by one, it took minutes).
TEST (MidiInputTest, AStormOfNotesAtOneTickIsReadAndHandedOutWhole)
{
    constexpr int numNoteOns = 400000;
    const auto performance = read (noteStorm (numNoteOns));
    ASSERT_EQ (performance.events.size(), static_cast<std::size_t> (2 * numNoteOns - 60));

    MidiScheduler scheduler (performance.events);
    juce::MidiBuffer block;
    scheduler.fillBlock (block, 0, 512);
    EXPECT_EQ (block.getNumEvents(), 2 * numNoteOns - 60);
    EXPECT_EQ (block.getLastEventTime(), 0);
    EXPECT_EQ (performance.lengthInSamples, 24000);
}
} // namespace
} // namespace tovrakolt::render
