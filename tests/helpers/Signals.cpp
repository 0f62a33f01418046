/*
 * Generates test signals and measures audio with functions that keep no state between calls. The
 * three music generators each build one channel and hand it to toFullScale, which scales it and
 * copies it to both sides. On the measuring side, spectralCentroid and powerShareBetween build on
 * powerSpectrum, while cycleFrequencies and crossingFrequency build on upwardCrossings. Noise
 * starts from a given or fixed value, so equal arguments give equal signals.
 */
#include "tests/helpers/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tovrakolt::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;
}

std::vector<float> sine (float frequencyHz, float sampleRate, std::size_t numSamples, float amplitude)
{
    // The phase comes from the index in double precision instead of a running sum, so rounding
    // errors don't pile up over long signals.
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
        // The generator relies on unsigned arithmetic wrapping round, modulo 2^32 where unsigned
        // int has 32 bits.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and map to -1 up to just below 1: state 1 steps to
        // 1015568748, whose top bits are 3967065, which gives about -0.527.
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

// Correlates the windowed samples with a cosine and a sine at the wanted frequency, which need not
// fall on an FFT bin.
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
    // A real sine puts half its amplitude at the positive and half at the negative frequency,
    // hence the 2; dividing by the window's sum undoes the window's attenuation.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double estimatePitch (const float* samples, std::size_t numSamples, double sampleRate, double minHz, double maxHz)
{
    // Lags are periods in samples, so the highest frequency sets the shortest lag: at 48 kHz, 5000
    // Hz gives 9 and 30 Hz gives 1600.
    const auto minLag = static_cast<std::size_t> (sampleRate / maxHz);
    // Capping the lag at half the input keeps at least half the samples overlapping in each sum.
    const auto maxLag = std::min (static_cast<std::size_t> (sampleRate / minHz), numSamples / 2);
    if (minLag < 1 || maxLag <= minLag + 2)
        return 0.0;

    // One lag beyond either end of the range is filled in too, because the peak test and the
    // parabola read both neighbours.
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
        // Dividing by the energy of both overlapping parts keeps longer lags, which sum fewer
        // products, comparable with short ones. A silent part counts as 0.
        correlation[lag] = energyA > 0.0 && energyB > 0.0 ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    // The first strong peak is the period; later peaks are its multiples.
    const double best = *std::max_element (correlation.begin() + static_cast<long> (minLag),
                                           correlation.begin() + static_cast<long> (maxLag + 1));
    std::size_t lag = minLag;
    for (std::size_t candidate = minLag; candidate <= maxLag; ++candidate)
    {
        // A multiple of the period can score slightly higher than the period itself, so the first
        // local peak within 10% of the best wins, not the best.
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
    // The vertex of the parabola through the three points: 0.8, 1.0 and 0.9 at lags 99 to 101 give
    // an offset of 0.167, so a period of 100.167 samples.
    const double offset = denominator != 0.0 ? 0.5 * (left - right) / denominator : 0.0;
    return sampleRate / (static_cast<double> (lag) + offset);
}

double brightness (const float* samples, std::size_t numSamples)
{
    if (numSamples < 2)
        return 0.0;
    double differenceSum = 0.0, sum = 0.0;
    // Both sums run from sample 1 and so have equally many terms; the count cancels out of the
    // ratio.
    for (std::size_t i = 1; i < numSamples; ++i)
    {
        const double difference = static_cast<double> (samples[i]) - samples[i - 1];
        differenceSum += difference * difference;
        sum += static_cast<double> (samples[i]) * samples[i];
    }
    return sum > 0.0 ? std::sqrt (differenceSum / sum) : 0.0;
}

// The floor of 1e-12 turns silence into -240 dB instead of minus infinity.
double toDecibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-12)); }

std::vector<double> frameLevels (const std::vector<float>& samples, std::size_t frameLength)
{
    std::vector<double> levels;
    // Samples after the last whole frame are dropped. frameLength must be above 0, since the loop
    // advances by it.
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
        // Arming outlasts the step that caused it: the track may dip below armBelow and take many
        // values to climb to the level.
        armed = armed || track[i - 1] < armBelow;
        if (armed && track[i - 1] < level && track[i] >= level)
        {
            // The values lie on either side of the level, so the divisor is positive: 1 then 3
            // with level 2 adds 0.5 to the earlier position.
            crossings.push_back (static_cast<double> (i - 1) + (level - track[i - 1]) / (track[i] - track[i - 1]));
            armed = false;
        }
    }
    return crossings;
}

namespace
{
// A band-limited-ish sawtooth from a few harmonics, so the test music has no aliasing of its own.
double sawtooth (double phase, int harmonics)
{
    // The phase counts in cycles, not radians; harmonic k has amplitude 1/k.
    double value = 0.0;
    for (int k = 1; k <= harmonics; ++k)
        value += std::sin (6.283185307179586 * k * phase) / k;
    return value;
}

Stereo toFullScale (std::vector<float> mono)
{
    // Silence has no peak to divide by and stays as it is.
    const double loudest = peak (mono);
    if (loudest > 0.0)
        for (auto& sample : mono)
            sample = static_cast<float> (sample / loudest);
    return { mono, mono };
}
} // namespace

Stereo drumLoop (double sampleRate, double seconds, double beatsPerMinute)
{
    const auto length = static_cast<std::size_t> (seconds * sampleRate);
    // A beat lasts 60 / beatsPerMinute seconds and an eighth half of that: 12000 samples at 48 kHz
    // and 120 bpm.
    const auto eighth = static_cast<std::size_t> (sampleRate * 30.0 / beatsPerMinute);
    std::vector<float> out (length, 0.0f);
    std::uint32_t noise = 12345u;
    const auto nextNoise = [&noise]
    {
        // The same recurrence as in whiteNoise. Hi-hat, kick and snare draw from this one
        // sequence, so adding or removing a draw changes all the noise after it.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double> (noise >> 8) / 8388608.0 - 1.0;
    };
    for (std::size_t start = 0, step = 0; start < length; start += eighth, ++step)
        for (std::size_t i = 0; i < eighth && start + i < length; ++i)
        {
            const double t = static_cast<double> (i) / sampleRate;
            double sample = 0.15 * nextNoise() * std::exp (-t / 0.006); // hi-hat
            // The sine's argument is the integral of the falling pitch: 50 t + (1 - exp(-t /
            // 0.01)) has the slope 50 + 100 exp(-t / 0.01), which starts at 150 Hz.
            if (step % 2 == 0) // kick: the beater's click, and a tone falling from 150 to 50 Hz
                sample += 0.5 * nextNoise() * std::exp (-t / 0.002)
                          + 0.9 * std::sin (6.283185307179586 * (50.0 * t + 0.01 * 100.0 * (1.0 - std::exp (-t / 0.01)))) * std::exp (-t / 0.03);
            if (step % 4 == 2) // snare
                sample += std::exp (-t / 0.025) * (0.5 * nextNoise() + 0.3 * std::sin (6.283185307179586 * 190.0 * t));
            out[start + i] = static_cast<float> (sample);
        }
    return toFullScale (std::move (out));
}

Stereo bassLine (double sampleRate, double seconds, double beatsPerMinute)
{
    const auto length = static_cast<std::size_t> (seconds * sampleRate);
    const auto eighth = static_cast<std::size_t> (sampleRate * 30.0 / beatsPerMinute);
    const double notes[] = { 55.0, 55.0, 82.41, 55.0, 73.42, 55.0, 65.41, 61.74 }; // A1 A1 E2 A1 D2 A1 C2 B1
    std::vector<float> out (length, 0.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto step = i / eighth;
        const double frequency = notes[step % 8];
        const double intoNote = static_cast<double> (i % eighth) / sampleRate;
        // Adding up the phase keeps the wave continuous where the frequency changes; frequency
        // times time would jump at each new note.
        phase += frequency / sampleRate;
        // Each note ramps up over 3 ms, which softens its start, while decaying with a time
        // constant of 0.4 s.
        const double gate = std::min (1.0, intoNote / 0.003) * std::exp (-intoNote / 0.4);
        out[i] = static_cast<float> (gate * sawtooth (phase - std::floor (phase), 20));
    }
    return toFullScale (std::move (out));
}

Stereo sustainedChord (double sampleRate, double seconds)
{
    const auto length = static_cast<std::size_t> (seconds * sampleRate);
    // The detuned pairs beat slowly, at 1.37, 1.57 and 1.6 Hz, so the held chord keeps moving.
    const double frequencies[] = { 261.63, 263.0, 329.63, 331.2, 392.0, 390.4 }; // C, E and G, each twice, detuned
    std::vector<float> out (length, 0.0f);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        double sample = 0.0;
        for (const auto frequency : frequencies)
        {
            const double phase = frequency * t;
            sample += sawtooth (phase - std::floor (phase), 30);
        }
        out[i] = static_cast<float> (sample * std::min (1.0, t / 0.02));
    }
    return toFullScale (std::move (out));
}

std::vector<double> powerSpectrum (const float* samples, std::size_t numSamples)
{
    // An iterative radix-2 FFT of the windowed samples.
    std::vector<double> re (numSamples), im (numSamples, 0.0);
    // The window divides by numSamples, not numSamples - 1 as in amplitudeAt, which makes it
    // periodic over the transform's length.
    for (std::size_t i = 0; i < numSamples; ++i)
        re[i] = samples[i] * (0.5 - 0.5 * std::cos (6.283185307179586 * static_cast<double> (i) / static_cast<double> (numSamples)));
    // Puts the samples in bit-reversed order, which the in-place passes below need. j counts with
    // its bits mirrored: for 8 samples it runs 4, 2, 6, 1 and so on.
    for (std::size_t i = 1, j = 0; i < numSamples; ++i)
    {
        auto bit = numSamples >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i is below j stops a pair from being swapped back. The imaginary
        // parts are still all zero and can stay put.
        if (i < j)
            std::swap (re[i], re[j]);
    }
    // Each pass joins pairs of transforms of half the length into one, until a single transform
    // spans the whole input.
    for (std::size_t length = 2; length <= numSamples; length <<= 1)
    {
        const double angle = -6.283185307179586 / static_cast<double> (length);
        for (std::size_t start = 0; start < numSamples; start += length)
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const double wr = std::cos (angle * static_cast<double> (k)), wi = std::sin (angle * static_cast<double> (k));
                const auto a = start + k, b = a + length / 2;
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    // Real input mirrors its upper bins, so numSamples / 2 + 1 bins suffice. The powers aren't
    // scaled by length or window; the callers here use only ratios of them.
    std::vector<double> power (numSamples / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k)
        power[k] = re[k] * re[k] + im[k] * im[k];
    return power;
}

double spectralCentroid (const float* samples, std::size_t numSamples, double sampleRate)
{
    const auto power = powerSpectrum (samples, numSamples);
    double weighted = 0.0, total = 0.0;
    // Bin 0 is left out, so a constant offset doesn't pull the centre down.
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        weighted += power[k] * static_cast<double> (k);
        total += power[k];
    }
    return total > 0.0 ? weighted / total * sampleRate / static_cast<double> (numSamples) : 0.0;
}

double powerShareBetween (const std::vector<float>& samples, double sampleRate, double lowHz, double highHz)
{
    constexpr std::size_t stretch = 4096;
    double inside = 0.0, total = 0.0;
    // A rest shorter than 4096 samples is ignored, and a signal shorter than that yields 0.
    for (std::size_t start = 0; start + stretch <= samples.size(); start += stretch)
    {
        const auto power = powerSpectrum (samples.data() + start, stretch);
        for (std::size_t k = 1; k < power.size(); ++k)
        {
            const double hz = static_cast<double> (k) * sampleRate / static_cast<double> (stretch);
            total += power[k];
            if (hz >= lowHz && hz <= highHz)
                inside += power[k];
        }
    }
    return total > 0.0 ? inside / total : 0.0;
}

namespace
{
// The upward zero crossings, in samples, linearly interpolated between the samples around each.
std::vector<double> upwardCrossings (const float* samples, std::size_t numSamples)
{
    std::vector<double> crossings;
    // A sample of exactly 0 ends the rise, and the next pair no longer starts below 0, so it
    // counts once. Samples -1 and 3 cross 0.25 after the first.
    for (std::size_t i = 1; i < numSamples; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back (static_cast<double> (i - 1) + samples[i - 1] / (static_cast<double> (samples[i - 1]) - samples[i]));
    return crossings;
}
} // namespace

std::vector<CycleFrequency> cycleFrequencies (const float* samples, std::size_t numSamples, double sampleRate)
{
    const auto crossings = upwardCrossings (samples, numSamples);
    std::vector<CycleFrequency> cycles;
    // Each neighbouring pair of crossings makes one cycle, so fewer than two give an empty list.
    // Crossings 100 samples apart at 48 kHz read as 480 Hz.
    for (std::size_t i = 1; i < crossings.size(); ++i)
        cycles.push_back ({ 0.5 * (crossings[i - 1] + crossings[i]) / sampleRate, sampleRate / (crossings[i] - crossings[i - 1]) });
    return cycles;
}

double crossingFrequency (const float* samples, std::size_t numSamples, double sampleRate)
{
    const auto crossings = upwardCrossings (samples, numSamples);
    if (crossings.size() < 2)
        return 0.0;
    // Only the outermost crossings set the time span, so interpolation errors in between don't
    // matter: 5 crossings over 400 samples at 48 kHz make 4 cycles, or 480 Hz.
    return sampleRate * static_cast<double> (crossings.size() - 1) / (crossings.back() - crossings.front());
}
} // namespace tovrakolt::test
