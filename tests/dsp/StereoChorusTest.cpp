#include "dsp/StereoChorus.h"

#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace tovrakolt
{
namespace
{
struct StereoBuffer
{
    std::vector<float> left, right;

    explicit StereoBuffer (std::vector<float> signal) : left (signal), right (std::move (signal)) {}

    void processWith (StereoChorus& chorus, int numChannels = 2)
    {
        chorus.process (left.data(), right.data(), static_cast<int> (left.size()), numChannels);
    }
};

// A rising ramp: after a fractional delay d the linearly interpolated tap reads n - d, so the
// chorus's delay at sample n is n - output[n].
std::vector<float> ramp (std::size_t numSamples)
{
    std::vector<float> out (numSamples);
    for (std::size_t i = 0; i < numSamples; ++i)
        out[i] = static_cast<float> (i);
    return out;
}

TEST (StereoChorus, prepareSizesBothLinesFromTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        std::size_t length;
    };
    const Case cases[] = { { 44100.0, 5299 }, { 48000.0, 5767 }, { 96000.0, 11527 }, { 192000.0, 23047 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        StereoChorus chorus;
        chorus.prepare (c.sampleRate);
        EXPECT_EQ (chorus.sampleRate, static_cast<float> (c.sampleRate));
        for (const auto& line : chorus.lines)
        {
            ASSERT_EQ (line.size(), c.length);
            EXPECT_TRUE (std::all_of (line.begin(), line.end(), [] (float s) { return s == 0.0f; }));
        }
    }
}

TEST (StereoChorus, prepareAgainClearsTheLinesAndRestartsTheSweep)
{
    StereoChorus chorus;
    chorus.prepare (48000.0);
    chorus.setParameters (0.5f, 20.0f, 3.0f);
    StereoBuffer buffer (test::whiteNoise (1000));
    buffer.processWith (chorus);
    ASSERT_NE (chorus.phase, 0.0f);

    chorus.prepare (48000.0);
    EXPECT_EQ (chorus.phase, 0.0f);
    EXPECT_EQ (chorus.writeIndex, 0);
    for (const auto& line : chorus.lines)
        EXPECT_TRUE (std::all_of (line.begin(), line.end(), [] (float s) { return s == 0.0f; }));
    // The parameters survive a prepare.
    EXPECT_EQ (chorus.wet, 0.5f);
}

TEST (StereoChorus, parametersBecomeSamplesAndCyclesPerSample)
{
    StereoChorus chorus;
    chorus.prepare (48000.0);
    chorus.setParameters (0.3f, 10.0f, 1.0f);
    EXPECT_EQ (chorus.wet, 0.3f);
    EXPECT_NEAR (chorus.delaySamples, 480.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (chorus.phaseIncrement, 1.0f / 48000.0f);
}

TEST (StereoChorus, nearlyDryOrMonoBlocksPassUntouchedAndFreezeTheChorus)
{
    struct Case
    {
        float wet;
        int numChannels;
    };
    const Case cases[] = { { 0.0f, 2 }, { 0.00009f, 2 }, { 1.0f, 1 }, { 1.0f, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wet " << c.wet << ", channels " << c.numChannels);
        StereoChorus chorus;
        chorus.prepare (44100.0);
        chorus.setParameters (0.5f, 5.0f, 2.0f);
        StereoBuffer warmUp (test::whiteNoise (300, 9u));
        warmUp.processWith (chorus);
        const float phase = chorus.phase;
        const int writeIndex = chorus.writeIndex;
        const auto lines = chorus.lines;

        chorus.setParameters (c.wet, 5.0f, 2.0f);
        const auto input = test::whiteNoise (512, 4u);
        StereoBuffer buffer (input);
        buffer.processWith (chorus, c.numChannels);

        EXPECT_EQ (buffer.left, input);
        EXPECT_EQ (buffer.right, input);
        EXPECT_EQ (chorus.phase, phase);
        EXPECT_EQ (chorus.writeIndex, writeIndex);
        EXPECT_EQ (chorus.lines, lines);
    }
}

TEST (StereoChorus, smallestAudibleWetAlreadyRuns)
{
    StereoChorus chorus;
    chorus.prepare (44100.0);
    chorus.setParameters (0.0001f, 5.0f, 2.0f);
    StereoBuffer buffer (test::whiteNoise (256));
    buffer.processWith (chorus);
    EXPECT_GT (chorus.phase, 0.0f);
    EXPECT_EQ (chorus.writeIndex, 256);
}

TEST (StereoChorus, bypassedBlocksAreNotWrittenIntoTheLines)
{
    StereoChorus chorus;
    chorus.prepare (48000.0);
    chorus.setParameters (0.0f, 10.0f, 1.0f);
    StereoBuffer loud (test::whiteNoise (2000));
    loud.processWith (chorus);

    chorus.setParameters (1.0f, 10.0f, 1.0f);
    StereoBuffer silence (std::vector<float> (2000, 0.0f));
    silence.processWith (chorus);
    EXPECT_EQ (test::peak (silence.left), 0.0);
    EXPECT_EQ (test::peak (silence.right), 0.0);
}

TEST (StereoChorus, impulseReturnsAfterTheDelayMixedByWet)
{
    // Rate 0 holds the sweep at phase 0: the left delay sits at its centre (480 samples at 10 ms),
    // the right one a quarter cycle ahead at its maximum (1.35 * 480 = 648).
    for (float wet : { 1.0f, 0.5f, 0.25f })
    {
        SCOPED_TRACE (wet);
        StereoChorus chorus;
        chorus.prepare (48000.0);
        chorus.setParameters (wet, 10.0f, 0.0f);
        StereoBuffer buffer (test::impulse (1024));
        buffer.processWith (chorus);

        EXPECT_FLOAT_EQ (buffer.left[0], 1.0f - wet);
        EXPECT_FLOAT_EQ (buffer.right[0], 1.0f - wet);
        EXPECT_NEAR (buffer.left[480], wet, 1.0e-3f);
        EXPECT_NEAR (buffer.right[648], wet, 1.0e-3f);

        const double expectedEnergy = (1.0 - wet) * (1.0 - wet) + wet * wet;
        for (const auto* channel : { &buffer.left, &buffer.right })
        {
            double energy = 0.0;
            for (float s : *channel)
                energy += static_cast<double> (s) * s;
            EXPECT_NEAR (energy, expectedEnergy, 2.0e-3);
        }
    }
}

TEST (StereoChorus, delaySweepsBetweenPoint65And1Point35OfTheTimeAQuarterCycleApart)
{
    constexpr int period = 48000; // 1 Hz at 48 kHz
    constexpr int start = 1000;   // past the longest delay, so the ramp fills every tap
    StereoChorus chorus;
    chorus.prepare (48000.0);
    chorus.setParameters (1.0f, 10.0f, 1.0f);
    StereoBuffer buffer (ramp (start + period + 2000));
    buffer.processWith (chorus);

    const auto delayAt = [&buffer] (const std::vector<float>& channel, int n)
    {
        return static_cast<float> (n) - channel[static_cast<std::size_t> (n)];
    };

    for (const auto* channel : { &buffer.left, &buffer.right })
    {
        float shortest = 1.0e9f, longest = 0.0f;
        for (int n = start; n < start + period; ++n)
        {
            shortest = std::min (shortest, delayAt (*channel, n));
            longest = std::max (longest, delayAt (*channel, n));
        }
        EXPECT_NEAR (shortest, 312.0f, 0.05f);
        EXPECT_NEAR (longest, 648.0f, 0.05f);
    }

    // Where the left delay crosses its centre rising, the right one is at its maximum.
    int crossing = -1;
    for (int n = start + 1; n < start + period + 2000 && crossing < 0; ++n)
        if (delayAt (buffer.left, n - 1) < 480.0f && delayAt (buffer.left, n) >= 480.0f)
            crossing = n;
    ASSERT_GT (crossing, 0);
    EXPECT_NEAR (crossing, period, 100);
    EXPECT_NEAR (delayAt (buffer.right, crossing), 648.0f, 0.05f);
}
struct SpoiledSample
{
    const char* name;
    float value;
    int channel;
};

std::ostream& operator<< (std::ostream& out, const SpoiledSample& spoiled) { return out << spoiled.name; }

class StereoChorusNonFiniteTest : public testing::TestWithParam<SpoiledSample>
{
};

// Left in a line, one NaN or infinity would come back out for as long as the delay. Instead the block
// that carries it comes out finite, and the chorus starts again from silence: from the next block on
// it sounds exactly like a freshly prepared one.
TEST_P (StereoChorusNonFiniteTest, resetsTheChorusWithinTheBlock)
{
    constexpr int blockSize = 512;
    const auto settle = [] (StereoChorus& chorus)
    {
        chorus.prepare (48000.0);
        chorus.setParameters (0.5f, 20.0f, 1.5f);
    };
    StereoChorus chorus, fresh;
    settle (chorus);
    settle (fresh);

    StereoBuffer before (test::sine (440.0f, 48000.0f, blockSize * 4, 0.5f));
    before.processWith (chorus);

    StereoBuffer spoiled (test::sine (330.0f, 48000.0f, blockSize, 0.5f));
    (GetParam().channel == 0 ? spoiled.left : spoiled.right)[100] = GetParam().value;
    spoiled.processWith (chorus);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (spoiled.left[i]) && std::isfinite (spoiled.right[i])) << "sample " << i;

    StereoBuffer after (test::whiteNoise (blockSize * 8, 5u, 0.5f)), afterFresh (test::whiteNoise (blockSize * 8, 5u, 0.5f));
    after.processWith (chorus);
    afterFresh.processWith (fresh);
    EXPECT_EQ (after.left, afterFresh.left);
    EXPECT_EQ (after.right, afterFresh.right);
}

INSTANTIATE_TEST_SUITE_P (Values, StereoChorusNonFiniteTest, testing::Values (
    SpoiledSample { "NaN in the left channel", std::numeric_limits<float>::quiet_NaN(), 0 },
    SpoiledSample { "infinity in the right channel", std::numeric_limits<float>::infinity(), 1 },
    SpoiledSample { "minus infinity in the left channel", -std::numeric_limits<float>::infinity(), 0 }));

// A chorus moved to a song position sounds exactly as one that has run from the song's start, at
// rates whose sweeps cover a fraction of a cycle up to thousands of cycles.
struct SongStart
{
    const char* name;
    double sampleRate;
    float wet, timeMs, rateHz;
    std::int64_t samplesSinceStart;
};

std::ostream& operator<< (std::ostream& out, const SongStart& start) { return out << start.name; }

class StereoChorusMoveTest : public testing::TestWithParam<SongStart>
{
};

TEST_P (StereoChorusMoveTest, soundsAsIfItHadRunSinceTheSongsStart)
{
    const auto& start = GetParam();
    const auto settle = [&start] (StereoChorus& chorus)
    {
        chorus.prepare (start.sampleRate);
        chorus.setParameters (start.wet, start.timeMs, start.rateHz);
    };
    StereoChorus played, moved;
    settle (played);
    settle (moved);

    // The song is silent before the position, so only the sweep and the write position carry over.
    constexpr std::int64_t stretch = 65536;
    for (std::int64_t done = 0; done < start.samplesSinceStart; done += stretch)
    {
        StereoBuffer block (std::vector<float> (static_cast<std::size_t> (std::min (stretch, start.samplesSinceStart - done)), 0.0f));
        block.processWith (played);
    }
    moved.moveTo (start.samplesSinceStart);

    StereoBuffer fromPlayed (test::whiteNoise (8192, 3u, 0.5f)), fromMoved (test::whiteNoise (8192, 3u, 0.5f));
    fromPlayed.processWith (played);
    fromMoved.processWith (moved);
    EXPECT_EQ (fromMoved.left, fromPlayed.left);
    EXPECT_EQ (fromMoved.right, fromPlayed.right);
}

INSTANTIATE_TEST_SUITE_P (Positions, StereoChorusMoveTest, testing::Values (
    SongStart { "songStart", 48000.0, 0.5f, 15.0f, 0.5f, 0 },
    SongStart { "withinTheFirstCycle", 44100.0, 0.3f, 35.0f, 0.2f, 12345 },
    SongStart { "manyCyclesLater", 48000.0, 1.0f, 10.0f, 3.7f, 1000003 },
    SongStart { "slowestSweepAfterTwoMinutes", 96000.0, 0.4f, 50.0f, 0.1f, 11520000 },
    SongStart { "fastestSweepAfterFiveMinutes", 44100.0, 0.5f, 1.0f, 10.0f, 13230000 },
    SongStart { "bypassedChorusStaysAtRest", 48000.0, 0.0f, 15.0f, 0.5f, 480000 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

// Moving the sweep keeps what the lines hold at its age: a ramp written before the move reads on
// from the taps as a continuation of itself, each output the ramp's value one delay ago.
TEST (StereoChorus, aMoveKeepsWhatTheLinesHoldAtItsAge)
{
    StereoChorus chorus;
    chorus.prepare (48000.0);
    chorus.setParameters (1.0f, 10.0f, 1.0f); // the delay sweeps between 312 and 648 samples
    StereoBuffer before (ramp (2000));
    before.processWith (chorus);

    chorus.moveTo (777777);
    std::vector<float> continued (100);
    for (std::size_t i = 0; i < continued.size(); ++i)
        continued[i] = static_cast<float> (2000 + i);
    StereoBuffer after (continued);
    after.processWith (chorus);
    for (std::size_t i = 0; i < continued.size(); ++i)
        for (const auto* channel : { &after.left, &after.right })
        {
            const float delay = continued[i] - (*channel)[i];
            EXPECT_GE (delay, 311.9f) << "sample " << i;
            EXPECT_LE (delay, 648.1f) << "sample " << i;
        }
}
} // namespace
} // namespace tovrakolt
