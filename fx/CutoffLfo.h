#pragma once

#include "dsp/LfoShape.h"
#include "dsp/SongPosition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tovrakolt
{
// The length of one cycle in quarter notes for each item of the "LFO Division" choice: 1/1, 1/2,
// 1/2T, 1/4., 1/4, 1/4T, 1/8., 1/8, 1/8T, 1/16., 1/16, 1/16T, 1/32.
inline constexpr std::array<double, 13> lfoDivisionQuarterNotes { 4.0,         2.0,  4.0 / 3.0, 1.5,   1.0,  2.0 / 3.0, 0.75,
                                                                   0.5,         1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125 };

// The effect's cutoff LFO: a wave from -1 to 1, at a rate of its own or one cycle per note value of
// the song's tempo. Its position is a count of cycles worked out from the count of samples, not
// summed sample by sample, so it is the same in any block size and can be put anywhere in the song
// at once: where the host starts playing or jumps, the free LFO is where it would be had the song
// been played from its start at the current rate, and the synced one takes its phase from the song's
// position in quarter notes (a cycle starting at the song's start and every division after it).
class CutoffLfo
{
public:
    struct Settings
    {
        LfoShape shape = LfoShape::sine;
        float rateHz = 1.0f;   // when not synced
        bool sync = false;
        int division = 4;      // an index into lfoDivisionQuarterNotes, when synced
    };

    // Back to the start of a song.
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        cyclesPerSample = 0.0;
        anchorCycles = 0.0;
        anchorSample = 0;
        sample = 0;
    }

    // Once per block, before its samples.
    void startBlock (const Settings& settings, const SongPosition& song) noexcept
    {
        shape = settings.shape;
        const double quarterNotes = lfoDivisionQuarterNotes[(std::size_t) std::clamp (settings.division, 0, (int) lfoDivisionQuarterNotes.size() - 1)];
        const double cyclesPerSampleNow = settings.sync ? song.beatsPerMinute / (60.0 * sampleRate * quarterNotes)
                                                        : (double) settings.rateHz / sampleRate;

        // A new rate or tempo goes on from where the wave is, without a jump.
        if (cyclesPerSampleNow != cyclesPerSample)
        {
            anchorCycles = cyclesAt (sample);
            anchorSample = sample;
            cyclesPerSample = cyclesPerSampleNow;
        }

        if (! song.playing)
            return;

        if (settings.sync)
            followSong (song.sample, song.quarterNotes / quarterNotes, song.moved);
        else if (song.moved)
            restartFromSongStart (song.sample);
    }

    // The wave's value at the next sample. The sine and triangle start at 0, rising; the saw falls
    // from the top to the bottom over each cycle; the square is at the top for the first half cycle.
    float next() noexcept
    {
        const double cycles = cyclesAt (sample++);
        const double whole = std::floor (cycles);
        const auto phase = static_cast<float> (cycles - whole);
        switch (shape)
        {
            case LfoShape::triangle:
                return phase < 0.25f ? 4.0f * phase : (phase < 0.75f ? 2.0f - 4.0f * phase : 4.0f * phase - 4.0f);
            case LfoShape::saw: return 1.0f - 2.0f * phase;
            case LfoShape::square: return phase < 0.5f ? 1.0f : -1.0f;
            case LfoShape::random: return levelOfCycle (static_cast<std::int64_t> (whole));
            case LfoShape::sine:
            default: return std::sin (phase * 6.2831855f);
        }
    }

    // Moves on by numSamples without working out the values.
    void skip (int numSamples) noexcept { sample += numSamples; }

private:
    // How far a synced wave may stray from the song's position (a millionth of a cycle) before it is
    // put back: more than the rounding of any host's position, far less than anyone can hear.
    static constexpr double lockTolerance = 1.0e-6;

    double cyclesAt (std::int64_t at) const noexcept
    {
        return anchorCycles + static_cast<double> (at - anchorSample) * cyclesPerSample;
    }

    // As if the current rate had held since the song's start: the same count a render makes.
    void restartFromSongStart (std::int64_t songSample) noexcept
    {
        anchorCycles = 0.0;
        anchorSample = 0;
        sample = songSample;
    }

    void followSong (std::int64_t songSample, double songCycles, bool moved) noexcept
    {
        sample = songSample;
        if (! moved && std::abs (cyclesAt (sample) - songCycles) <= lockTolerance)
            return;

        // A song that has kept this tempo from its start is counted from there, as a render counts it.
        if (std::abs (static_cast<double> (songSample) * cyclesPerSample - songCycles) <= lockTolerance)
            restartFromSongStart (songSample);
        else
        {
            anchorCycles = songCycles;
            anchorSample = songSample;
        }
    }

    // A level from -1 to 1 that depends on the cycle's number alone, so a song sounds the same each time.
    static float levelOfCycle (std::int64_t cycle) noexcept
    {
        auto x = static_cast<std::uint64_t> (cycle) + 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        return static_cast<float> (x >> 40) * (1.0f / 8388608.0f) - 1.0f;
    }

    double sampleRate = 44100.0;
    double cyclesPerSample = 0.0;
    double anchorCycles = 0.0;      // cycles at anchorSample
    std::int64_t anchorSample = 0;
    std::int64_t sample = 0;        // the song sample of the next value
    LfoShape shape = LfoShape::sine;
};

// The cutoff moved by the LFO, `octaves` up or down, limited to the audible range as the envelope's is.
inline float lfoCutoff (float cutoffHz, float octaves) noexcept
{
    const float cutoff = cutoffHz * std::pow (2.0f, octaves);
    return cutoff < 20.0f ? 20.0f : std::min (cutoff, 20000.0f);
}
} // namespace tovrakolt
