/*
 * Checks StreamedWavOutputStream, which sits between JUCE's WAV writer and a stream that cannot go
 * back. It is told the number of audio bytes in advance, takes in the header the writer produces,
 * and passes it on once releaseHeader is called, before any audio is written. One test compares
 * the result with what JUCE writes to a seekable stream; the other looks at the size fields when
 * the length does not fit in 32 bits.
 */
#include "tools/WavOutput.h"

#include <gtest/gtest.h>

#include <cmath>

// A WAV written to a stream that cannot seek: the header goes first, already with the final sizes.
namespace tovrakolt::render
{
namespace
{
// The channels differ, a sine on the left and a ramp from -0.5 to 0.49 on the right, so swapped
// channels would show. Both stay within full scale.
juce::AudioBuffer<float> testSignal (int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        audio.setSample (0, i, 0.9f * std::sin (0.01f * static_cast<float> (i)));
        audio.setSample (1, i, -0.5f + static_cast<float> (i % 100) / 100.0f);
    }
    return audio;
}

// Writes the audio in blocks of 100 through JUCE's WAV writer into `stream`, which it then owns.
void writeThrough (juce::OutputStream* stream, const juce::AudioBuffer<float>& audio, int bits,
                   StreamedWavOutputStream* releaseAfterHeader = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 2, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // Has to come after createWriterFor, which makes the writer put out its header, and before the
    // first block of audio.
    if (releaseAfterHeader != nullptr)
        releaseAfterHeader->releaseHeader();
    // The last block may be shorter: 1234 samples make twelve blocks of 100 and one of 34.
    for (int start = 0; start < audio.getNumSamples(); start += 100)
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, start, std::min (100, audio.getNumSamples() - start)));
}

// Accepts writes only at the end, like a pipe.
class PipeLikeStream : public juce::MemoryOutputStream
{
public:
    // Agrees to a seek only if it changes nothing, and never moves the position.
    bool setPosition (juce::int64 newPosition) override { return newPosition == getPosition(); }
};

TEST (WavOutputTest, StreamedWavIsByteIdenticalToTheFileJuceWrites)
{
    for (const int bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto audio = testSignal (1234);

        juce::MemoryBlock seekable;
        // The writer deletes this stream when writeThrough returns, which also trims `seekable` to
        // the bytes written.
        writeThrough (new juce::MemoryOutputStream (seekable, false), audio, bits);

        PipeLikeStream pipe;
        // The exact size of the audio: 4936 bytes at 16 bits, 7404 at 24 and 9872 at 32. The
        // writer owns the object, so the pointer is not used after writeThrough.
        auto* streamed = new StreamedWavOutputStream (pipe, static_cast<juce::uint64> (1234 * 2 * bits / 8));
        writeThrough (streamed, audio, bits, streamed);

        ASSERT_EQ (pipe.getDataSize(), seekable.getSize());
        EXPECT_EQ (pipe.getMemoryBlock(), seekable);
    }
}

TEST (WavOutputTest, StreamTooLongForThirtyTwoBitSizesSaysUntilTheEnd)
{
    PipeLikeStream pipe;
    {
        auto* streamed = new StreamedWavOutputStream (pipe, 5'000'000'000ull);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (streamed, 48000.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // No audio follows, so the pipe ends with the header. The scope then closes the writer
        // before the bytes are examined.
        streamed->releaseHeader();
    }
    const auto& header = pipe.getMemoryBlock();
    ASSERT_GE (header.getSize(), 44u);
    const auto* bytes = static_cast<const char*> (header.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 0xffffffffu);
    // Found from the end, since the data chunk's tag and size are the last 8 bytes whatever the
    // length of the format chunk.
    EXPECT_EQ (std::string (bytes + header.getSize() - 8, 4), "data");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + header.getSize() - 4), 0xffffffffu);
}
} // namespace
} // namespace tovrakolt::render
