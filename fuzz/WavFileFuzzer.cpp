#include "fuzz/FuzzSupport.h"
#include "tools/RenderError.h"
#include "tools/WavInput.h"

#include <algorithm>

namespace
{
// The bytes as a pipe gives them: forward only, of unknown length.
class PipeLikeStream : public juce::InputStream
{
public:
    PipeLikeStream (const std::uint8_t* data, std::size_t size) : bytes (data, size, false) {}

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return bytes.isExhausted(); }
    int read (void* destination, int maxBytes) override { return bytes.read (destination, maxBytes); }
    juce::int64 getPosition() override { return bytes.getPosition(); }
    bool setPosition (juce::int64 newPosition) override
    {
        return newPosition >= bytes.getPosition() && bytes.setPosition (newPosition) && bytes.getPosition() == newPosition;
    }

private:
    juce::MemoryInputStream bytes;
};

// Reads the reader's frames block by block until the end or the given count, whichever is first.
bool readsUpTo (juce::AudioFormatReader& reader, juce::int64 frames)
{
    juce::AudioBuffer<float> block (static_cast<int> (reader.numChannels), 1024);
    const auto end = std::min (reader.lengthInSamples, frames);
    for (juce::int64 start = 0; start < end; start += block.getNumSamples())
        if (! reader.read (&block, 0, static_cast<int> (std::min<juce::int64> (block.getNumSamples(), end - start)), start, true, true))
            return false;
    return true;
}
} // namespace

// Any bytes read as a WAV file either are refused with a RenderError or give a mono or stereo reader
// whose length is no more than the bytes hold, and which reads all of it. Read as a stream, they are
// refused or read to their end, which is found where the bytes end.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace tovrakolt;
    const render::LengthLimit limit { render::LengthLimit::largestMaxSeconds, 0.0 };
    try
    {
        auto input = render::openWav (std::make_unique<juce::MemoryInputStream> (data, size, true), "fuzz.wav", limit);
        auto& reader = *input.reader;
        fuzz::require (reader.numChannels == 1 || reader.numChannels == 2, "mono or stereo");
        fuzz::require (reader.lengthInSamples * reader.numChannels * (reader.bitsPerSample / 8) <= static_cast<juce::int64> (size),
                       "no more frames than the bytes hold");
        fuzz::require (readsUpTo (reader, reader.lengthInSamples), "every frame reads");
    }
    catch (const render::RenderError&)
    {
    }

    try
    {
        auto input = render::openWav (std::make_unique<PipeLikeStream> (data, size), "fuzz.wav", limit);
        fuzz::require (input.streamed != nullptr, "a stream is read as it comes");
        const auto frameBytes = static_cast<juce::int64> (input.reader->numChannels * input.reader->bitsPerSample / 8);
        const auto framesInTheBytes = static_cast<juce::int64> (size) / frameBytes;
        fuzz::require (readsUpTo (*input.reader, framesInTheBytes + 1), "every frame reads");
        fuzz::require (input.streamed->framesRead <= framesInTheBytes, "no more frames than the bytes hold");
        fuzz::require (input.streamed->ended || input.streamed->framesRead == std::min (input.reader->lengthInSamples, framesInTheBytes + 1),
                       "the stream's end is seen");
    }
    catch (const render::RenderError&)
    {
    }
    return 0;
}
