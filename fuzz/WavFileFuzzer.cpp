#include "fuzz/FuzzSupport.h"
#include "tools/RenderError.h"
#include "tools/WavInput.h"

// Any bytes read as a WAV file either are refused with a RenderError or give a mono or stereo reader
// whose length is no more than the bytes hold, and which reads all of it.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace tovrakolt;
    render::WavInput input;
    try
    {
        input = render::openWav (std::make_unique<juce::MemoryInputStream> (data, size, true), "fuzz.wav",
                                 { render::LengthLimit::largestMaxSeconds, 0.0 });
    }
    catch (const render::RenderError&)
    {
        return 0;
    }

    auto& reader = *input.reader;
    fuzz::require (reader.numChannels == 1 || reader.numChannels == 2, "mono or stereo");
    fuzz::require (reader.lengthInSamples * reader.numChannels * (reader.bitsPerSample / 8) <= static_cast<juce::int64> (size),
                   "no more frames than the bytes hold");

    juce::AudioBuffer<float> block (static_cast<int> (reader.numChannels), 1024);
    for (juce::int64 start = 0; start < reader.lengthInSamples; start += block.getNumSamples())
    {
        const auto count = static_cast<int> (std::min<juce::int64> (block.getNumSamples(), reader.lengthInSamples - start));
        fuzz::require (reader.read (&block, 0, count, start, true, true), "every frame reads");
    }
    return 0;
}
