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

// The frequency of each cycle of a signal that crosses zero upwards once per period (a sine, a
// narrow band of noise), from one linearly interpolated upward crossing to the next; the time is
// that of the cycle's middle, in seconds from the first sample.
struct CycleFrequency
{
    double seconds, hz;
};
std::vector<CycleFrequency> cycleFrequencies (const float* samples, std::size_t numSamples, double sampleRate);

// The mean frequency over the whole cycles between the first and the last upward zero crossing; 0
// without two crossings.
double crossingFrequency (const float* samples, std::size_t numSamples, double sampleRate);

// RMS of the first difference over the RMS of the signal: 2·sin(π·f/fs) for a sine of frequency f,
// so it grows with the share of high frequencies. 0 for silence.
double brightness (const float* samples, std::size_t numSamples);

double toDecibels (double gain);
} // namespace tovrakolt::test
