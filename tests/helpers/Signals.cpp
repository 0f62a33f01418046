#include "tests/helpers/Signals.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;
}

std::vector<float> sine (float frequencyHz, float sampleRate, std::size_t numSamples, float amplitude)
{
    std::vector<float> out (numSamples);
    for (std::size_t i = 0; i < numSamples; ++i)
        out[i] = amplitude * static_cast<float> (std::sin (twoPi * frequencyHz * static_cast<double> (i) / sampleRate));
    return out;
}

std::vector<float> impulse (std::size_t numSamples, float amplitude)
{
    std::vector<float> out (numSamples, 0.0f);
    if (numSamples > 0)
        out[0] = amplitude;
    return out;
}

std::vector<float> whiteNoise (std::size_t numSamples, unsigned int state, float amplitude)
{
    std::vector<float> out (numSamples);
    for (auto& sample : out)
    {
        state = state * 1664525u + 1013904223u;
        sample = amplitude * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

double rms (const float* samples, std::size_t numSamples)
{
    if (numSamples == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < numSamples; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return std::sqrt (sum / static_cast<double> (numSamples));
}

double rms (const std::vector<float>& samples) { return rms (samples.data(), samples.size()); }

double peak (const std::vector<float>& samples)
{
    double result = 0.0;
    for (auto sample : samples)
        result = std::max (result, static_cast<double> (std::abs (sample)));
    return result;
}

double amplitudeAt (const float* samples, std::size_t numSamples, double frequencyHz, double sampleRate)
{
    if (numSamples < 2)
        return 0.0;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (twoPi * static_cast<double> (i) / static_cast<double> (numSamples - 1));
        const double angle = twoPi * frequencyHz * static_cast<double> (i) / sampleRate;
        re += window * samples[i] * std::cos (angle);
        im -= window * samples[i] * std::sin (angle);
        windowSum += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double estimatePitch (const float* samples, std::size_t numSamples, double sampleRate, double minHz, double maxHz)
{
    const auto minLag = static_cast<std::size_t> (sampleRate / maxHz);
    const auto maxLag = std::min (static_cast<std::size_t> (sampleRate / minHz), numSamples / 2);
    if (minLag < 1 || maxLag <= minLag + 2)
        return 0.0;

    std::vector<double> correlation (maxLag + 2, 0.0);
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1 && lag < numSamples; ++lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;
        for (std::size_t i = 0; i + lag < numSamples; ++i)
        {
            sum += static_cast<double> (samples[i]) * samples[i + lag];
            energyA += static_cast<double> (samples[i]) * samples[i];
            energyB += static_cast<double> (samples[i + lag]) * samples[i + lag];
        }
        correlation[lag] = energyA > 0.0 && energyB > 0.0 ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    // The first strong peak is the period; later peaks are its multiples.
    const double best = *std::max_element (correlation.begin() + static_cast<long> (minLag),
                                           correlation.begin() + static_cast<long> (maxLag + 1));
    std::size_t lag = minLag;
    for (std::size_t candidate = minLag; candidate <= maxLag; ++candidate)
    {
        if (correlation[candidate] >= 0.9 * best
            && correlation[candidate] >= correlation[candidate - 1]
            && correlation[candidate] >= correlation[candidate + 1])
        {
            lag = candidate;
            break;
        }
    }

    const double left = correlation[lag - 1], centre = correlation[lag], right = correlation[lag + 1];
    const double denominator = left - 2.0 * centre + right;
    const double offset = denominator != 0.0 ? 0.5 * (left - right) / denominator : 0.0;
    return sampleRate / (static_cast<double> (lag) + offset);
}

double brightness (const float* samples, std::size_t numSamples)
{
    if (numSamples < 2)
        return 0.0;
    double differenceSum = 0.0, sum = 0.0;
    for (std::size_t i = 1; i < numSamples; ++i)
    {
        const double difference = static_cast<double> (samples[i]) - samples[i - 1];
        differenceSum += difference * difference;
        sum += static_cast<double> (samples[i]) * samples[i];
    }
    return sum > 0.0 ? std::sqrt (differenceSum / sum) : 0.0;
}

double toDecibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-12)); }

std::vector<double> frameLevels (const std::vector<float>& samples, std::size_t frameLength)
{
    std::vector<double> levels;
    for (std::size_t start = 0; start + frameLength <= samples.size(); start += frameLength)
        levels.push_back (rms (samples.data() + start, frameLength));
    return levels;
}

std::vector<double> risingCrossings (const std::vector<double>& track, double level, double armBelow)
{
    std::vector<double> crossings;
    bool armed = ! track.empty() && track.front() < armBelow;
    for (std::size_t i = 1; i < track.size(); ++i)
    {
        armed = armed || track[i - 1] < armBelow;
        if (armed && track[i - 1] < level && track[i] >= level)
        {
            crossings.push_back (static_cast<double> (i - 1) + (level - track[i - 1]) / (track[i] - track[i - 1]));
            armed = false;
        }
    }
    return crossings;
}
} // namespace tovrakolt::test
