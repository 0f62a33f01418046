#include "fx/EffectChain.h"

#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Bad audio and extreme settings: what comes out of the effect's chain stays a finite number, and
// anything that goes wrong inside does not outlast the block it happened in.
namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using test::Stereo;

Stereo noise (std::size_t numSamples, float amplitude)
{
    return { test::whiteNoise (numSamples, 11u, amplitude), test::whiteNoise (numSamples, 23u, amplitude) };
}

struct Corner
{
    const char* name;
    EffectSettings settings;
};

std::ostream& operator<< (std::ostream& out, const Corner& corner) { return out << corner.name; }

EffectSettings with (void (*change) (EffectSettings&))
{
    EffectSettings settings;
    change (settings);
    return settings;
}

// The defaults, and every filter type at full resonance with the other settings at their ends.
const Corner corners[] = {
    { "defaults", EffectSettings {} },
    { "LP12 quadratic, AUTO envelope up, full chorus", with ([] (EffectSettings& s) {
          s.filterType = 0, s.resonance = 1.0f, s.resonanceCurve = 0, s.drive = 1.0f, s.cutoffHz = 20000.0f;
          s.envelopeOn = true, s.envelopeAmount = 1.0f, s.chorusWet = 1.0f, s.chorusTimeMs = 1.0f, s.chorusRateHz = 10.0f;
      }) },
    { "LP24 at the bottom, AUTO envelope down", with ([] (EffectSettings& s) {
          s.filterType = 1, s.resonance = 1.0f, s.cutoffHz = 20.0f, s.envelopeOn = true, s.envelopeAmount = -1.0f;
          s.envelopeAttackSeconds = 0.001f, s.envelopeDecaySeconds = 0.001f, s.envelopeReleaseSeconds = 0.001f;
      }) },
    { "LP24+ at the top, MIDI envelope", with ([] (EffectSettings& s) {
          s.filterType = 2, s.resonance = 1.0f, s.cutoffHz = 20000.0f, s.drive = 1.0f, s.envelopeOn = true;
          s.envelopeMidi = true, s.envelopeAmount = 1.0f, s.chorusWet = 0.5f, s.chorusTimeMs = 50.0f;
      }) },
    { "BP at the bottom, longest times", with ([] (EffectSettings& s) {
          s.filterType = 3, s.resonance = 1.0f, s.cutoffHz = 20.0f, s.envelopeOn = true, s.envelopeAmount = 1.0f;
          s.envelopeAttackSeconds = 2.0f, s.envelopeDecaySeconds = 2.0f, s.envelopeReleaseSeconds = 4.0f;
          s.envelopeRetriggerMs = 500.0f, s.chorusWet = 0.3f;
      }) },
    { "HP at the top, MIDI envelope down", with ([] (EffectSettings& s) {
          s.filterType = 4, s.resonance = 1.0f, s.cutoffHz = 20000.0f, s.drive = 1.0f, s.envelopeOn = true;
          s.envelopeMidi = true, s.envelopeAmount = -1.0f, s.envelopeSustain = 1.0f, s.chorusWet = 1.0f;
      }) },
    { "LP24+ swept by the fastest, deepest LFO, half mix, loudest output", with ([] (EffectSettings& s) {
          s.filterType = 2, s.resonance = 1.0f, s.drive = 1.0f, s.lfoShape = LfoShape::square, s.lfoRateHz = 20.0f;
          s.lfoDepthOctaves = 4.0f, s.envelopeOn = true, s.envelopeAmount = 1.0f, s.mix = 0.5f, s.outputGainDb = 12.0f;
          s.chorusWet = 0.7f;
      }) },
};

// Runs the signal through a freshly prepared chain in blocks; a note-on starts every second block.
Stereo run (const EffectSettings& settings, Stereo signal, EffectChain& chain)
{
    const std::vector<NoteEvent> noteOn { { 3, true, 1.0f } }, noNotes;
    const int length = static_cast<int> (signal.left.size());
    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
        chain.process (signal.left.data() + start, signal.right.data() + start, std::min (blockSize, length - start), 2,
                       settings, block % 2 == 0 ? noteOn : noNotes);
    return signal;
}

Stereo run (const EffectSettings& settings, Stereo signal)
{
    EffectChain chain;
    chain.prepare (sampleRate);
    return run (settings, std::move (signal), chain);
}

std::size_t firstNonFinite (const std::vector<float>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (! std::isfinite (samples[i]))
            return i;
    return samples.size();
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

//==============================================================================
struct BadSample
{
    const char* name;
    float value;
};

std::ostream& operator<< (std::ostream& out, const BadSample& bad) { return out << bad.name; }

const BadSample badSamples[] = {
    { "NaN", std::numeric_limits<float>::quiet_NaN() },
    { "+infinity", std::numeric_limits<float>::infinity() },
    { "-infinity", -std::numeric_limits<float>::infinity() },
};

class NonFiniteInputTest : public testing::TestWithParam<std::tuple<Corner, BadSample>>
{
};

// Output, bit for bit, as if the bad samples had been silence: the follower, the filter and the
// chorus never see them.
TEST_P (NonFiniteInputTest, isTakenAsSilence)
{
    const auto& [corner, bad] = GetParam();
    auto spoiled = noise (24000, 0.5f);
    auto silenced = spoiled;
    const auto spoil = [&] (std::vector<float>& channel, std::vector<float>& silent, std::size_t at)
    {
        channel[at] = bad.value;
        silent[at] = 0.0f;
    };
    spoil (spoiled.left, silenced.left, 1000);           // one sample, left only
    spoil (spoiled.right, silenced.right, 5003);         // one sample, right only
    for (std::size_t i = 9000; i < 9000 + 3 * blockSize; ++i) // a few blocks of both channels
    {
        spoil (spoiled.left, silenced.left, i);
        spoil (spoiled.right, silenced.right, i);
    }

    const auto output = run (corner.settings, spoiled);
    const auto expected = run (corner.settings, silenced);

    EXPECT_EQ (firstNonFinite (output.left), output.left.size());
    EXPECT_EQ (firstNonFinite (output.right), output.right.size());
    EXPECT_TRUE (sameBits (output.left, expected.left));
    EXPECT_TRUE (sameBits (output.right, expected.right));
}

INSTANTIATE_TEST_SUITE_P (Corners, NonFiniteInputTest, testing::Combine (testing::ValuesIn (corners), testing::ValuesIn (badSamples)));

//==============================================================================
struct LoudSignal
{
    const char* name;
    float (*sample) (std::size_t index, float noise);
};

std::ostream& operator<< (std::ostream& out, const LoudSignal& signal) { return out << signal.name; }

const LoudSignal loudSignals[] = {
    { "noise at +-1e6", [] (std::size_t, float noise) { return 1.0e6f * noise; } },
    { "+1e6 held", [] (std::size_t, float) { return 1.0e6f; } },
    { "-1e6 held", [] (std::size_t, float) { return -1.0e6f; } },
    { "+-1e6 at Nyquist", [] (std::size_t i, float) { return i % 2 == 0 ? 1.0e6f : -1.0e6f; } },
    { "1e6 bursts", [] (std::size_t i, float noise) { return (i / 4000) % 2 == 0 ? 1.0e6f * noise : 0.0f; } },
};

class LoudInputTest : public testing::TestWithParam<std::tuple<Corner, LoudSignal>>
{
};

// The loudest input the effect promises to survive, at every corner of its settings: the output and
// every part of the state stay finite. The bound is loose on purpose: at full resonance near Nyquist
// the saturating ladder rings up to about 2e11 on such input, and stays there.
TEST_P (LoudInputTest, keepsOutputAndStateFinite)
{
    const auto& [corner, loud] = GetParam();
    const auto source = noise (48000, 1.0f);
    Stereo input = source;
    for (std::size_t i = 0; i < input.left.size(); ++i)
    {
        input.left[i] = loud.sample (i, source.left[i]);
        input.right[i] = loud.sample (i, source.right[i]);
    }

    EffectChain chain;
    chain.prepare (sampleRate);
    const auto output = run (corner.settings, input, chain);

    for (const auto* channel : { &output.left, &output.right })
    {
        EXPECT_EQ (firstNonFinite (*channel), channel->size());
        EXPECT_LT (test::peak (*channel), 1.0e12);
    }

    const auto& filter = chain.getFilter();
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int stage = 0; stage < 4; ++stage)
            EXPECT_TRUE (std::isfinite (filter.ladderStage (channel, stage))) << "channel " << channel << ", stage " << stage;
        EXPECT_TRUE (std::isfinite (filter.svfIntegrator (channel, 0)));
        EXPECT_TRUE (std::isfinite (filter.svfIntegrator (channel, 1)));
    }
    EXPECT_TRUE (std::isfinite (chain.getFilterEnvelope().inputLevel));
    EXPECT_TRUE (std::isfinite (chain.getFilterEnvelope().level));
    for (const auto& line : chain.getChorus().lines)
        EXPECT_EQ (firstNonFinite (line), line.size());
}

INSTANTIATE_TEST_SUITE_P (Corners, LoudInputTest, testing::Combine (testing::ValuesIn (corners), testing::ValuesIn (loudSignals)));

//==============================================================================
struct AbsurdValue
{
    const char* name;
    float value;
};

std::ostream& operator<< (std::ostream& out, const AbsurdValue& value) { return out << value.name; }

// Finite, but far beyond anything audio carries: the drive's saturator or the follower's sum overflows.
const AbsurdValue absurdValues[] = {
    { "1e20", 1.0e20f },
    { "-1e30", -1.0e30f },
    { "largest float", FLT_MAX },
};

class RunawayStateTest : public testing::TestWithParam<std::tuple<Corner, AbsurdValue>>
{
};

// One block of absurd input: whatever overflows inside is reset, not carried on. Nothing non-finite
// comes out, and from the next block on the effect sounds again on ordinary input.
TEST_P (RunawayStateTest, isResetAndTheNextBlockIsClean)
{
    const auto& [corner, absurd] = GetParam();
    constexpr std::size_t badStart = 12 * blockSize;
    auto input = noise (48000, 0.5f);
    for (std::size_t i = badStart; i < badStart + blockSize; ++i)
    {
        input.left[i] = absurd.value;
        input.right[i] = -absurd.value;
    }

    EffectChain chain;
    chain.prepare (sampleRate);
    const auto output = run (corner.settings, input, chain);

    EXPECT_EQ (firstNonFinite (output.left), output.left.size());
    EXPECT_EQ (firstNonFinite (output.right), output.right.size());
    EXPECT_TRUE (std::isfinite (chain.getFilterEnvelope().inputLevel));

    // Carried on, a NaN state would leave only silence here.
    const std::size_t lastQuarter = output.left.size() - 12000;
    EXPECT_GT (test::rms (output.left.data() + lastQuarter, 12000), 1.0e-3);
    EXPECT_GT (test::rms (output.right.data() + lastQuarter, 12000), 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Corners, RunawayStateTest, testing::Combine (testing::ValuesIn (corners), testing::ValuesIn (absurdValues)));

// The follower's sum of two channels near the largest float overflows to infinity; restarted from
// rest, it lets the gate close again once the input is quiet.
TEST (EffectChainFollower, overflowDoesNotHoldTheGateOpen)
{
    EffectSettings settings;
    settings.envelopeOn = true;
    settings.envelopeRetriggerMs = 5.0f;
    EffectChain chain;
    chain.prepare (sampleRate);

    Stereo overflowing { std::vector<float> (blockSize, FLT_MAX), std::vector<float> (blockSize, FLT_MAX) };
    run (settings, overflowing, chain);
    EXPECT_TRUE (std::isfinite (chain.getFilterEnvelope().inputLevel));

    run (settings, Stereo { std::vector<float> (blockSize, 0.0f), std::vector<float> (blockSize, 0.0f) }, chain);
    EXPECT_FALSE (chain.getFilterEnvelope().gate);
}
} // namespace
} // namespace tovrakolt
