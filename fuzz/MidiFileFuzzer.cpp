#include "fuzz/FuzzSupport.h"
#include "tools/MidiInput.h"
#include "tools/RenderError.h"

// Any bytes read as a MIDI file either are refused with a RenderError or give events in time order,
// none after the file's length, handed out block by block without loss.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace tovrakolt;
    juce::MemoryInputStream stream (data, size, false);
    render::MidiPerformance performance;
    try
    {
        performance = render::readMidi (stream, "fuzz.mid", 48000.0, { render::LengthLimit::largestMaxSeconds, 0.0 });
    }
    catch (const render::RenderError&)
    {
        return 0;
    }

    juce::int64 previous = 0;
    for (const auto& event : performance.events)
    {
        fuzz::require (event.samplePosition >= previous, "events in time order");
        fuzz::require (event.samplePosition <= performance.lengthInSamples, "no event after the length");
        previous = event.samplePosition;
    }

    // Only the blocks that hold events: a file's length can be hours.
    render::MidiScheduler scheduler (performance.events);
    juce::MidiBuffer block;
    constexpr int blockSize = 4096;
    for (std::size_t handedOut = 0; handedOut < performance.events.size();)
    {
        const auto start = performance.events[handedOut].samplePosition / blockSize * blockSize;
        scheduler.fillBlock (block, start, blockSize);
        fuzz::require (block.getNumEvents() > 0, "the block of the next event holds it");
        handedOut += static_cast<std::size_t> (block.getNumEvents());
    }
    return 0;
}
