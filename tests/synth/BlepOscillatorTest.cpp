/*
 * Checks BlepOscillator sample by sample through process, which takes frequency, sample rate and a
 * phase offset in cycles and updates public state: phase, integrator and noiseState. Tests obtain
 * a new oscillator from oscillatorWith, often pull a block of samples through render, then compare
 * the output with closed-form values, another oscillator, or statistics and spectra from the test
 * helpers. State carries over between calls, so the order of render, reset and state reads matters
 * within a test.
 */
#include "synth/BlepOscillator.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tovrakolt
{
namespace
{
// Noise is left out of this list because it has no cycle: pitch, phase offset and restart
// comparisons don't apply to it.
constexpr WaveShape periodicShapes[] = { WaveShape::Sine, WaveShape::Tri, WaveShape::Saw, WaveShape::Square };
constexpr WaveShape allShapes[] = { WaveShape::Sine, WaveShape::Tri, WaveShape::Saw, WaveShape::Square, WaveShape::Noise };

// Continues from whatever state osc is in and leaves it advanced by numSamples, so back-to-back
// calls produce one unbroken signal. Several tests rely on this by discarding a first block as
// settling time.
std::vector<float> render (BlepOscillator& osc, float frequencyHz, float sampleRate, std::size_t numSamples,
                           float phaseModulation = 0.0f)
{
    std::vector<float> out (numSamples);
    for (auto& sample : out)
        sample = osc.process (frequencyHz, sampleRate, phaseModulation);
    return out;
}

BlepOscillator oscillatorWith (WaveShape shape)
{
    BlepOscillator osc;
    osc.shape = shape;
    return osc;
}
} // namespace

TEST (BlepOscillator, frequencyOutsideTheAudibleBandIsSilentAndFreezesTheState)
{
    constexpr float sampleRate = 48000.0f;
    // At 48 kHz, 24000 Hz is exactly half the sample rate, so this pins the upper limit as
    // exclusive; zero and a negative frequency cover the lower end.
    const float frequencies[] = { 24000.0f, 30000.0f, 0.0f, -440.0f };

    for (auto shape : allShapes)
    {
        for (auto frequency : frequencies)
        {
            SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (shape) << ", " << frequency << " Hz");
            auto osc = oscillatorWith (shape);
            // Non-zero values in all three state fields make an unwanted reset to zero as visible
            // as an unwanted advance.
            osc.phase = 0.3f;
            osc.integrator = 0.4f;
            osc.noiseState = 12345;

            for (int i = 0; i < 8; ++i)
                EXPECT_EQ (osc.process (frequency, sampleRate, 0.25f), 0.0f);

            EXPECT_EQ (osc.phase, 0.3f);
            EXPECT_EQ (osc.integrator, 0.4f);
            EXPECT_EQ (osc.noiseState, 12345u);
        }
    }
}

TEST (BlepOscillator, noiseFromTheInitialStateFollowsTheFixedSequence)
{
    auto osc = oscillatorWith (WaveShape::Noise);
    // The first value is exactly the bottom of the output range, so it is compared without
    // tolerance; the reset test below uses it as the mark of a sequence start.
    EXPECT_EQ (osc.process (440.0f, 44100.0f, 0.0f), -1.0f);
    EXPECT_NEAR (osc.process (440.0f, 44100.0f, 0.0f), -0.99803f, 1e-5f);
    EXPECT_NEAR (osc.process (440.0f, 44100.0f, 0.0f), -0.91674f, 1e-5f);
    EXPECT_NEAR (osc.process (440.0f, 44100.0f, 0.0f), -0.64671f, 1e-5f);
    // The generator state has to stay within 48 bits although it is compared as a 64-bit value.
    EXPECT_LT (osc.noiseState, std::uint64_t { 1 } << 48);
}

TEST (BlepOscillator, noiseIsUniformWhiteAndBelowPlusOne)
{
    auto osc = oscillatorWith (WaveShape::Noise);
    const auto noise = render (osc, 440.0f, 44100.0f, 200000);

    double sum = 0.0, lagProduct = 0.0;
    for (std::size_t i = 0; i < noise.size(); ++i)
    {
        ASSERT_GE (noise[i], -1.0f);
        ASSERT_LT (noise[i], 1.0f);
        sum += noise[i];
        // The first sample has no predecessor, and i - 1 would wrap around at zero.
        if (i > 0)
            lagProduct += static_cast<double> (noise[i]) * noise[i - 1];
    }
    const auto count = static_cast<double> (noise.size());
    EXPECT_NEAR (sum / count, 0.0, 0.01);
    // A uniform distribution on [-1, 1) has an RMS of 1/sqrt(3), about 0.577. With 200000 samples
    // the standard error of the mean is about 0.0013, so the 0.01 tolerances leave ample room.
    EXPECT_NEAR (test::rms (noise), 1.0 / std::sqrt (3.0), 0.01);
    EXPECT_NEAR (lagProduct / count, 0.0, 0.01);
}

TEST (BlepOscillator, resetRestartsTheCycleButNotTheNoiseSequence)
{
    auto fresh = oscillatorWith (WaveShape::Noise);
    const auto firstNote = render (fresh, 440.0f, 44100.0f, 4);

    auto reused = oscillatorWith (WaveShape::Noise);
    render (reused, 440.0f, 44100.0f, 4);
    reused.reset();
    // Since reset keeps noiseState, this block holds values five to eight of the sequence, not a
    // repeat of the first four.
    const auto secondNote = render (reused, 440.0f, 44100.0f, 4);

    EXPECT_EQ (firstNote.front(), -1.0f);
    EXPECT_NE (secondNote.front(), -1.0f);
    EXPECT_NE (firstNote, secondNote);
}

TEST (BlepOscillator, outputAfterResetMatchesAFreshOscillator)
{
    for (auto shape : periodicShapes)
    {
        SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (shape));
        auto fresh = oscillatorWith (shape);
        const auto expected = render (fresh, 330.0f, 48000.0f, 1000);

        auto reused = oscillatorWith (shape);
        // Runs with a different pitch and a phase offset for about 19.98 cycles, so the phase is
        // well away from zero when reset is called. Any leftover state would break the exact
        // comparison below.
        render (reused, 1234.5f, 48000.0f, 777, 0.3f);
        reused.reset();
        EXPECT_EQ (render (reused, 330.0f, 48000.0f, 1000), expected);
    }
}

TEST (BlepOscillator, firstSampleAfterResetHasNoStepCorrection)
{
    struct Case
    {
        WaveShape shape;
        float expected;
    };
    // The phase advances before the wave is read, so the first sample after reset sits at 0.01:
    // the saw gives -0.98 and the sine about 0.063. Had the 0.7 survived the reset, the saw would
    // give 0.42 at 0.71.
    const Case cases[] = {
        { WaveShape::Saw, 0.01f + 0.01f - 1.0f },
        { WaveShape::Square, 1.0f },
        { WaveShape::Sine, std::sin (0.01f * 6.2831855f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (c.shape));
        auto osc = oscillatorWith (c.shape);
        osc.phase = 0.7f;
        osc.reset();
        // 441 Hz at 44.1 kHz is a phase increment of 0.01.
        EXPECT_FLOAT_EQ (osc.process (441.0f, 44100.0f, 0.0f), c.expected);
    }
}

TEST (BlepOscillator, triangleOutputIsClampedWhileTheIntegratorKeepsItsValue)
{
    // Starting from zero the first half-cycle integrates to about +2 before the leak recentres it.
    auto osc = oscillatorWith (WaveShape::Tri);
    float largestIntegrator = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        const float out = osc.process (441.0f, 44100.0f, 0.0f);
        largestIntegrator = std::max (largestIntegrator, osc.integrator);
        ASSERT_LE (std::abs (out), 1.0f);
        // The integrator is read after process, so it is the value this sample was made from.
        // Clamping applies to the output alone; limiting the stored value would alter the later
        // course of the wave.
        ASSERT_EQ (out, std::clamp (osc.integrator, -1.0f, 1.0f));
    }
    // Shows that the clamp was really exercised; with an integrator that stayed within one, the
    // checks in the loop would prove nothing.
    EXPECT_GT (largestIntegrator, 1.5f);
}

TEST (BlepOscillator, triangleStartOffsetLeaksAwayWithA5000SampleTimeConstant)
{
    // Integrating from zero at the start of the cycle leaves the wave offset upwards by about 1.
    auto osc = oscillatorWith (WaveShape::Tri);
    // Averaging over a whole cycle cancels the triangle itself and leaves its offset. The
    // oscillator is captured by reference, so successive calls measure successive cycles.
    const auto cycleMeanOfIntegrator = [&osc]
    {
        double sum = 0.0;
        for (int i = 0; i < 100; ++i) // one cycle of 441 Hz at 44.1 kHz
        {
            osc.process (441.0f, 44100.0f, 0.0f);
            sum += osc.integrator;
        }
        return sum / 100.0;
    };

    const double startOffset = cycleMeanOfIntegrator();
    // These 49 cycles plus the first measured one place the next measurement 50 cycles, or 5000
    // samples, after the first. One time constant should leave exp(-1), about 0.37, of the offset.
    for (int cycle = 1; cycle < 50; ++cycle)
        cycleMeanOfIntegrator();
    const double offsetAfter5000Samples = cycleMeanOfIntegrator();

    EXPECT_NEAR (startOffset, 1.0, 0.05);
    EXPECT_NEAR (offsetAfter5000Samples / startOffset, std::exp (-1.0), 0.02);
}

TEST (BlepOscillator, triangleSettlesToAFullScaleWaveAroundZero)
{
    auto osc = oscillatorWith (WaveShape::Tri);
    // 96000 samples are about 19 time constants of the leak, which makes the start offset
    // negligible before the peaks are measured.
    render (osc, 220.0f, 48000.0f, 96000);
    const auto settled = render (osc, 220.0f, 48000.0f, 48000);

    const auto [lowest, highest] = std::minmax_element (settled.begin(), settled.end());
    EXPECT_NEAR (*highest, 1.0f, 0.02f);
    EXPECT_NEAR (*lowest, -1.0f, 0.02f);
    // A triangle's fundamental is 8 / pi^2 of its peak.
    EXPECT_NEAR (test::amplitudeAt (settled.data(), settled.size(), 220.0, 48000.0), 0.8106, 0.01);
}

TEST (BlepOscillator, wholeCyclePhaseModulationLeavesTheWaveUnchanged)
{
    // The negative value checks that an offset below zero wraps into the cycle too.
    const float wholeCycles[] = { 1.0f, -2.0f, 3.0f };
    for (auto shape : periodicShapes)
    {
        for (auto cycles : wholeCycles)
        {
            SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (shape) << ", " << cycles << " cycles");
            auto plain = oscillatorWith (shape);
            auto modulated = oscillatorWith (shape);
            const auto expected = render (plain, 590.0f, 48000.0f, 2000);
            const auto actual = render (modulated, 590.0f, 48000.0f, 2000, cycles);

            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR (actual[i], expected[i], 1e-3f) << "sample " << i;
            // Exact equality holds because the offset affects only the reading position and is
            // never stored in the phase.
            EXPECT_EQ (modulated.phase, plain.phase);
        }
    }
}

TEST (BlepOscillator, phaseModulationShiftsTheWaveWithoutMovingThePhase)
{
    // A quarter cycle ahead (or three quarters behind) turns the sine into a cosine.
    const float quarterShifts[] = { 0.25f, -0.75f, 1.25f };
    for (auto shift : quarterShifts)
    {
        SCOPED_TRACE (testing::Message() << "shift " << shift);
        auto osc = oscillatorWith (WaveShape::Sine);
        for (int i = 0; i < 500; ++i)
        {
            const float out = osc.process (700.0f, 48000.0f, shift);
            // Uses the phase after the call, which is the one the sample was computed from; a
            // value saved beforehand would lag by one increment.
            ASSERT_NEAR (out, std::cos (osc.phase * 6.2831855f), 1e-4f) << "sample " << i;
        }
        // 500 steps of 700 / 48000 make 7.2917 cycles, so the phase ends near 0.2917 whatever the
        // shift.
        EXPECT_NEAR (osc.phase, std::fmod (500.0f * 700.0f / 48000.0f, 1.0f), 1e-4f);
    }
}

TEST (BlepOscillator, periodicShapesPlayAtTheRequestedPitch)
{
    const float frequencies[] = { 110.0f, 440.0f, 1760.0f };
    for (auto shape : periodicShapes)
    {
        for (auto frequency : frequencies)
        {
            SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (shape) << ", " << frequency << " Hz");
            auto osc = oscillatorWith (shape);
            // Discards half a second, 4.8 time constants of the triangle's leak, so its start
            // offset has shrunk below one percent before the pitch is estimated.
            render (osc, frequency, 48000.0f, 24000);
            const auto out = render (osc, frequency, 48000.0f, 9600);
            EXPECT_NEAR (test::estimatePitch (out.data(), out.size(), 48000.0), frequency, frequency * 0.003);
        }
    }
}

TEST (BlepOscillator, sawAndSquareAliasFarLessThanNaiveWaves)
{
    // At 3 kHz / 44.1 kHz the 15th harmonic (45 kHz) folds back to 900 Hz, below the fundamental.
    constexpr double sampleRate = 44100.0, frequency = 3000.0, aliasHz = 900.0;
    // One second of samples holds a whole number of cycles at both 900 Hz and 3000 Hz, so the
    // strong fundamental doesn't leak into the alias measurement.
    constexpr std::size_t numSamples = 44100;

    struct Case
    {
        WaveShape shape;
        float (*naive) (float);
        double fundamental; // amplitude of the ideal wave's first harmonic
    };
    const Case cases[] = {
        { WaveShape::Saw, [] (float t) { return (t + t) - 1.0f; }, 2.0 / 3.14159265 },
        { WaveShape::Square, [] (float t) { return t < 0.5f ? 1.0f : -1.0f; }, 4.0 / 3.14159265 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (c.shape));
        auto osc = oscillatorWith (c.shape);
        const auto blep = render (osc, static_cast<float> (frequency), static_cast<float> (sampleRate), numSamples);

        std::vector<float> naive (numSamples);
        float phase = 0.0f;
        for (auto& sample : naive)
        {
            // Advances before evaluating, in the same order as the oscillator, so both signals
            // sample the wave at matching phases.
            phase += static_cast<float> (frequency / sampleRate);
            if (phase >= 1.0f)
                phase -= 1.0f;
            sample = c.naive (phase);
        }

        const double blepAlias = test::amplitudeAt (blep.data(), numSamples, aliasHz, sampleRate);
        const double naiveAlias = test::amplitudeAt (naive.data(), numSamples, aliasHz, sampleRate);
        // A 12 dB margin means the alias must have less than about a quarter of the naive wave's
        // amplitude.
        EXPECT_LT (test::toDecibels (blepAlias), test::toDecibels (naiveAlias) - 12.0);
        // Keeps the alias check honest: a silent or heavily dulled output would pass it, but would
        // lose the fundamental here.
        EXPECT_NEAR (test::amplitudeAt (blep.data(), numSamples, frequency, sampleRate), c.fundamental, c.fundamental * 0.05);
    }
}
} // namespace tovrakolt
