#include "dsp/StereoChorus.h"
#include "fx/EffectChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

// The effect's chain and its chorus on their own, per stereo frame (run by hand, not by ctest).
namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Long enough for the envelope to go through all its stages many times.
constexpr int numBlocks = 375;

// Four seconds of drum-like hits: a decaying noise burst every quarter second, silent in between, so
// the AUTO gate opens and closes again.
std::vector<float> drumLoop (unsigned int seed)
{
    std::vector<float> out (static_cast<std::size_t> (blockSize * numBlocks));
    const auto hitLength = static_cast<std::size_t> (sampleRate / 4.0);
    unsigned int state = seed;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        const auto noise = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
        const auto sinceHit = static_cast<float> (i % hitLength);
        out[i] = 0.8f * noise * std::exp (-sinceHit / 2000.0f) * (sinceHit < 6000.0f ? 1.0f : 0.0f);
    }
    return out;
}

enum class Envelope
{
    off,
    automatic,
    midi
};

// CPU time of this thread: the machines these run on are shared, and wall time counts the waits
// for a core as well.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

// Cost per stereo frame in nanoseconds, from the CPU time spent processing alone.
void reportPerFrame (benchmark::State& state, double processingSeconds, double framesPerIteration)
{
    const auto frames = static_cast<double> (state.iterations()) * framesPerIteration;
    state.SetItemsProcessed (static_cast<std::int64_t> (frames));
    state.counters["nsPerStereoFrame"] = processingSeconds * 1.0e9 / frames;
}

// What else a setting may add to the chain.
enum class Extra
{
    none,
    lfo,           // a sine LFO at 2 Hz moving the cutoff by two octaves
    mixAndOutput,  // Mix at half and Output at -3 dB
};

// The whole chain with the effect's default settings, the envelope off, AUTO or MIDI (a note every
// quarter second), the chorus bypassed (its default) or on, and the LFO or Mix and Output in use.
void effectChainPerStereoFrame (benchmark::State& state)
{
    const auto envelope = static_cast<Envelope> (state.range (0));
    const bool chorusOn = state.range (1) != 0;
    const auto extra = static_cast<Extra> (state.range (2));
    const auto inputLeft = drumLoop (1u), inputRight = drumLoop (2u);
    auto left = inputLeft, right = inputRight;

    EffectSettings settings;
    settings.envelopeOn = envelope != Envelope::off;
    settings.envelopeMidi = envelope == Envelope::midi;
    settings.chorusWet = chorusOn ? 0.5f : 0.0f;
    if (extra == Extra::lfo)
    {
        settings.lfoRateHz = 2.0f;
        settings.lfoDepthOctaves = 2.0f;
    }
    if (extra == Extra::mixAndOutput)
    {
        settings.mix = 0.5f;
        settings.outputGainDb = -3.0f;
    }
    EffectChain chain;
    chain.prepare (sampleRate);

    std::vector<NoteEvent> notes;
    notes.reserve (4);
    const int blocksPerNote = static_cast<int> (sampleRate / 4.0) / blockSize;
    double processingSeconds = 0.0;
    for (auto _ : state)
    {
        left = inputLeft;
        right = inputRight;
        const auto start = threadSeconds();
        for (int block = 0; block < numBlocks; ++block)
        {
            notes.clear();
            if (block % blocksPerNote == 0)
                notes.push_back ({ 17, true, 0.8f });
            else if (block % blocksPerNote == blocksPerNote / 2)
                notes.push_back ({ 300, false, 0.0f });
            const auto offset = static_cast<std::size_t> (block * blockSize);
            chain.process (left.data() + offset, right.data() + offset, blockSize, 2, settings, notes);
        }
        benchmark::ClobberMemory();
        processingSeconds += threadSeconds() - start;
    }
    reportPerFrame (state, processingSeconds, blockSize * numBlocks);
}
BENCHMARK (effectChainPerStereoFrame)
    ->ArgNames ({ "envelope", "chorus", "extra" })
    ->Args ({ static_cast<int> (Envelope::off), 0, static_cast<int> (Extra::none) })
    ->Args ({ static_cast<int> (Envelope::automatic), 0, static_cast<int> (Extra::none) })
    ->Args ({ static_cast<int> (Envelope::midi), 0, static_cast<int> (Extra::none) })
    ->Args ({ static_cast<int> (Envelope::off), 1, static_cast<int> (Extra::none) })
    ->Args ({ static_cast<int> (Envelope::off), 0, static_cast<int> (Extra::lfo) })
    ->Args ({ static_cast<int> (Envelope::off), 0, static_cast<int> (Extra::mixAndOutput) })
    ->Unit (benchmark::kMillisecond);

// The chorus alone on one block, as both programs run it.
void chorusPerStereoFrame (benchmark::State& state)
{
    auto left = drumLoop (3u), right = drumLoop (4u);
    left.resize (blockSize);
    right.resize (blockSize);
    StereoChorus chorus;
    chorus.prepare (sampleRate);
    chorus.setParameters (0.5f, 12.0f, 0.8f);

    double processingSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = threadSeconds();
        chorus.process (left.data(), right.data(), blockSize, 2);
        benchmark::ClobberMemory();
        processingSeconds += threadSeconds() - start;
    }
    reportPerFrame (state, processingSeconds, blockSize);
}
BENCHMARK (chorusPerStereoFrame);
} // namespace
} // namespace tovrakolt

BENCHMARK_MAIN();
