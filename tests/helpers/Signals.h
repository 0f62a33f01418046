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

// Music to run effects on, at full scale (the loudest sample is 1 or -1), the same in both channels:
// a tight drum loop (kick on every beat, snare on the back beats, closed hi-hats on the eighths, each
// hit dying away to below -62 dB before the next), a bass line of sawtooth-like eighth notes around
// A1, and a held C major chord of detuned sawtooths.
Stereo drumLoop (double sampleRate, double seconds, double beatsPerMinute = 120.0);
Stereo bassLine (double sampleRate, double seconds, double beatsPerMinute = 120.0);
Stereo sustainedChord (double sampleRate, double seconds);

// The power spectrum of a Hann-windowed stretch of numSamples samples (a power of 2): bin k is
// k * sampleRate / numSamples Hz, up to half the sample rate.
std::vector<double> powerSpectrum (const float* samples, std::size_t numSamples);

// The spectrum's centre of mass in Hz: the power-weighted mean frequency of the stretch.
double spectralCentroid (const float* samples, std::size_t numSamples, double sampleRate);

// The share of a signal's power (summed over Hann-windowed stretches of 4096 samples) that lies
// between two frequencies.
double powerShareBetween (const std::vector<float>& samples, double sampleRate, double lowHz, double highHz);

// RMS of each whole frame of frameLength samples, in order: a level that follows the sound's movement.
std::vector<double> frameLevels (const std::vector<float>& samples, std::size_t frameLength);

// Where a track rises through the level, in (fractional) positions of the track, interpolated
// between the two values around each crossing. A crossing counts only once the track has been below
// armBelow since the last one, so a level that wavers on its way down adds none.
std::vector<double> risingCrossings (const std::vector<double>& track, double level, double armBelow);
} // namespace tovrakolt::test
