/*
 * Builds small WAV files in memory and hands them to openWav, to check which are refused, which
 * are read and when a warning comes with them. wavBytes joins chunks into a file, and each chunk
 * may claim a size other than its real one; formatPayload, extensiblePayload and pcmData supply
 * the contents. The bytes then go one of two ways: refusalOf turns a thrown RenderError into its
 * message, while open reads the accepted audio into a buffer. The input is a memory stream, so
 * "in.wav" is just a name for the messages to quote.
 */
#include "tools/RenderError.h"
#include "tools/WavInput.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The effect renderer's WAV input, from bytes made here: what is refused with which message, and
// what a header that promises more than the file holds turns into.
namespace tovrakolt::render
{
namespace
{
struct Chunk
{
    // Needs at least four characters, because wavBytes copies four bytes from it without checking;
    // "fmt " therefore keeps its trailing space.
    std::string id;
    juce::MemoryBlock payload;
    std::optional<juce::uint32> claimedSize = std::nullopt; // the size field, if not the payload's
};

// Gives the 16-byte basic format chunk, little-endian. Byte rate and frame size are derived from
// the other values: 2 channels of 16 bits at 44100 Hz give 176400 bytes per second and 4 bytes per
// frame. Nothing is validated, so the tests can also ask for 0 channels or 12 bits.
juce::MemoryBlock formatPayload (int tag, int channels, juce::uint32 rate, int bits)
{
    juce::MemoryOutputStream out;
    out.writeShort (static_cast<short> (tag));
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate) * channels * bits / 8);
    out.writeShort (static_cast<short> (channels * bits / 8));
    out.writeShort (static_cast<short> (bits));
    return out.getMemoryBlock();
}

// WAVE_FORMAT_EXTENSIBLE with a sub-format GUID whose first field is `subFormat`.
juce::MemoryBlock extensiblePayload (int channels, juce::uint32 rate, int bits, juce::uint32 subFormat, bool standardGuid = true)
{
    juce::MemoryOutputStream out;
    out << formatPayload (0xfffe, channels, rate, bits);
    // Counts the extension bytes that follow this field: 2 for the valid bits, 4 for the channel
    // mask and 16 for the GUID, making a 40-byte chunk in all.
    out.writeShort (22);
    out.writeShort (static_cast<short> (bits));
    // The channel mask, front left and front right. It stays the same whatever `channels` says.
    out.writeInt (3);
    out.writeInt (static_cast<int> (subFormat));
    unsigned char tail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    // Changes the last GUID byte and leaves `subFormat` alone, so a reader that looks at the first
    // field only would still take the chunk for a known format.
    if (! standardGuid)
        tail[11] ^= 0x55;
    out.write (tail, sizeof (tail));
    return out.getMemoryBlock();
}

// The bytes step by 7 and wrap at 256, so all 256 values occur before the pattern repeats and
// shifted or missing data shows up in a comparison. Also used as filler for chunks that hold no
// audio.
juce::MemoryBlock pcmData (int numBytes)
{
    juce::MemoryBlock data (static_cast<size_t> (numBytes));
    for (int i = 0; i < numBytes; ++i)
        data[static_cast<size_t> (i)] = static_cast<char> (i * 7);
    return data;
}

juce::MemoryBlock wavBytes (const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE")
{
    juce::MemoryOutputStream body;
    for (const auto& chunk : chunks)
    {
        body.write (chunk.id.data(), 4);
        // Only the size field follows the claim. The payload, its padding and the RIFF size below
        // go by the bytes really present, so a false claim is the one thing wrong with the file.
        body.writeInt (static_cast<int> (chunk.claimedSize.value_or (static_cast<juce::uint32> (chunk.payload.getSize()))));
        body << chunk.payload;
        // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's size
        // field: 99 bytes of data are stored as 100 but still announced as 99.
        if (chunk.payload.getSize() % 2 != 0)
            body.writeByte (0);
    }
    juce::MemoryOutputStream file;
    file.write (riff, 4);
    // The RIFF size covers everything after this field, hence the 4 extra bytes for the "WAVE"
    // tag.
    file.writeInt (static_cast<int> (body.getDataSize() + 4));
    file.write (wave, 4);
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

// Four bytes per frame, so the 400-byte data chunks used with it hold 100 frames.
const Chunk stereo16 { "fmt ", formatPayload (1, 2, 44100, 16) };

// Returns the message if openWav throws a RenderError, or nothing if it accepts the bytes. Any
// other exception passes through and fails the test.
std::optional<std::string> refusalOf (const juce::MemoryBlock& bytes, const LengthLimit& limit = {})
{
    try
    {
        openWav (std::make_unique<juce::MemoryInputStream> (bytes, true), "in.wav", limit);
    }
    catch (const RenderError& error)
    {
        return std::string (error.what());
    }
    return std::nullopt;
}

TEST (WavInputTest, EachRefusalSaysWhatIsWrong)
{
    // Eight bytes, just the start of a MIDI header: the "MThd" tag and a big-endian length. That
    // must be enough for the message to name the file type.
    juce::MemoryOutputStream midi;
    midi.write ("MThd", 4);
    midi.writeIntBigEndian (6);

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        // Only has to occur somewhere in the message, so some rows give a whole sentence and
        // others just the telling part.
        const char* mentions;
    } cases[] = {
        { "64-bit float", wavBytes ({ { "fmt ", formatPayload (3, 2, 44100, 64) }, { "data", pcmData (160) } }),
          "64-bit float WAV is not supported (in.wav); float input must be 32-bit" },
        { "16-bit float", wavBytes ({ { "fmt ", formatPayload (3, 1, 44100, 16) }, { "data", pcmData (160) } }),
          "16-bit float WAV is not supported" },
        { "12-bit integer", wavBytes ({ { "fmt ", formatPayload (1, 1, 44100, 12) }, { "data", pcmData (160) } }),
          "12-bit integer WAV is not supported" },
        { "extensible 64-bit float", wavBytes ({ { "fmt ", extensiblePayload (2, 48000, 64, 3) }, { "data", pcmData (160) } }),
          "64-bit float WAV is not supported" },
        { "extensible of unknown kind", wavBytes ({ { "fmt ", extensiblePayload (2, 48000, 16, 1, false) }, { "data", pcmData (160) } }),
          "unknown extensible sub-format" },
        { "A-law", wavBytes ({ { "fmt ", formatPayload (6, 1, 8000, 8) }, { "data", pcmData (160) } }),
          "compressed WAV (A-law) is not supported" },
        { "unknown compression", wavBytes ({ { "fmt ", formatPayload (0x1234, 1, 8000, 8) }, { "data", pcmData (160) } }),
          "compressed WAV (format tag 0x1234)" },
        { "four channels", wavBytes ({ { "fmt ", formatPayload (1, 4, 44100, 16) }, { "data", pcmData (160) } }),
          "in.wav has 4 channels; only mono and stereo input is supported" },
        { "no channels", wavBytes ({ { "fmt ", formatPayload (1, 0, 44100, 16) }, { "data", pcmData (160) } }),
          "has 0 channels" },
        { "rate too low", wavBytes ({ { "fmt ", formatPayload (1, 1, 4000, 16) }, { "data", pcmData (160) } }),
          "sample rate of 4000 Hz; supported are 8000 to 384000" },
        { "format chunk too short", wavBytes ({ { "fmt ", pcmData (12) }, { "data", pcmData (160) } }),
          "format chunk is too short" },
        { "no data chunk", wavBytes ({ stereo16, { "LIST", pcmData (20) } }), "holds no audio data" },
        { "no chunks at all", wavBytes ({}), "has no format chunk" },
        { "data before format", wavBytes ({ { "data", pcmData (160) }, stereo16 }), "audio data comes before its format chunk" },
        { "chunk runs past the end", wavBytes ({ stereo16, { "LIST", pcmData (20), 100000u }, { "data", pcmData (160) } }),
          "in.wav is damaged: its \"LIST\" chunk runs past the end of the file" },
        { "a MIDI file", midi.getMemoryBlock(), "in.wav is a MIDI file, not a WAV file" },
        { "RIFF but not WAVE", wavBytes ({ stereo16 }, "RIFF", "AVI "), "not a WAV file" },
        { "empty", juce::MemoryBlock(), "in.wav is empty" },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto refusal = refusalOf (row.bytes);
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE (refusal.has_value());
        EXPECT_NE (refusal->find (row.mentions), std::string::npos) << *refusal;
    }
}

// What a test needs from an opened file, copied out so that it outlives the reader.
struct Opened
{
    juce::AudioBuffer<float> audio;
    juce::String warning;
    double sampleRate = 0.0;
};

// The counterpart of refusalOf for files that should be accepted; a RenderError is not caught here
// and fails the test. The buffer takes its size from the reader's own channel count and length, so
// these show how many frames openWav settled on.
Opened open (const juce::MemoryBlock& bytes, const LengthLimit& limit = {})
{
    auto input = openWav (std::make_unique<juce::MemoryInputStream> (bytes, true), "in.wav", limit);
    Opened opened;
    opened.warning = input.warning;
    opened.sampleRate = input.reader->sampleRate;
    opened.audio.setSize (static_cast<int> (input.reader->numChannels), static_cast<int> (input.reader->lengthInSamples));
    input.reader->read (&opened.audio, 0, opened.audio.getNumSamples(), 0, true, true);
    return opened;
}

// The frame counts follow from data size over frame size: 600 bytes of 24-bit stereo at 6 bytes
// each make 100 frames. The odd-sized chunks, 33 and 99 bytes, check that padding is skipped and
// not counted as audio. An oversized "LIST" claim is harmless here because it comes after the
// data, whereas the refusal test places one before it.
TEST (WavInputTest, AcceptedLayoutsAreReadWithTheirOwnRateAndChannels)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        int channels, frames;
        double rate;
    } cases[] = {
        { "16-bit stereo", wavBytes ({ stereo16, { "data", pcmData (400) } }), 2, 100, 44100.0 },
        { "8-bit mono at 8 kHz", wavBytes ({ { "fmt ", formatPayload (1, 1, 8000, 8) }, { "data", pcmData (99) } }), 1, 99, 8000.0 },
        { "extensible 32-bit float", wavBytes ({ { "fmt ", extensiblePayload (2, 96000, 32, 3) }, { "data", pcmData (800) } }), 2, 100, 96000.0 },
        { "24-bit with chunks around the data",
          wavBytes ({ { "bext", pcmData (33) }, { "fmt ", formatPayload (1, 2, 48000, 24) }, { "data", pcmData (600) },
                      { "LIST", pcmData (10), 1000000u } }),
          2, 100, 48000.0 },
        { "streamed, length left open", wavBytes ({ stereo16, { "data", pcmData (400), 0xffffffffu } }), 2, 100, 44100.0 },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto opened = open (row.bytes);
        EXPECT_EQ (opened.audio.getNumChannels(), row.channels);
        EXPECT_EQ (opened.audio.getNumSamples(), row.frames);
        EXPECT_EQ (opened.sampleRate, row.rate);
        // Holds for the open-ended length too: a data size of 0xffffffff is taken as unknown, not
        // as a broken promise.
        EXPECT_EQ (opened.warning, "");
    }
}

TEST (WavInputTest, HeaderPromisingFourGigabytesGivesWhatIsThereWithAWarning)
{
    // 400 bytes of 16-bit stereo: 100 frames, the header claims 0xfffffff0 bytes.
    const auto bytes = wavBytes ({ stereo16, { "data", pcmData (400), 0xfffffff0u } });
    // The same audio with a truthful header, as the reference for the samples.
    const auto honest = open (wavBytes ({ stereo16, { "data", pcmData (400) } }));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto opened = open (bytes);
    // Opening and reading must take time in line with the 400 bytes present, not with the 4 GB
    // claimed.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);

    // Must hold before the loop below indexes 100 samples per channel.
    ASSERT_EQ (opened.audio.getNumSamples(), 100);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (opened.audio.getSample (channel, i), honest.audio.getSample (channel, i)) << i;
    // The promised count is 0xfffffff0, or 4294967280 bytes, divided by 4 bytes per frame.
    EXPECT_TRUE (opened.warning.contains ("in.wav: the header promises 1073741820 sample frames but the file holds only 100"))
        << opened.warning;
}

TEST (WavInputTest, AudioLongerThanTheLimitIsRefusedAndTheLimitCountsWhatIsThere)
{
    // Two seconds of 8-bit mono at 8 kHz.
    const auto twoSeconds = wavBytes ({ { "fmt ", formatPayload (1, 1, 8000, 8) }, { "data", pcmData (16000) } });
    // 16000 one-byte frames at 8000 Hz last 2 s, which is over the limit of 1.5 and under the 2.5
    // used below.
    const auto refusal = refusalOf (twoSeconds, { 1.5, 0.0 });
    ASSERT_TRUE (refusal.has_value());
    EXPECT_NE (refusal->find ("in.wav lasts 2 s"), std::string::npos) << *refusal;
    EXPECT_FALSE (refusalOf (twoSeconds, { 2.5, 0.0 }).has_value());

    // Claiming an hour but holding two seconds: within the limit, since only what is there is played.
    const auto claimsAnHour = wavBytes ({ { "fmt ", formatPayload (1, 1, 8000, 8) }, { "data", pcmData (16000), 3600u * 8000u } });
    EXPECT_FALSE (refusalOf (claimsAnHour, { 2.5, 0.0 }).has_value());
}
} // namespace
} // namespace tovrakolt::render
