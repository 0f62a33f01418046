/*
 * Exercises two filter cores, a four-stage ladder and a state-variable filter, first through the
 * coefficients that update computes and then through the samples that processMultimode returns.
 * The low-pass types and unknown type numbers run the ladder, while band-pass and high-pass run
 * the state-variable filter. Each core keeps its state and coefficients between samples, so a
 * result depends on what ran before. Tests that need a clean start build a new filter or call
 * resetMultimodeState, which clears the signal state but leaves the coefficients.
 */
#include "dsp/MultimodeFilter.h"

#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovrakolt
{
namespace
{
// Plain ints, because the type is passed to processMultimode as a number; tests can then also pass
// values outside the enum, such as 7 or -1.
constexpr int lp12 = static_cast<int> (FilterType::LP12);
constexpr int lp24 = static_cast<int> (FilterType::LP24);
constexpr int lp24Plus = static_cast<int> (FilterType::LP24Plus);
constexpr int bandPass = static_cast<int> (FilterType::BP);
constexpr int highPass = static_cast<int> (FilterType::HP);
constexpr int quadratic = static_cast<int> (ResCurve::Quadratic);
constexpr int cubic = static_cast<int> (ResCurve::Cubic);

// Bent resonance recovered from the coefficients each core stores.
float ladderBentResonance (const SmoothLadder& ladder)
{
    // Inverts feedback = bent * 4.2 * resonanceComp. At 1 kHz, 0.740075 / (4.2 * 1.03652) gives
    // back 0.17.
    return ladder.feedback / (4.2f * ladder.resonanceComp);
}

float svfBentResonance (const SmoothSvf& svf)
{
    // Inverts k = 2 * (1 - 0.985 * bent): k = 2 means no resonance, and k = 0.04576 gives 0.97712
    // / 0.985 = 0.992.
    return (1.0f - svf.k / 2.0f) / 0.985f;
}

struct MultimodeFilter
{
    SmoothLadder ladder;
    SmoothSvf svf;

    explicit MultimodeFilter (float sampleRate = 44100.0f, int curve = cubic)
    {
        ladder.sampleRate = svf.sampleRate = sampleRate;
        ladder.curve = svf.curve = curve;
    }

    // Does not reset first, so a second call carries on from the state the previous one left.
    // Tests that compare two runs must reset or use a new filter.
    std::vector<float> run (int type, float cutoffHz, float resonance, const std::vector<float>& input)
    {
        std::vector<float> out;
        out.reserve (input.size());
        for (float x : input)
            out.push_back (processMultimode (ladder, svf, type, cutoffHz, resonance, x));
        return out;
    }

    // Steady-state gain in dB of a quiet sine, skipping the settling time.
    double gainDb (int type, float cutoffHz, float resonance, float frequencyHz)
    {
        // Both the sine and the measurement use this rate, so the result only holds for a filter
        // built with the default sampleRate.
        constexpr float sampleRate = 44100.0f;
        constexpr std::size_t settle = 8192, measure = 16384;
        // Kept low so that saturation, including the LP24+ soft clip, hardly changes the measured
        // gain.
        constexpr float amplitude = 0.05f;
        // Makes each measurement independent of the last, so one filter can be measured at several
        // frequencies in a row.
        resetMultimodeState (ladder, svf);
        const auto out = run (type, cutoffHz, resonance, test::sine (frequencyHz, sampleRate, settle + measure, amplitude));
        // The first 8192 samples, about 0.19 s, are skipped. Dividing by the input amplitude makes
        // 0 dB mean unity gain.
        return test::toDecibels (test::amplitudeAt (out.data() + settle, measure, frequencyHz, sampleRate) / amplitude);
    }
};

TEST (SmoothLadder, startsCubicAt44100WithClearedState)
{
    const SmoothLadder ladder;
    EXPECT_EQ (ladder.curve, cubic);
    EXPECT_EQ (ladder.sampleRate, 44100.0f);
    for (float s : ladder.stage)
        EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (ladder.g, 0.0f);
    EXPECT_EQ (ladder.resonanceComp, 1.0f);
    EXPECT_EQ (ladder.feedback, 0.0f);
}

TEST (SmoothSvf, startsCubicAt44100WithClearedState)
{
    // The defaults for g and k do not match the zeroed a1 to a3: g = 0.1 and k = 1 would give a1 =
    // 1 / 1.11. The set only becomes consistent once update has run.
    const SmoothSvf svf;
    EXPECT_EQ (svf.curve, cubic);
    EXPECT_EQ (svf.sampleRate, 44100.0f);
    EXPECT_EQ (svf.g, 0.1f);
    EXPECT_EQ (svf.k, 1.0f);
    EXPECT_EQ (svf.a1, 0.0f);
    EXPECT_EQ (svf.a2, 0.0f);
    EXPECT_EQ (svf.a3, 0.0f);
    EXPECT_EQ (svf.ic1eq, 0.0f);
    EXPECT_EQ (svf.ic2eq, 0.0f);
}

TEST (SmoothLadder, coefficientsAt1kHzHalfResonance)
{
    struct Case
    {
        int curve;
        float expectedFeedback;
    };
    // Cubic bends 0.5 to 0.17, Quadratic to 0.35.
    const Case cases[] = { { cubic, 0.740075f }, { quadratic, 0.35f * 4.2f * 1.03652f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curve);
        SmoothLadder ladder;
        ladder.curve = c.curve;
        ladder.update (1000.0f, 0.5f);
        // The curve must affect the feedback alone, so g and resonanceComp are expected to be the
        // same in both cases. Cubic gives 0.17 * 4.2 * 1.03652 = 0.740075, Quadratic about
        // 1.52368.
        EXPECT_NEAR (ladder.g, 0.130857f, 1.0e-6f);
        EXPECT_NEAR (ladder.resonanceComp, 1.03652f, 1.0e-5f);
        EXPECT_NEAR (ladder.feedback, c.expectedFeedback, 2.0e-5f);
    }
}

TEST (SmoothSvf, coefficientsAt1kHzWithoutResonanceAt48k)
{
    SmoothSvf svf;
    svf.sampleRate = 48000.0f;
    svf.update (1000.0f, 0.0f);
    EXPECT_EQ (svf.k, 2.0f);
    EXPECT_NEAR (svf.g, 0.0655435f, 1.0e-6f);
    // a1 = 1 / (1 + g * (g + k)), here 1 / (1 + 0.0655435 * 2.0655435) = 0.880760. Then a2 = g *
    // a1 and a3 = g * a2.
    EXPECT_NEAR (svf.a1, 0.880760f, 1.0e-6f);
    EXPECT_NEAR (svf.a2, 0.880760f * 0.0655435f, 1.0e-6f);
    EXPECT_NEAR (svf.a3, 0.880760f * 0.0655435f * 0.0655435f, 1.0e-7f);
}

TEST (SmoothSvf, fullResonanceDampingIsSmallButPositive)
{
    SmoothSvf svf;
    svf.update (1000.0f, 1.0f);
    // The resonance limit of 0.992 gives k = 2 * (1 - 0.985 * 0.992) = 0.04576. Damping has to
    // stay above zero, or the filter would ring without dying away.
    EXPECT_NEAR (svf.k, 0.04576f, 1.0e-6f);
}

TEST (MultimodeFilter, resonanceIsBentAndLimitedPerCore)
{
    struct Case
    {
        int curve;
        float resonance;
        float ladderExpected;
        float svfExpected;
    };
    // Requests above 1 end at the same limit as 1, and negative ones at 0. Only the ladder with
    // Cubic reaches 0.995; the other combinations stop at 0.992.
    const Case cases[] = {
        { cubic, 1.0f, 0.995f, 0.992f },
        { quadratic, 1.0f, 0.992f, 0.992f },
        { 2, 1.0f, 0.995f, 0.992f }, // any non-zero curve is Cubic
        { cubic, 0.5f, 0.17f, 0.17f },
        { quadratic, 0.5f, 0.35f, 0.35f },
        { cubic, 3.0f, 0.995f, 0.992f },
        { cubic, 0.0f, 0.0f, 0.0f },
        { quadratic, -0.5f, 0.0f, 0.0f },
        { cubic, -0.5f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "curve " << c.curve << ", resonance " << c.resonance);
        SmoothLadder ladder;
        SmoothSvf svf;
        ladder.curve = svf.curve = c.curve;
        ladder.update (1000.0f, c.resonance);
        svf.update (1000.0f, c.resonance);
        EXPECT_NEAR (ladderBentResonance (ladder), c.ladderExpected, 1.0e-6f);
        EXPECT_NEAR (svfBentResonance (svf), c.svfExpected, 1.0e-6f);
    }
}

// The cutoff actually used is not stored, so each request is compared with a second core given the
// clamped value directly. Equal inputs to the same arithmetic give identical coefficients, which
// is why exact equality works.
TEST (MultimodeFilter, cutoffIsClampedPerCore)
{
    struct Case
    {
        float requested;
        float ladderUses;
        float svfUses;
    };
    // At 44100 Hz the ladder stops at 0.45 * rate, the state-variable filter at 0.49 * rate.
    const Case cases[] = {
        { 30000.0f, 19845.0f, 21609.0f },
        { 5.0f, 20.0f, 10.0f },
        { -100.0f, 20.0f, 10.0f },
        { 15.0f, 20.0f, 15.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        SmoothLadder requested, expected;
        requested.update (c.requested, 0.5f);
        expected.update (c.ladderUses, 0.5f);
        EXPECT_EQ (requested.g, expected.g);
        EXPECT_EQ (requested.feedback, expected.feedback);

        SmoothSvf requestedSvf, expectedSvf;
        requestedSvf.update (c.requested, 0.5f);
        expectedSvf.update (c.svfUses, 0.5f);
        EXPECT_EQ (requestedSvf.g, expectedSvf.g);
        EXPECT_EQ (requestedSvf.a1, expectedSvf.a1);
    }
}

TEST (MultimodeFilter, cutoffCeilingFollowsTheSampleRate)
{
    SmoothLadder ladder, ladderAtLimit;
    ladder.sampleRate = ladderAtLimit.sampleRate = 96000.0f;
    ladder.update (50000.0f, 0.0f);
    ladderAtLimit.update (0.45f * 96000.0f, 0.0f);
    EXPECT_EQ (ladder.g, ladderAtLimit.g);

    // Guards against a fixed ceiling. The limit at 96 kHz is 43200 Hz, so 40000 Hz must pass
    // unclamped; with the 44.1 kHz limit of 19845 Hz, both requests would end up with the same g.
    SmoothLadder below;
    below.sampleRate = 96000.0f;
    below.update (40000.0f, 0.0f);
    EXPECT_LT (below.g, ladder.g);
}

TEST (MultimodeFilter, lowPassesPassLowsAndCutHighsByTheirSlope)
{
    struct Case
    {
        int type;
        double maxDbThreeOctavesUp;
        double minDbThreeOctavesUp;
    };
    // Three octaves above cutoff: about -36 dB for two poles, about -72 dB for four.
    const Case cases[] = {
        { lp12, -25.0, -45.0 },
        { lp24, -50.0, -100.0 },
        { lp24Plus, -50.0, -100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        MultimodeFilter filter;
        EXPECT_NEAR (filter.gainDb (c.type, 1000.0f, 0.0f, 100.0f), 0.0, 0.5);
        const double high = filter.gainDb (c.type, 1000.0f, 0.0f, 8000.0f);
        // The upper bound catches a slope that is too shallow, the lower one a slope that is too
        // steep: LP12 with four poles would fall to about -72 dB, well below -45.
        EXPECT_LT (high, c.maxDbThreeOctavesUp);
        EXPECT_GT (high, c.minDbThreeOctavesUp);
    }
}

TEST (MultimodeFilter, highPassCutsLowsAndPassesHighs)
{
    MultimodeFilter filter;
    // A decade below cutoff, two poles with k = 2 give about -40 dB, so -30 leaves a wide margin.
    EXPECT_LT (filter.gainDb (highPass, 1000.0f, 0.0f, 100.0f), -30.0);
    EXPECT_NEAR (filter.gainDb (highPass, 1000.0f, 0.0f, 8000.0f), 0.0, 0.5);
}

TEST (MultimodeFilter, bandPassPeaksAtCutoff)
{
    MultimodeFilter filter;
    // Without resonance the band output is 1/k = 0.5 at the centre and falls 6 dB per octave
    // (about 14 dB a decade away, relative to the centre).
    const double centre = filter.gainDb (bandPass, 1000.0f, 0.0f, 1000.0f);
    EXPECT_NEAR (centre, test::toDecibels (0.5), 0.3);
    EXPECT_LT (filter.gainDb (bandPass, 1000.0f, 0.0f, 100.0f), centre - 12.0);
    EXPECT_LT (filter.gainDb (bandPass, 1000.0f, 0.0f, 10000.0f), centre - 12.0);
}

TEST (MultimodeFilter, resonanceLiftsTheResponseAtCutoff)
{
    // The two-pole mode is left out: its feedback mostly lowers the passband instead of peaking.
    for (int type : { lp24, lp24Plus, bandPass, highPass })
    {
        SCOPED_TRACE (type);
        MultimodeFilter filter;
        const double flat = filter.gainDb (type, 1000.0f, 0.0f, 1000.0f);
        const double resonant = filter.gainDb (type, 1000.0f, 0.8f, 1000.0f);
        // 6 dB is a doubling of amplitude. For the band output, whose gain at the centre is 1 / k,
        // that means k falling from 2 to about 1 or less.
        EXPECT_GT (resonant, flat + 6.0);
    }
}

TEST (MultimodeFilter, lp24PlusSoftClipsTheLadderOutput)
{
    struct Case
    {
        float level;
        float expected;
    };
    // A DC level settles the ladder's output to that level; LP24+ then shows its soft clip.
    const Case cases[] = { { 1.0f, 0.664075f }, { 0.01f, 0.0099995f }, { -1.0f, -0.664075f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        MultimodeFilter filter;
        // Resonance 0 removes the feedback, which would otherwise settle the stages below the
        // input level.
        const auto out = filter.run (lp24Plus, 5000.0f, 0.0f, std::vector<float> (4096, c.level));
        // The stage holds the unclipped level, showing that the soft clip shapes only the returned
        // sample and is not written back into the ladder.
        EXPECT_NEAR (filter.ladder.stage[3], c.level, 1.0e-6f);
        EXPECT_NEAR (out.back(), c.expected, 1.0e-6f);
    }
}

TEST (MultimodeFilter, lp12KeepsTheLastTwoStagesForLp24ToResume)
{
    MultimodeFilter filter;
    // Non-zero marker values, so that both clearing and overwriting these stages would be noticed.
    filter.ladder.stage[2] = 0.3f;
    filter.ladder.stage[3] = -0.2f;

    filter.run (lp12, 2000.0f, 0.5f, test::whiteNoise (256));
    EXPECT_NE (filter.ladder.stage[0], 0.0f);
    EXPECT_NE (filter.ladder.stage[1], 0.0f);
    EXPECT_EQ (filter.ladder.stage[2], 0.3f);
    EXPECT_EQ (filter.ladder.stage[3], -0.2f);

    // At a low cutoff one LP24 sample moves the output only a small step from where stage[3] stood.
    const float out = processMultimode (filter.ladder, filter.svf, lp24, 100.0f, 0.0f, 0.0f);
    EXPECT_NEAR (out, -0.2f, 0.01f);
    EXPECT_NE (out, -0.2f);
}

TEST (MultimodeFilter, lp12UsesHalfTheFeedbackFromTheSecondStage)
{
    // A settled DC level x leaves every stage equal to x / (1 + feedback / 2); at 1 kHz, resonance
    // 0.5, Cubic, the feedback is 0.740075.
    MultimodeFilter filter;
    // The level is low enough for the linear formula to hold: 0.01 / 1.37004 is about 0.00730.
    // Full feedback would give about 0.00575, far outside the tolerance.
    const auto out = filter.run (lp12, 1000.0f, 0.5f, std::vector<float> (20000, 0.01f));
    const float expected = 0.01f / (1.0f + 0.5f * 0.740075f);
    EXPECT_NEAR (out.back(), expected, 2.0e-5f);
}

TEST (MultimodeFilter, lp24SettlesToTheFeedbackDividedLevel)
{
    // Same coefficients as above, all of the feedback, taken from the fourth stage.
    MultimodeFilter filter;
    const auto out = filter.run (lp24, 1000.0f, 0.5f, std::vector<float> (20000, 0.01f));
    EXPECT_NEAR (out.back(), 0.01f / (1.0f + 0.740075f), 2.0e-5f);
}

TEST (MultimodeFilter, unknownTypesFilterAsLp24)
{
    const auto input = test::whiteNoise (2048, 7u, 0.8f);
    MultimodeFilter reference;
    const auto expected = reference.run (lp24, 1500.0f, 0.7f, input);
    // Covers negative numbers, the first one past HP, and larger ones.
    for (int type : { 7, -1, 5, 100 })
    {
        SCOPED_TRACE (type);
        MultimodeFilter filter;
        EXPECT_EQ (filter.run (type, 1500.0f, 0.7f, input), expected);
    }
}

TEST (MultimodeFilter, onlyTheSelectedCoreRunsAndTheOtherResumesWhereItStopped)
{
    MultimodeFilter filter;
    const auto noise = test::whiteNoise (512, 3u, 0.5f);
    filter.run (lp24, 1500.0f, 0.5f, noise);
    // Running both cores first gives each of them non-zero state and real coefficients, so an
    // unwanted change to either can be seen.
    filter.run (bandPass, 1500.0f, 0.5f, noise);

    const SmoothLadder ladderBefore = filter.ladder;
    const SmoothSvf svfBefore = filter.svf;

    // Cutoff and resonance differ from the earlier runs, so updating the idle ladder by mistake
    // would change its g.
    filter.run (highPass, 800.0f, 0.2f, noise);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (filter.ladder.stage[i], ladderBefore.stage[i]);
    EXPECT_EQ (filter.ladder.g, ladderBefore.g);

    // The high-pass run has just changed this core, so it is put back before checking that a
    // ladder run leaves it alone.
    filter.svf = svfBefore;
    filter.run (lp12, 800.0f, 0.2f, noise);
    EXPECT_EQ (filter.svf.ic1eq, svfBefore.ic1eq);
    EXPECT_EQ (filter.svf.ic2eq, svfBefore.ic2eq);
    EXPECT_EQ (filter.svf.g, svfBefore.g);
}

TEST (MultimodeFilter, silenceIntoAResetFilterStaysExactlySilent)
{
    for (int type : { lp12, lp24, lp24Plus, bandPass, highPass, 7, -1 })
    {
        SCOPED_TRACE (type);
        MultimodeFilter filter;
        // Loud noise at high resonance fills the state, so a reset that missed part of it would
        // leave an audible tail.
        filter.run (type, 3000.0f, 0.9f, test::whiteNoise (1024, 11u, 1.0f));
        const float gBefore = filter.ladder.g;
        const float a1Before = filter.svf.a1;

        resetMultimodeState (filter.ladder, filter.svf);
        EXPECT_EQ (filter.ladder.g, gBefore);
        EXPECT_EQ (filter.svf.a1, a1Before);

        // The comparison is exact because zero input and zero state can only produce zeros; even a
        // tiny remainder fails.
        for (float y : filter.run (type, 3000.0f, 0.9f, std::vector<float> (512, 0.0f)))
            ASSERT_EQ (y, 0.0f);
    }
}

TEST (MultimodeFilter, resetMakesTheOutputRepeatExactly)
{
    const auto input = test::whiteNoise (1024, 5u, 0.9f);
    for (int type : { lp12, lp24, lp24Plus, bandPass, highPass })
    {
        SCOPED_TRACE (type);
        MultimodeFilter filter;
        const auto first = filter.run (type, 2500.0f, 0.6f, input);
        resetMultimodeState (filter.ladder, filter.svf);
        // Coefficients survive the reset, so an exact repeat also shows that those left by the
        // first run do not affect the second.
        EXPECT_EQ (filter.run (type, 2500.0f, 0.6f, input), first);
    }
}
} // namespace
} // namespace tovrakolt
