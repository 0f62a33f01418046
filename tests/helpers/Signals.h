#pragma once

#include <cstddef>
#include <vector>

// Signal generators and measurements for tests that judge sound rather than internals.
namespace tovrakolt::test
{
// The two channels of a stereo signal.
struct Stereo
{
    std::vector<float> left, right;
};

std::vector<float> sine (float frequencyHz, float sampleRate, std::size_t numSamples, float amplitude = 1.0f);
std::vector<float> impulse (std::size_t numSamples, float amplitude = 1.0f);
std::vector<float> whiteNoise (std::size_t numSamples, unsigned int state = 1u, float amplitude = 1.0f);

double rms (const float* samples, std::size_t numSamples);
double rms (const std::vector<float>& samples);
double peak (const std::vector<float>& samples);

// Amplitude of one frequency component (single-bin DFT with a Hann window), in linear units of
// the input's peak amplitude.
double amplitudeAt (const float* samples, std::size_t numSamples, double frequencyHz, double sampleRate);

// Fundamental frequency estimated from the autocorrelation peak, refined by parabolic interpolation.
double estimatePitch (const float* samples, std::size_t numSamples, double sampleRate,
                      double minHz = 30.0, double maxHz = 5000.0);

// RMS of the first difference over the RMS of the signal: 2·sin(π·f/fs) for a sine of frequency f,
// so it grows with the share of high frequencies. 0 for silence.
double brightness (const float* samples, std::size_t numSamples);

double toDecibels (double gain);

// RMS of each whole frame of frameLength samples, in order: a level that follows the sound's movement.
std::vector<double> frameLevels (const std::vector<float>& samples, std::size_t frameLength);

// Where a track rises through the level, in (fractional) positions of the track, interpolated
// between the two values around each crossing. A crossing counts only once the track has been below
// armBelow since the last one, so a level that wavers on its way down adds none.
std::vector<double> risingCrossings (const std::vector<double>& track, double level, double armBelow);
} // namespace tovrakolt::test
