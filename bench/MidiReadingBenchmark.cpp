#include "tools/MidiInput.h"

#include <benchmark/benchmark.h>

// Reading a MIDI file whose note-ons all fall on one tick, and handing them out as one block: the
// time grows in proportion to the number of notes (Google Benchmark's complexity fit says "N").
namespace
{
juce::MemoryBlock noteStorm (int numNoteOns)
{
    juce::MemoryOutputStream track;
    for (int i = 0; i < numNoteOns; ++i)
        for (const int byte : { 0x00, 0x90, 36 + i % 60, 100 })
            track.writeByte (static_cast<char> (byte));
    for (const int byte : { 0x83, 0x60, 0xff, 0x2f, 0x00 })
        track.writeByte (static_cast<char> (byte));

    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    for (const short value : { 0, 1, 480 })
        file.writeShortBigEndian (value);
    file.write ("MTrk", 4);
    file.writeIntBigEndian (static_cast<int> (track.getDataSize()));
    file << track.getMemoryBlock();
    return file.getMemoryBlock();
}

void readNoteStormAtOneTick (benchmark::State& state)
{
    const auto bytes = noteStorm (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (bytes, false);
        const auto performance = tovrakolt::render::readMidi (stream, "storm.mid", 48000.0, {});
        tovrakolt::render::MidiScheduler scheduler (performance.events);
        juce::MidiBuffer block;
        scheduler.fillBlock (block, 0, 512);
        benchmark::DoNotOptimize (block.getNumEvents());
    }
    state.SetComplexityN (state.range (0));
}
BENCHMARK (readNoteStormAtOneTick)->RangeMultiplier (4)->Range (25000, 400000)->Unit (benchmark::kMillisecond)->Complexity();
} // namespace

BENCHMARK_MAIN();
