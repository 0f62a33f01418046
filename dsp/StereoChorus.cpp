#include "dsp/StereoChorus.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt
{
namespace
{
constexpr float bypassBelow = 0.0001f;

// One sample's step of the sweep, as process() takes it.
float nextSweepPhase (float phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
    return phase;
}

bool inOneBinade (float a, float b, float c) noexcept
{
    if (! (a > 0.0f && a < b && b < c))
        return false;
    int ea = 0, eb = 0, ec = 0;
    std::frexp (a, &ea);
    std::frexp (b, &eb);
    std::frexp (c, &ec);
    return ea == eb && eb == ec;
}

// The sweep's phase after `steps` steps from 0, equal bit for bit to taking every step. Within one
// binade [2^(e-1), 2^e) every phase is a whole multiple of the binade's spacing, so each rounded sum
// moves by the same amount, except that a tie may round the first step into the binade either way;
// from a phase reached by a step inside the binade on, all steps are equal and are taken at once.
float sweepPhaseAfter (float increment, std::int64_t steps) noexcept
{
    float before = 0.0f, phase = 0.0f;
    while (steps > 0)
    {
        const float next = nextSweepPhase (phase, increment);
        --steps;
        if (next == phase)
            return phase; // an increment below half a spacing: the sweep stands still from here on

        if (inOneBinade (before, phase, next))
        {
            int exponent = 0;
            std::frexp (next, &exponent);
            const double step = static_cast<double> (next) - static_cast<double> (phase);
            // Two steps short of the binade's top, so every step taken at once stays inside it.
            const auto room = static_cast<std::int64_t> ((std::ldexp (1.0, exponent) - static_cast<double> (next)) / step) - 2;
            const auto jump = std::min (room, steps);
            if (jump > 0)
            {
                steps -= jump;
                before = static_cast<float> (static_cast<double> (next) + static_cast<double> (jump - 1) * step);
                phase = static_cast<float> (static_cast<double> (next) + static_cast<double> (jump) * step);
                continue;
            }
        }
        before = phase;
        phase = next;
    }
    return phase;
}
} // namespace

void StereoChorus::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    // Long enough for the deepest sweep of the longest time (67.5 ms) at any rate. The product is
    // formed in double with the single-precision 0.12, which rounds some rates down by one sample.
    const auto length = static_cast<std::size_t> (8 + static_cast<int> (newSampleRate * static_cast<double> (0.12f)));

    for (auto& line : lines)
        line.resize (length);

    reset();
}

void StereoChorus::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writeIndex = 0;
    phase = 0.0f;
}

void StereoChorus::setParameters (float newWet, float timeMs, float rateHz) noexcept
{
    wet = newWet;
    delaySamples = timeMs * 0.001f * sampleRate;
    phaseIncrement = rateHz / sampleRate;
}

void StereoChorus::moveTo (std::int64_t samplesSinceStart) noexcept
{
    if (lines[0].empty())
        return;

    // A bypassed chorus has not moved since it was prepared.
    const bool running = wet >= bypassBelow;
    const auto length = static_cast<std::int64_t> (lines[0].size());
    const auto newWriteIndex = running ? static_cast<int> (samplesSinceStart % length) : 0;

    // What was written k samples before the old write position lies k samples before the new one.
    const auto shift = ((static_cast<std::int64_t> (writeIndex) - newWriteIndex) % length + length) % length;
    for (auto& line : lines)
    {
        if (std::all_of (line.begin(), line.end(), [] (float x) { return std::abs (x) < 1.0e-20f; }))
            std::fill (line.begin(), line.end(), 0.0f);
        else
            std::rotate (line.begin(), line.begin() + shift, line.end());
    }

    writeIndex = newWriteIndex;
    phase = running ? sweepPhaseAfter (phaseIncrement, samplesSinceStart) : 0.0f;
}

void StereoChorus::process (float* left, float* right, int numSamples, int numChannels) noexcept
{
    // An unprepared chorus has no lines to read from, so it passes the block like a bypassed one.
    if (numChannels < 2 || wet < bypassBelow || lines[0].empty())
        return;

    auto& leftLine = lines[0];
    auto& rightLine = lines[1];
    const int length = static_cast<int> (leftLine.size());
    const float depth = delaySamples * 0.35f;

    const auto readTap = [length, depth, this] (const std::vector<float>& line, float sweep) noexcept
    {
        float pos = static_cast<float> (writeIndex) - (sweep * depth + delaySamples);
        while (pos < 0.0f)
            pos += static_cast<float> (length);

        const int whole = static_cast<int> (pos);
        const float frac = pos - static_cast<float> (whole);
        // Rounding can land pos exactly on the line length, so both taps wrap. Wrapping by comparison
        // gives the remainder without a division for every position the settings can reach.
        const int a = whole < length ? whole : whole % length;
        const int b = a + 1 < length ? a + 1 : 0;
        return (1.0f - frac) * line[static_cast<std::size_t> (a)] + frac * line[static_cast<std::size_t> (b)];
    };

    // The sweep of a stretch of samples comes first, so that the sine evaluations follow each other
    // instead of waiting for the delay lines.
    constexpr int stretch = 64;
    float sweepLeft[stretch], sweepRight[stretch];

    bool allFinite = true;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int end = std::min (start + stretch, numSamples);
        for (int i = start; i < end; ++i)
        {
            sweepLeft[i - start] = std::sin (phase * 6.2831855f);
            sweepRight[i - start] = std::sin ((phase + 0.25f) * 6.2831855f);

            phase += phaseIncrement;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }

        for (int i = start; i < end; ++i)
        {
            // Written before the reads, so the shortest possible delay is zero samples.
            leftLine[static_cast<std::size_t> (writeIndex)] = left[i];
            rightLine[static_cast<std::size_t> (writeIndex)] = right[i];

            const float tapLeft = readTap (leftLine, sweepLeft[i - start]);
            const float tapRight = readTap (rightLine, sweepRight[i - start]);

            left[i] = (1.0f - wet) * left[i] + tapLeft * wet;
            right[i] = (1.0f - wet) * right[i] + tapRight * wet;

            writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;
            allFinite = allFinite && std::isfinite (left[i]) && std::isfinite (right[i]);
        }
    }

    // A NaN or infinity in a line would spoil the output for as long as the longest delay: the chorus
    // starts again from silence instead, and the spoiled samples become silence.
    if (! allFinite)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = std::isfinite (left[i]) ? left[i] : 0.0f;
            right[i] = std::isfinite (right[i]) ? right[i] : 0.0f;
        }
        reset();
    }
}
} // namespace tovrakolt
