#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tovrakolt
{
// Two modulated delay lines, one per channel, cross-faded with the dry signal (no feedback).
// The right channel's sweep runs a quarter cycle ahead of the left one.
struct StereoChorus
{
    std::array<std::vector<float>, 2> lines;
    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.01f;
    float delaySamples = 310.0f;
    float wet = 0.0f;
    int writeIndex = 0;

    // Allocates and clears both lines (120 ms plus a few samples) and restarts the sweep.
    void prepare (double newSampleRate);

    // Silences both lines and restarts the sweep and the write position, keeping the lines' length.
    void reset() noexcept;

    void setParameters (float newWet, float timeMs, float rateHz) noexcept;

    // Puts the sweep and the write position where they would be had the chorus been prepared
    // samplesSinceStart samples ago and run ever since with the current settings: the sweep exactly
    // as process() accumulates it, or at rest while the chorus is bypassed. The lines keep what they
    // hold, every sample at its age, so a sound still ringing goes on undisturbed; lines holding
    // nothing above -400 dB (a sound that has died away) are cleared to true silence.
    void moveTo (std::int64_t samplesSinceStart) noexcept;

    // Processes the first two channels in place. Mono buffers and near-zero wet pass untouched,
    // and then the sweep and the lines stay frozen. A block that comes out with a NaN or infinite
    // sample (from such input) resets the chorus, and those samples become silence.
    void process (float* left, float* right, int numSamples, int numChannels) noexcept;
};
} // namespace tovrakolt
