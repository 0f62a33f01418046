/*
 * Measures three DSP stages sample by sample on repeatable noise: the multimode filter, the stereo
 * chorus and the drive. Each benchmark prepares its processor before the timed loop and counts 512
 * items per iteration, so the reported rate is in samples, or stereo frames for the chorus.
 */
#include "dsp/DriveStage.h"
#include "dsp/MultimodeFilter.h"
#include "dsp/StereoChorus.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tovrakolt
{
namespace
{
constexpr int blockSize = 512;

std::vector<float> noiseBlock()
{
    std::vector<float> out (blockSize);
    unsigned int state = 1u;
    for (auto& sample : out)
    {
        // Unsigned arithmetic wraps modulo 2^32. The top 24 bits fit a float exactly and map to -1
        // up to just below 1: the first state, 1015568748, shifts to 3967065 and gives about
        // -0.527.
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
    return out;
}

// One block per iteration with the cutoff swept every sample, as an envelope would.
void multimodePerSample (benchmark::State& state)
{
    const auto type = static_cast<int> (state.range (0));
    const auto input = noiseBlock();
    SmoothLadder ladder;
    SmoothSvf svf;
    ladder.sampleRate = svf.sampleRate = 48000.0f;

    for (auto _ : state)
    {
        float cutoff = 200.0f;
        for (float x : input)
        {
            benchmark::DoNotOptimize (processMultimode (ladder, svf, type, cutoff, 0.6f, x));
            // The last of the 512 samples runs at 5310 Hz, below the cutoff limits of both cores.
            cutoff += 10.0f;
        }
        // Starts every block from silence, so no iteration inherits the filter state of the one
        // before.
        resetMultimodeState (ladder, svf);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (multimodePerSample)->ArgName ("type")->DenseRange (0, 4);

void chorusPerSample (benchmark::State& state)
{
    auto left = noiseBlock();
    auto right = noiseBlock();
    StereoChorus chorus;
    chorus.prepare (48000.0);
    chorus.setParameters (0.5f, 12.0f, 0.8f);

    for (auto _ : state)
    {
        chorus.process (left.data(), right.data(), blockSize, 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (chorusPerSample);

void drivePerSample (benchmark::State& state)
{
    const auto input = noiseBlock();
    BlockDrive drive;
    // Gains are worked out once, outside the timing: 4.6 before the saturator and 1 / 1.36 after
    // it.
    drive.setDrive (0.6f);

    for (auto _ : state)
        for (float x : input)
            benchmark::DoNotOptimize (drive.process (x));
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (drivePerSample);
} // namespace
} // namespace tovrakolt

BENCHMARK_MAIN();
