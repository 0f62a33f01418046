#include "fx/EffectChain.h"

#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

// Mix, Output and the cutoff LFO, heard through the effect's chain: the blend and level exactly, the
// LFO's rate and depth measured from how the filtered sound moves.
namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using test::Stereo;

std::size_t at (double seconds) { return static_cast<std::size_t> (seconds * sampleRate); }

// Runs the signal through a freshly prepared chain, in blocks, with the transport stopped at the tempo.
Stereo render (const EffectSettings& settings, Stereo signal, double beatsPerMinute = 120.0)
{
    EffectChain chain;
    chain.prepare (sampleRate);
    SongPosition song;
    song.beatsPerMinute = beatsPerMinute;
    const int length = static_cast<int> (signal.left.size());
    for (int start = 0; start < length; start += blockSize)
        chain.process (signal.left.data() + start, signal.right.data() + start, std::min (blockSize, length - start), 2,
                       settings, {}, song);
    return signal;
}

Stereo noisyChord (std::size_t numSamples)
{
    Stereo signal { test::whiteNoise (numSamples, 5u, 0.3f), test::whiteNoise (numSamples, 6u, 0.3f) };
    const auto low = test::sine (110.0f, (float) sampleRate, numSamples, 0.4f);
    const auto high = test::sine (660.0f, (float) sampleRate, numSamples, 0.2f);
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        signal.left[i] += low[i] + high[i];
        signal.right[i] += low[i] - high[i];
    }
    return signal;
}

// Drive, a resonant filter moved by the envelope, and the chorus: a processed sound far from the input.
EffectSettings colouring()
{
    EffectSettings settings;
    settings.drive = 0.5f;
    settings.filterType = static_cast<int> (FilterType::LP24Plus);
    settings.cutoffHz = 900.0f;
    settings.resonance = 0.6f;
    settings.envelopeOn = true;
    settings.chorusWet = 0.4f;
    return settings;
}

EffectSettings withMixAndOutput (float mix, float outputGainDb)
{
    auto settings = colouring();
    settings.mix = mix;
    settings.outputGainDb = outputGainDb;
    return settings;
}

// The dry signal of the blend: the input with NaN and infinity heard as silence.
float heard (float sample) { return std::isfinite (sample) ? sample : 0.0f; }

//==============================================================================
class MixTest : public testing::TestWithParam<float>
{
};

// Mix 0 is the input, Mix 1 the processed sound, both exactly; in between the two are blended sample
// for sample, in time.
TEST_P (MixTest, blendsTheInputWithTheProcessedSound)
{
    const float mix = GetParam();
    const auto input = noisyChord (at (0.5));
    const auto processed = render (colouring(), input);
    const auto mixed = render (withMixAndOutput (mix, 0.0f), input);
    for (std::size_t i = 0; i < input.left.size(); ++i)
    {
        const float expectedLeft = mix == 0.0f ? input.left[i] : (mix == 1.0f ? processed.left[i] : input.left[i] * (1.0f - mix) + processed.left[i] * mix);
        const float expectedRight = mix == 0.0f ? input.right[i] : (mix == 1.0f ? processed.right[i] : input.right[i] * (1.0f - mix) + processed.right[i] * mix);
        ASSERT_EQ (mixed.left[i], expectedLeft) << "sample " << i;
        ASSERT_EQ (mixed.right[i], expectedRight) << "sample " << i;
    }
    EXPECT_GT (test::rms (processed.left), 0.05) << "the comparison needs sound";
}

INSTANTIATE_TEST_SUITE_P (Amounts, MixTest, testing::Values (0.0f, 0.25f, 0.5f, 1.0f));

//==============================================================================
struct OutputLevel
{
    const char* name;
    float mix;
    float decibels;
    double factor;    // of the mixed sound
    double tolerance; // relative
};

std::ostream& operator<< (std::ostream& out, const OutputLevel& level) { return out << level.name; }

class OutputLevelTest : public testing::TestWithParam<OutputLevel>
{
};

// The output after Mix, scaled by 10^(dB/20) in single precision: ±6.0206 dB (20·log10 2) halves and
// doubles it within a float step; ±6.02 dB as typed gives 0.50003 and 1.99986.
TEST_P (OutputLevelTest, scalesTheMixedSound)
{
    const auto& level = GetParam();
    const auto input = noisyChord (at (0.3));
    const auto unscaled = render (withMixAndOutput (level.mix, 0.0f), input);
    const auto scaled = render (withMixAndOutput (level.mix, level.decibels), input);
    for (std::size_t i = 0; i < input.left.size(); ++i)
        for (const auto& [out, reference] : { std::pair { scaled.left[i], unscaled.left[i] }, std::pair { scaled.right[i], unscaled.right[i] } })
        {
            if (std::abs (reference) > 1.0e-3f)
            {
                ASSERT_NEAR (out / reference, level.factor, level.factor * level.tolerance) << "sample " << i;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Levels, OutputLevelTest, testing::Values (
    OutputLevel { "minus6point0206dBHalves", 1.0f, -6.0206f, 0.5, 3.0e-7 },
    OutputLevel { "plus6point0206dBDoubles", 1.0f, 6.0206f, 2.0, 3.0e-7 },
    OutputLevel { "minus6point02dBAsTyped", 1.0f, -6.02f, 0.5000345, 3.0e-7 },
    OutputLevel { "plus6point02dBAsTyped", 1.0f, 6.02f, 1.9998619, 3.0e-7 },
    OutputLevel { "lowestMinus24dB", 1.0f, -24.0f, 0.0630957, 1.0e-6 },
    OutputLevel { "highestPlus12dB", 1.0f, 12.0f, 3.9810717, 1.0e-6 },
    OutputLevel { "afterAHalfMix", 0.5f, 6.0206f, 2.0, 3.0e-7 },
    OutputLevel { "onTheDryInputAlone", 0.0f, -6.0206f, 0.5, 3.0e-7 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
// NaN and infinite input samples are silence in the dry share as they are in the processed one:
// nothing but finite sound comes out, and elsewhere the blend is as with clean input.
TEST (MixOfBadInput, hearsNaNAndInfinityAsSilence)
{
    auto input = noisyChord (at (0.2));
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (std::size_t k = 0; k < 30; ++k)
        (k % 2 == 0 ? input.left : input.right)[100 + k * 301] = bad[k % 3];

    const auto processed = render (colouring(), input);
    for (const float mix : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (mix);
        const auto mixed = render (withMixAndOutput (mix, 0.0f), input);
        for (std::size_t i = 0; i < input.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (mixed.left[i]) && std::isfinite (mixed.right[i])) << "sample " << i;
            const float expectedLeft = mix == 0.0f ? heard (input.left[i]) : heard (input.left[i]) * (1.0f - mix) + processed.left[i] * mix;
            const float expectedRight = mix == 0.0f ? heard (input.right[i]) : heard (input.right[i]) * (1.0f - mix) + processed.right[i] * mix;
            ASSERT_EQ (mixed.left[i], expectedLeft) << "sample " << i;
            ASSERT_EQ (mixed.right[i], expectedRight) << "sample " << i;
        }
    }
}

//==============================================================================
// A steady 1 kHz tone through a low-pass at 1 kHz moved by the LFO: its level rises and falls once
// per LFO cycle, and the times between its rises are the LFO's period.
struct LfoRate
{
    const char* name;
    bool sync;
    float rateHz;
    double beatsPerMinute;
    int division;
    double periodSeconds;
};

std::ostream& operator<< (std::ostream& out, const LfoRate& rate) { return out << rate.name; }

class LfoRateTest : public testing::TestWithParam<LfoRate>
{
};

TEST_P (LfoRateTest, movesTheCutoffOnceEveryPeriod)
{
    const auto& rate = GetParam();
    EffectSettings settings;
    settings.cutoffHz = 1000.0f;
    settings.resonance = 0.0f;
    settings.lfoDepthOctaves = 1.0f;
    settings.lfoRateHz = rate.rateHz;
    settings.lfoSync = rate.sync;
    settings.lfoDivision = rate.division;

    const auto length = at (std::max (1.0, 8.0 * rate.periodSeconds));
    const auto tone = test::sine (1000.0f, (float) sampleRate, length, 0.5f);
    const auto out = render (settings, { tone, tone }, rate.beatsPerMinute);

    constexpr std::size_t frame = 48; // 1 ms
    const auto levels = test::frameLevels (out.left, frame);
    const auto [lowest, highest] = std::minmax_element (levels.begin() + 20, levels.end());
    EXPECT_GT (*highest / *lowest, 2.0) << "the cutoff hardly moves";
    const auto rises = test::risingCrossings (levels, 0.5 * (*lowest + *highest), *lowest + 0.1 * (*highest - *lowest));
    ASSERT_GE (rises.size(), 4u);

    std::vector<double> periods;
    for (std::size_t i = 1; i < rises.size(); ++i)
        periods.push_back ((rises[i] - rises[i - 1]) * (double) frame / sampleRate);
    for (const auto period : periods)
        EXPECT_NEAR (period, rate.periodSeconds, 0.005 * rate.periodSeconds + 0.0002);
}

INSTANTIATE_TEST_SUITE_P (FreeAndSynced, LfoRateTest, testing::Values (
    LfoRate { "free0point5Hz", false, 0.5f, 120.0, 4, 2.0 },
    LfoRate { "free2Hz", false, 2.0f, 120.0, 4, 0.5 },
    LfoRate { "free8point5Hz", false, 8.5f, 120.0, 4, 1.0 / 8.5 },
    LfoRate { "free20Hz", false, 20.0f, 120.0, 4, 0.05 },
    LfoRate { "quarterAt120", true, 1.0f, 120.0, 4, 0.5 },
    LfoRate { "eighthTripletAt90", true, 1.0f, 90.0, 8, 60.0 / 90.0 / 3.0 },
    LfoRate { "wholeAt140", true, 1.0f, 140.0, 0, 4.0 * 60.0 / 140.0 },
    LfoRate { "dottedSixteenthAt100", true, 1.0f, 100.0, 9, 0.375 * 60.0 / 100.0 },
    LfoRate { "halfTripletAt75", true, 1.0f, 75.0, 2, 4.0 / 3.0 * 60.0 / 75.0 },
    LfoRate { "thirtySecondAt174", true, 1.0f, 174.0, 12, 0.125 * 60.0 / 174.0 },
    LfoRate { "syncIgnoresTheRate", true, 13.0f, 120.0, 7, 0.25 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
// A square LFO holds the cutoff at either end of its swing for half a cycle: there the filtered noise
// is the noise filtered at that cutoff alone, sample for sample once the filter has settled.
struct LfoDepth
{
    const char* name;
    float cutoffHz, depthOctaves;
    float upperHz, lowerHz; // where the cutoff should be, limited to 20 Hz .. 20 kHz
};

std::ostream& operator<< (std::ostream& out, const LfoDepth& depth) { return out << depth.name; }

class LfoDepthTest : public testing::TestWithParam<LfoDepth>
{
};

TEST_P (LfoDepthTest, swingsTheCutoffThatManyOctavesEachWay)
{
    const auto& depth = GetParam();
    EffectSettings settings;
    settings.cutoffHz = depth.cutoffHz;
    settings.lfoShape = LfoShape::square;
    settings.lfoRateHz = 1.0f;
    settings.lfoDepthOctaves = depth.depthOctaves;
    const auto length = at (2.0);
    const Stereo input { test::whiteNoise (length, 3u, 0.5f), test::whiteNoise (length, 4u, 0.5f) };
    const auto swung = render (settings, input);

    const auto atCutoff = [&] (float hz)
    {
        EffectSettings fixed;
        fixed.cutoffHz = hz;
        return render (fixed, input);
    };
    const auto upper = atCutoff (depth.upperHz), lower = atCutoff (depth.lowerHz);

    // The top of the square for the first half of each second, the bottom for the second half; the
    // last 40% of each half is compared.
    for (int half = 0; half < 4; ++half)
    {
        SCOPED_TRACE ("half second " + std::to_string (half));
        const auto& expected = half % 2 == 0 ? upper : lower;
        const auto from = at (0.5 * half + 0.3), to = at (0.5 * (half + 1));
        double difference = 0.0, energy = 0.0;
        for (auto i = from; i < to; ++i)
        {
            difference += std::pow ((double) swung.left[i] - expected.left[i], 2.0);
            energy += std::pow ((double) expected.left[i], 2.0);
        }
        EXPECT_LT (std::sqrt (difference / energy), 1.0e-4);
    }
}

INSTANTIATE_TEST_SUITE_P (Depths, LfoDepthTest, testing::Values (
    LfoDepth { "halfAnOctave", 1000.0f, 0.5f, 1414.2136f, 707.10678f },
    LfoDepth { "oneOctave", 1000.0f, 1.0f, 2000.0f, 500.0f },
    LfoDepth { "threeOctaves", 800.0f, 3.0f, 6400.0f, 100.0f },
    LfoDepth { "fourOctavesStopAtTheTop", 4000.0f, 4.0f, 20000.0f, 250.0f },
    LfoDepth { "twoOctavesStopAtTheBottom", 30.0f, 2.0f, 120.0f, 20.0f }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
// The waves, read off the LFO itself over its first cycle.
struct Wave
{
    LfoShape shape;
    const char* name;
    float atEighths[8]; // the value at 0, 1/8, ... 7/8 of the cycle
};

std::ostream& operator<< (std::ostream& out, const Wave& wave) { return out << wave.name; }

class LfoWaveTest : public testing::TestWithParam<Wave>
{
};

TEST_P (LfoWaveTest, hasItsFormOverACycle)
{
    CutoffLfo lfo;
    lfo.prepare (8000.0);
    lfo.startBlock ({ GetParam().shape, 1.0f, false, 4 }, {});
    std::vector<float> cycle (8000);
    for (auto& value : cycle)
        value = lfo.next();
    for (int eighth = 0; eighth < 8; ++eighth)
        EXPECT_NEAR (cycle[(std::size_t) eighth * 1000], GetParam().atEighths[eighth], 1.0e-3f) << eighth << "/8";
}

constexpr float h = 0.70710678f;
INSTANTIATE_TEST_SUITE_P (Shapes, LfoWaveTest, testing::Values (
    Wave { LfoShape::sine, "sine", { 0.0f, h, 1.0f, h, 0.0f, -h, -1.0f, -h } },
    Wave { LfoShape::triangle, "triangle", { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f } },
    Wave { LfoShape::saw, "saw", { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.75f } },
    Wave { LfoShape::square, "square", { 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f } }),
    [] (const auto& instance) { return std::string (instance.param.name); });

// Random holds one level through each cycle; the levels differ from cycle to cycle, spread over the
// whole range, and are the same every time the song is played.
TEST (LfoRandom, holdsARepeatableLevelPerCycle)
{
    const auto cycles = []
    {
        CutoffLfo lfo;
        lfo.prepare (1000.0);
        lfo.startBlock ({ LfoShape::random, 10.0f, false, 4 }, {});
        std::vector<float> levels;
        for (int cycle = 0; cycle < 200; ++cycle)
        {
            const float level = lfo.next();
            for (int i = 1; i < 100; ++i)
                EXPECT_EQ (lfo.next(), level) << "cycle " << cycle;
            levels.push_back (level);
        }
        return levels;
    };
    const auto levels = cycles();
    EXPECT_EQ (cycles(), levels);
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*lowest, -0.9f);
    EXPECT_GT (*highest, 0.9f);
    int repeats = 0;
    for (std::size_t i = 1; i < levels.size(); ++i)
        repeats += levels[i] == levels[i - 1] ? 1 : 0;
    EXPECT_EQ (repeats, 0);
    const double mean = std::accumulate (levels.begin(), levels.end(), 0.0) / (double) levels.size();
    EXPECT_NEAR (mean, 0.0, 0.15);
}

// A new rate goes on from where the wave is, without a jump: the falling saw keeps falling, by the
// new rate's step from the next sample on.
TEST (LfoRateChange, continuesFromTheCurrentPhase)
{
    CutoffLfo lfo;
    lfo.prepare (48000.0);
    lfo.startBlock ({ LfoShape::saw, 2.0f, false, 4 }, {});
    float last = 0.0f;
    for (int i = 0; i < 5000; ++i)
        last = lfo.next();
    lfo.startBlock ({ LfoShape::saw, 7.0f, false, 4 }, {});
    const float first = lfo.next();
    const float second = lfo.next();
    EXPECT_NEAR (first, last - 2.0f * 2.0f / 48000.0f, 1.0e-6f);
    EXPECT_NEAR (second, first - 2.0f * 7.0f / 48000.0f, 1.0e-6f);
}
} // namespace
} // namespace tovrakolt
