/*
 * Turns a WAV source into a juce::AudioFormatReader that sees a header rebuilt from checked
 * values. openWavFile picks the source stream for openWav, where inspectWav walks the chunks into
 * a WavLayout, the length limit is applied, and CheckedWavStream puts a new header before the
 * original sample bytes. Inspection has to come first and stop at the audio, because a pipe cannot
 * go back. For a source of unknown length, a shared StreamedInput tells the caller what has
 * arrived while the reader reads.
 */
#include "tools/WavInput.h"

#include "tools/RenderError.h"
#include "tools/StandardStreams.h"
#include "tools/TextNumbers.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt::render
{
namespace
{
constexpr juce::uint32 openLength = 0xffffffffu; // a streamed WAV's "until the end"
constexpr juce::int64 maxBytesBeforeStreamedAudio = 16 * 1024 * 1024;

// Takes little-endian header fields from the stream's current position, so the order of calls must
// match the order of the fields. A short read ends in a RenderError. It keeps references: the
// stream and the name must outlive it.
class ChunkReader
{
public:
    ChunkReader (juce::InputStream& source, const juce::String& sourceName) : stream (source), name (sourceName) {}

    juce::uint32 u32()
    {
        char bytes[4];
        readExactly (bytes, 4);
        return juce::ByteOrder::littleEndianInt (bytes);
    }

    juce::uint16 u16()
    {
        char bytes[2];
        readExactly (bytes, 2);
        return juce::ByteOrder::littleEndianShort (bytes);
    }

    juce::int64 i64()
    {
        const juce::uint64 low = u32();
        const juce::uint64 high = u32();
        // Clearing the top bit keeps the size from going negative; inspectWav would take a
        // negative one for a missing ds64 size.
        return static_cast<juce::int64> ((low | (high << 32)) & 0x7fffffffffffffffull);
    }

    juce::String fourCC()
    {
        char bytes[4];
        readExactly (bytes, 4);
        // Characters outside this set are dropped so that the id can be quoted in a message. An id
        // that loses one is shorter than four characters and so matches none of the known chunk
        // ids.
        return juce::String (juce::CharPointer_ASCII (bytes), 4).retainCharacters (
            " !#$%&()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_abcdefghijklmnopqrstuvwxyz{|}~");
    }

    void readExactly (void* destination, int numBytes)
    {
        if (stream.read (destination, numBytes) != numBytes)
            throw RenderError (name + " ends inside its header");
    }

    juce::InputStream& stream;
    const juce::String& name;
};

juce::String describeOtherFormat (const char* start, int size)
{
    // The length test keeps the comparison within the bytes that were really read, as a short file
    // may give fewer than twelve.
    const auto startsWith = [&] (const char* magic, int length) { return size >= length && std::equal (magic, magic + length, start); };
    if (startsWith ("MThd", 4))
        return "a MIDI file, not a WAV file";
    if (startsWith ("FORM", 4))
        return "an AIFF file, not a WAV file; only WAV is read";
    if (startsWith ("fLaC", 4))
        return "a FLAC file, not a WAV file; only WAV is read";
    if (startsWith ("OggS", 4))
        return "an Ogg file, not a WAV file; only WAV is read";
    if (startsWith ("ID3", 3))
        return "an MP3 file, not a WAV file; only WAV is read";
    if (size == 0)
        return "empty, not a WAV file";
    return "not a WAV file (it does not begin with a RIFF WAVE header)";
}

juce::String formatTagName (int tag)
{
    switch (tag)
    {
        case 0x0002: return "MS ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0055: return "MP3";
        default:     return "format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
    }
}

// The format chunk's fields; an extensible header's sub-format replaces the tag.
void readFormatChunk (ChunkReader& reader, juce::uint32 size, WavLayout& layout, const juce::String& name)
{
    // The basic fields take 16 bytes. A longer chunk needs no skipping here, since inspectWav
    // finds the next chunk from the declared size.
    if (size < 16)
        throw RenderError (name + " is damaged: its format chunk is too short");
    layout.formatTag = reader.u16();
    layout.numChannels = reader.u16();
    layout.sampleRate = static_cast<double> (reader.u32());
    reader.u32(); // bytes per second
    reader.u16(); // block align
    layout.bitsPerSample = reader.u16();

    if (layout.formatTag != 0xfffe)
        return;
    // 40 is the 16 basic bytes, 8 bytes of extension fields and the 16-byte sub-format GUID.
    if (size < 40)
        throw RenderError (name + " is damaged: its extensible format chunk is too short");
    reader.u16(); // extension size
    reader.u16(); // valid bits
    reader.u32(); // channel mask
    const auto subFormat = reader.u32();
    static constexpr unsigned char guidTail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    unsigned char tail[sizeof (guidTail)];
    reader.readExactly (tail, sizeof (tail));
    // The GUID's first four bytes hold the format tag if the other twelve match this tail. Another
    // GUID gives -1, which checkFormat reports as an unknown sub-format.
    layout.formatTag = std::equal (std::begin (guidTail), std::end (guidTail), tail) ? static_cast<int> (subFormat) : -1;
}

// Once this has passed, a frame has between 1 byte (mono, 8 bits) and 8 bytes (stereo, 32 bits),
// so inspectWav can divide by bytesPerFrame.
void checkFormat (const WavLayout& layout, const juce::String& name)
{
    const auto bits = layout.bitsPerSample;
    if (layout.formatTag == 3)
    {
        if (bits != 32)
            throw RenderError (juce::String (bits) + "-bit float WAV is not supported (" + name
                               + "); float input must be 32-bit");
    }
    else if (layout.formatTag == 1)
    {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            throw RenderError (juce::String (bits) + "-bit integer WAV is not supported (" + name
                               + "); integer input must have 8, 16, 24 or 32 bits");
    }
    else if (layout.formatTag == -1)
        throw RenderError (name + " uses an unknown extensible sub-format; only PCM and 32-bit float WAV are read");
    else
        throw RenderError ("compressed WAV (" + formatTagName (layout.formatTag) + ") is not supported (" + name
                           + "); only PCM and 32-bit float WAV are read");

    if (layout.numChannels < 1 || layout.numChannels > 2)
        throw RenderError (name + " has " + juce::String (layout.numChannels)
                           + " channels; only mono and stereo input is supported");
    if (layout.sampleRate < minSampleRate || layout.sampleRate > maxSampleRate)
        throw RenderError (name + " has a sample rate of " + formatNumber (layout.sampleRate) + " Hz; supported are "
                           + formatNumber (minSampleRate) + " to " + formatNumber (maxSampleRate));
}

// A fresh RF64 header with the format and the length that were found, followed by the data as it
// stands in the source: JUCE's reader sees only what was checked, never a foreign chunk.
class CheckedWavStream : public juce::InputStream
{
public:
    // A stream of unknown length gives `frames` as the most that is read of it, and keeps `arrived`
    // up to date as its audio is read.
    CheckedWavStream (std::unique_ptr<juce::InputStream> sourceStream, const WavLayout& layout, juce::int64 frames,
                      std::shared_ptr<StreamedInput> arrived = nullptr)
        : source (std::move (sourceStream)), dataStart (layout.dataStart),
          dataBytes (frames * layout.bytesPerFrame()), frameBytes (layout.bytesPerFrame()), streamed (std::move (arrived))
    {
        juce::MemoryOutputStream out (header, false);
        out.write ("RF64", 4);
        // Written as 0xffffffff, here and for the data chunk, which in RF64 refers the reader to
        // the 64-bit sizes in ds64. Lengths beyond 4 GB therefore need no second kind of header.
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        // Counts what follows the first 8 bytes: "WAVE" (4), the ds64 chunk (8 + 28), the fmt
        // chunk (8 + 16) and the data chunk's head (8). The whole header is thus 80 bytes long.
        out.writeInt64 (4 + 36 + 24 + 8 + dataBytes); // RIFF size
        out.writeInt64 (dataBytes);
        out.writeInt64 (frames);
        out.writeInt (0); // no table
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (static_cast<short> (layout.formatTag));
        out.writeShort (static_cast<short> (layout.numChannels));
        out.writeInt (static_cast<int> (layout.sampleRate));
        out.writeInt (static_cast<int> (layout.sampleRate) * frameBytes);
        out.writeShort (static_cast<short> (frameBytes));
        out.writeShort (static_cast<short> (layout.bitsPerSample));
        out.write ("data", 4);
        out.writeInt (-1);
        // Trims the block to the bytes written, which headerSize() relies on.
        out.flush();
    }

    juce::int64 getTotalLength() override { return headerSize() + dataBytes; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Only notes the position; the source is moved by the next read that reaches the audio. If
        // the source cannot go there, that read returns no audio bytes.
        position = std::clamp<juce::int64> (newPosition, 0, getTotalLength());
        return true;
    }

    // One call may span header and audio. From position 76 with maxBytes 100, it copies the last 4
    // of the 80 header bytes, then asks the source for up to 96 bytes from dataStart on.
    int read (void* destination, int maxBytes) override
    {
        auto* bytes = static_cast<char*> (destination);
        int done = 0;
        if (position < headerSize())
        {
            const auto fromHeader = static_cast<int> (std::min<juce::int64> (maxBytes, headerSize() - position));
            std::copy_n (static_cast<const char*> (header.getData()) + position, fromHeader, bytes);
            done = fromHeader;
            position += fromHeader;
        }
        const auto fromData = static_cast<int> (std::min<juce::int64> (maxBytes - done, getTotalLength() - position));
        if (fromData > 0 && source->setPosition (dataStart + position - headerSize()))
        {
            // A negative result from a failed read counts as nothing read, so the position does
            // not move back.
            const auto got = std::max (0, source->read (bytes + done, fromData));
            done += got;
            position += got;
            if (streamed != nullptr)
            {
                // Derived from the position, so reading a part again does not count it twice. An
                // incomplete frame is left out: 10 bytes of 4-byte frames count as 2.
                streamed->framesRead = (position - headerSize()) / frameBytes;
                // A short read is taken for the end of the stream, so the source has to fill the
                // request for as long as it has data.
                streamed->ended = got < fromData;
            }
        }
        return done;
    }

private:
    juce::int64 headerSize() const { return static_cast<juce::int64> (header.getSize()); }

    std::unique_ptr<juce::InputStream> source;
    juce::MemoryBlock header;
    juce::int64 dataStart, dataBytes, frameBytes;
    // Shared with the WavInput that openWav returns, because the reader owns this object; null for
    // a source of known length.
    std::shared_ptr<StreamedInput> streamed;
    juce::int64 position = 0;
};
} // namespace

WavLayout inspectWav (juce::InputStream& stream, const juce::String& name)
{
    const auto total = stream.getTotalLength();
    const bool lengthKnown = total >= 0;
    char start[12] = {};
    // The RIFF size in bytes 4 to 7 is not looked at; the chunk walk goes by the stream's own
    // length.
    const auto startSize = stream.read (start, sizeof (start));
    const bool isRf64 = startSize == 12 && std::equal (start, start + 4, "RF64");
    if (startSize < 12 || ! (isRf64 || std::equal (start, start + 4, "RIFF")) || ! std::equal (start + 8, start + 12, "WAVE"))
        throw RenderError (name + " is " + describeOtherFormat (start, startSize));

    ChunkReader reader (stream, name);
    WavLayout layout;
    bool hasFormat = false;
    juce::int64 rf64DataBytes = -1;
    // -2 means no data chunk was found, -1 a data chunk of open length, and 0 or more its size in
    // bytes.
    juce::int64 claimedBytes = -2;

    for (juce::int64 chunkStart = 12; ! lengthKnown || chunkStart + 8 <= total;)
    {
        // A stream is read as it comes, so what may come before the audio is bounded.
        if (! lengthKnown && chunkStart > maxBytesBeforeStreamedAudio)
            throw RenderError (name + " holds more than " + juce::String (maxBytesBeforeStreamedAudio / (1024 * 1024))
                               + " MB before its audio data");
        // The position is absolute, so it does not matter how much of the previous chunk was read.
        if (! stream.setPosition (chunkStart))
            throw RenderError (name + " ends inside its header");
        const auto id = reader.fourCC();
        const auto size = reader.u32();
        const auto payload = chunkStart + 8;

        if (id == "data")
        {
            if (! hasFormat)
                throw RenderError (name + " is damaged: its audio data comes before its format chunk");
            layout.dataStart = payload;
            // An RF64 data chunk with the open length takes its size from ds64, if that chunk came
            // earlier. Without it, the length counts as open.
            if (isRf64 && size == openLength && rf64DataBytes >= 0)
                claimedBytes = rf64DataBytes;
            else
                claimedBytes = size == openLength ? -1 : static_cast<juce::int64> (size);
            break;
        }
        // The data chunk has left the loop before this test: audio that is cut short is shortened
        // to what is there, not refused.
        if (lengthKnown && payload + size > total)
            throw RenderError (name + " is damaged: its " + quoted (id) + " chunk runs past the end of the file");

        if (id == "fmt ")
        {
            readFormatChunk (reader, size, layout, name);
            hasFormat = true;
        }
        else if (id == "ds64" && size >= 28)
        {
            reader.i64(); // RIFF size
            rf64DataBytes = reader.i64();
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk at 12
        // with size 5 puts the next at 12 + 8 + 5 + 1 = 26.
        chunkStart = payload + size + (size & 1u);
    }

    if (claimedBytes == -2)
        throw RenderError (name + (hasFormat ? " holds no audio data (it has no data chunk)"
                                             : " is damaged: it has no format chunk"));
    // Has to come before the divisions below, as a header with zero channels or bits would make
    // frameBytes zero.
    checkFormat (layout, name);

    const auto frameBytes = layout.bytesPerFrame();
    layout.claimedFrames = claimedBytes < 0 ? -1 : claimedBytes / frameBytes;
    if (lengthKnown)
    {
        const auto presentBytes = total - layout.dataStart;
        // With 4-byte frames, a claim of 1000 bytes and 600 bytes present give 250 claimed and 150
        // present frames. The division drops an incomplete last frame.
        layout.presentFrames = (claimedBytes < 0 ? presentBytes : std::min (claimedBytes, presentBytes)) / frameBytes;
    }
    return layout;
}

WavInput openWav (std::unique_ptr<juce::InputStream> stream, const juce::String& name, const LengthLimit& limit)
{
    // Leaves a stream standing at its first sample byte, so CheckedWavStream's first audio read
    // needs no step back.
    const auto layout = inspectWav (*stream, name);
    WavInput input;
    auto frames = layout.presentFrames;
    std::shared_ptr<StreamedInput> streamed;

    if (layout.presentFrames >= 0)
    {
        limit.check (name, static_cast<double> (layout.presentFrames) / layout.sampleRate);
        // An open length is -1 here and so gives no warning.
        if (layout.claimedFrames > layout.presentFrames)
            input.warning = name + ": the header promises " + juce::String (layout.claimedFrames)
                            + " sample frames but the file holds only " + juce::String (layout.presentFrames)
                            + "; rendering those";
    }
    else
    {
        // A stream's length shows only at its end. A header that gives none, or more than the limit
        // allows (a writer that could not know it may put the largest value there), means: until it
        // ends; a stream going on past the limit is refused then.
        const auto allowedFrames = std::max<juce::int64> (0, static_cast<juce::int64> (std::floor ((limit.maxSeconds - limit.tailSeconds) * layout.sampleRate)));
        streamed = std::make_shared<StreamedInput>();
        streamed->claimedFrames = layout.claimedFrames;
        streamed->allowedFrames = allowedFrames;
        // With a limit of 600 s, a tail of 5 s and 48000 Hz, 28560000 frames are allowed. A header
        // claiming 30000000 then gives a reader of 28560001 frames, and framesRead passing
        // allowedFrames shows that the stream was too long.
        if (layout.claimedFrames < 0 || layout.claimedFrames > allowedFrames)
        {
            streamed->claimedFrames = -1;
            frames = allowedFrames + 1; // one more, to see a stream that goes on
        }
        else
        {
            frames = layout.claimedFrames;
        }
        input.streamed = streamed;
    }

    juce::WavAudioFormat wav;
    // The reader takes over the new stream, and the true argument has JUCE delete it if no reader
    // can be made.
    input.reader.reset (wav.createReaderFor (new CheckedWavStream (std::move (stream), layout, frames, streamed), true));
    if (input.reader == nullptr)
        throw RenderError ("cannot read " + name);
    return input;
}

WavInput openWavFile (const FileArgument& source, const LengthLimit& limit)
{
    if (! source.standardStream)
    {
        if (source.file.isDirectory() || ! source.file.exists())
            throw RenderError ("cannot open " + source.name);
        // An existing path that is not a regular file falls through to the descriptor stream
        // below, which needs no seeking back.
        if (isRegularFile (source.file))
        {
            auto stream = std::make_unique<juce::FileInputStream> (source.file);
            if (! stream->openedOk())
                throw RenderError ("cannot open " + source.name);
            return openWav (std::move (stream), source.name, limit);
        }
    }
    // Standard input, a pipe, FIFO or device is read as its audio is rendered, after its header.
    return openWav (FileDescriptorInputStream::open (source), source.name, limit);
}
} // namespace tovrakolt::render
