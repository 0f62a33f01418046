/*
 * Steps a FilterEnvelope sample by sample and checks its gate, stages, levels and velocity depth,
 * then checks envelopeCutoff on its own. In the fixture's default mode the gate follows the level
 * of the input; with the midi flag set it follows note events instead. The tests share one env per
 * case, set it up through prepare and setParameters, and read or write its public fields directly
 * to start from a chosen state. Many expected sample counts come from exponential curves: a time
 * in seconds, multiplied by the sample rate, is the time constant in samples.
 */
#include "fx/FilterEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovrakolt
{
namespace
{
constexpr float sampleRate = 48000.0f;

// Velocity 0 to 127 becomes 0 to 1, so 64 is carried as about 0.504.
NoteEvent noteOn (int position, int velocity) { return { position, true, static_cast<float> (velocity) * (1.0f / 127.0f) }; }
NoteEvent noteOff (int position) { return { position, false, 0.0f }; }

class FilterEnvelopeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        env.prepare (sampleRate);
        configure();
    }

    void configure (float attack = 0.01f, float decay = 0.1f, float sustain = 0.5f, float release = 0.1f,
                    bool midi = false, float retriggerMs = 80.0f)
    {
        env.setParameters (attack, decay, sustain, release, midi, retriggerMs);
    }

    // One block of samples with a constant input level; returns the last envelope value.
    float runBlock (int numSamples, float input, const std::vector<NoteEvent>& notes = {})
    {
        // The index starts again at 0 for every call, so note positions count from the start of
        // this call's block, not from the start of the test.
        std::size_t nextNote = 0;
        float e = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            e = env.process (i, input, notes, nextNote);
        return e;
    }

    // Steps with the given input until the stage changes; returns the number of samples (0 if it never does).
    int samplesToLeave (EnvelopeStage stage, float input, int limit = 1000000)
    {
        const std::vector<NoteEvent> none;
        std::size_t nextNote = 0;
        for (int i = 1; i <= limit; ++i)
        {
            // The position can stay at 0 because the note list is empty; only the input and the
            // state already in env drive the steps.
            env.process (0, input, none, nextNote);
            // Checked after the step, so the returned count includes the sample on which the stage
            // changed.
            if (env.stage != stage)
                return i;
        }
        return 0;
    }

    FilterEnvelope env;
};
} // namespace

TEST_F (FilterEnvelopeTest, silentInputNeverOpensTheGate)
{
    EXPECT_EQ (runBlock (48000, 0.0f), 0.0f);
    EXPECT_FALSE (env.gate);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
}

TEST_F (FilterEnvelopeTest, steadyInputAboveTheThresholdOpensTheGateAndHoldsAtSustain)
{
    struct Case
    {
        float input;
        bool opens;
    };
    // The inputs lie just either side of a threshold near 0.0008; a steady input lets the follower
    // settle at its own value, so 0.00075 stays below for good.
    const Case cases[] = { { 0.00085f, true }, { 0.01f, true }, { 0.00075f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "input " << c.input);
        // Clears the state left by the previous case. The settings from SetUp have to survive
        // this, since the sustain of 0.5 is expected below without another configure.
        env.prepare (sampleRate);
        const float e = runBlock (2 * 48000, c.input);
        EXPECT_EQ (env.gate, c.opens);
        EXPECT_EQ (env.stage, c.opens ? EnvelopeStage::Sustain : EnvelopeStage::Idle);
        EXPECT_EQ (e, c.opens ? 0.5f : 0.0f);
    }
}

TEST_F (FilterEnvelopeTest, gateClosesWhenTheFollowerHasFallenBackToTheThreshold)
{
    struct Case
    {
        float retriggerMs;
        double seconds;
    };
    // The follower decays as 0.5 * exp(-t / retrigger) and reaches 0.0008 after ln(625) = 6.44
    // time constants: 0.08 s * 6.44 = 0.515 s. The last two cases show the limits: 1 ms behaves
    // like 5 ms, and 2000 ms like 1000 ms.
    const Case cases[] = { { 80.0f, 0.515 }, { 5.0f, 0.032 }, { 500.0f, 3.22 }, { 1.0f, 0.032 }, { 2000.0f, 6.44 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.retriggerMs << " ms");
        configure (0.01f, 0.1f, 0.5f, 0.1f, false, c.retriggerMs);
        // Sets the follower, gate and stage by hand, so the measured time holds the fall alone,
        // without attack or decay.
        env.inputLevel = 0.5f;
        env.gate = true;
        env.stage = EnvelopeStage::Sustain;

        const int samples = samplesToLeave (EnvelopeStage::Sustain, 0.0f);
        EXPECT_NEAR (samples / 48000.0, c.seconds, c.seconds * 0.01);
        EXPECT_EQ (env.stage, EnvelopeStage::Release);
        EXPECT_FALSE (env.gate);
    }
}

TEST_F (FilterEnvelopeTest, closingTheGateOfAnIdleEnvelopeLeavesItIdle)
{
    env.inputLevel = 0.5f;
    env.gate = true;
    // One second is enough, as the follower falls from 0.5 to the threshold in about 0.515 s at
    // the default 80 ms.
    runBlock (48000, 0.0f);
    EXPECT_FALSE (env.gate);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
}

TEST_F (FilterEnvelopeTest, attackOfTenMillisecondsCompletesAfter3316Samples)
{
    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    std::size_t nextNote = 0;
    const std::vector<NoteEvent> notes { noteOn (0, 127) };
    env.process (0, 0.0f, notes, nextNote);
    // The time constant is 0.01 * 48000 = 480 samples and the stage ends within 0.001 of full
    // level: 480 * ln(1000) = 3315.7, so 3316. The 1 added is the sample above that took the note.
    EXPECT_EQ (samplesToLeave (EnvelopeStage::Attack, 0.0f) + 1, 3316);
    EXPECT_EQ (env.stage, EnvelopeStage::Decay);
    EXPECT_EQ (env.level, 1.0f);
}

TEST_F (FilterEnvelopeTest, minimumTimesCompleteEachStageInOneSample)
{
    configure (0.001f, 0.001f, 0.4f, 0.001f, true);
    const std::vector<NoteEvent> notes { noteOn (0, 127), noteOff (2) };
    std::size_t nextNote = 0;

    // Velocity 127 gives a scale of 1, so the returned values are the bare levels and can be
    // compared exactly.
    EXPECT_EQ (env.process (0, 0.0f, notes, nextNote), 1.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Decay);
    EXPECT_EQ (env.process (1, 0.0f, notes, nextNote), 0.4f);
    EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
    EXPECT_EQ (env.process (2, 0.0f, notes, nextNote), 0.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
}

TEST_F (FilterEnvelopeTest, noteVelocitySetsTheDepth)
{
    struct Case
    {
        int velocity;
        float scale;
    };
    // The scale is 0.3 + 0.7 * velocity / 127: velocity 64 gives 0.3 + 0.353 = 0.6528, and even
    // velocity 1 keeps about 0.3 of the depth.
    const Case cases[] = { { 127, 1.0f }, { 64, 0.6528f }, { 1, 0.3055f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "velocity " << c.velocity);
        env.prepare (sampleRate);
        configure (0.001f, 0.1f, 0.5f, 0.1f, true);
        const float e = runBlock (1, 0.0f, { noteOn (0, c.velocity) });
        EXPECT_NEAR (env.velocityScale, c.scale, 1e-4f);
        EXPECT_EQ (e, env.velocityScale); // the minimum attack reaches full level at once
    }
}

TEST_F (FilterEnvelopeTest, decayFallsToSustainAndSustainFollowsItsSettingAtOnce)
{
    configure (0.001f, 0.01f, 0.3f, 0.1f, true);
    runBlock (48000, 0.0f, { noteOn (0, 127) });
    EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
    // Exact equality holds because the decay ends by landing on the sustain level, not by creeping
    // towards it.
    EXPECT_EQ (env.level, 0.3f);

    configure (0.001f, 0.01f, 0.8f, 0.1f, true);
    EXPECT_EQ (runBlock (1, 0.0f), 0.8f);
}

TEST_F (FilterEnvelopeTest, noteOffWithoutAnOpenGateDoesNothing)
{
    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    // Only stage and level are set; the gate stays closed from prepare, which is what makes the
    // note-off ineffective.
    env.stage = EnvelopeStage::Sustain;
    env.level = 0.5f;
    runBlock (10, 0.0f, { noteOff (0) });
    EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
    EXPECT_EQ (env.level, 0.5f);
}

TEST_F (FilterEnvelopeTest, noteOnDuringReleaseRestartsTheAttackFromTheCurrentLevel)
{
    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    runBlock (48000, 0.0f, { noteOn (0, 127) });
    runBlock (2400, 0.0f, { noteOff (0) }); // half a time constant down the release
    ASSERT_EQ (env.stage, EnvelopeStage::Release);
    const float releasedTo = env.level;
    ASSERT_GT (releasedTo, 0.1f);

    runBlock (1, 0.0f, { noteOn (0, 127) });
    EXPECT_EQ (env.stage, EnvelopeStage::Attack);
    EXPECT_GT (env.level, releasedTo);
    // From 0 the attack needs 3316 samples; from the released level only the remaining distance.
    const double remainingSamples = 480.0 * std::log ((1.0 - releasedTo) / 0.001);
    EXPECT_NEAR (samplesToLeave (EnvelopeStage::Attack, 0.0f), remainingSamples, 3.0);
    EXPECT_LT (remainingSamples, 3316.0 - 100.0);
}

TEST_F (FilterEnvelopeTest, everyNoteOnRetriggersAndTheFirstNoteOffReleases)
{
    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    // The attack needs 3316 samples, so it is still running at the second note, whose velocity
    // replaces the first one's.
    runBlock (1000, 0.0f, { noteOn (0, 127), noteOn (500, 64) });
    EXPECT_EQ (env.stage, EnvelopeStage::Attack);
    EXPECT_NEAR (env.velocityScale, 0.6528f, 1e-4f);

    // Held notes are not counted: one note-off releases although two note-ons came before it.
    runBlock (10, 0.0f, { noteOff (3) });
    EXPECT_EQ (env.stage, EnvelopeStage::Release);
}

TEST_F (FilterEnvelopeTest, noteEventsActAtTheirSamplePosition)
{
    configure (0.001f, 0.1f, 0.5f, 0.1f, true);
    const std::vector<NoteEvent> notes { noteOn (-5, 127), noteOff (10), noteOn (10, 127), noteOn (64, 127) };
    std::size_t nextNote = 0;

    // Positions before the block act on its first sample.
    EXPECT_EQ (env.process (0, 0.0f, notes, nextNote), 1.0f);
    // The index points at the first event not yet taken; process advances it, and the caller must
    // carry it through the block.
    EXPECT_EQ (nextNote, 1u);

    for (int i = 1; i < 10; ++i)
        env.process (i, 0.0f, notes, nextNote);
    EXPECT_EQ (nextNote, 1u);

    // Events at the same position are taken in list order: off then on leaves the gate open.
    env.process (10, 0.0f, notes, nextNote);
    EXPECT_EQ (nextNote, 3u);
    EXPECT_TRUE (env.gate);

    // An event past the block's last sample is never reached.
    for (int i = 11; i < 64; ++i)
        env.process (i, 0.0f, notes, nextNote);
    EXPECT_EQ (nextNote, 3u);
}

TEST_F (FilterEnvelopeTest, autoModeConsumesButIgnoresNotes)
{
    std::size_t nextNote = 0;
    const std::vector<NoteEvent> notes { noteOn (0, 127), noteOn (3, 127) };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (env.process (i, 0.0f, notes, nextNote), 0.0f);
    // Both notes are taken off the list even though they have no effect, so the index moves on in
    // either mode.
    EXPECT_EQ (nextNote, 2u);
    EXPECT_FALSE (env.gate);
}

TEST_F (FilterEnvelopeTest, midiModeIgnoresTheInputLevelButKeepsFollowingIt)
{
    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    // The 4800 samples are 100 ms, far longer than the follower's 3 ms attack, so inputLevel has
    // settled by the check below.
    EXPECT_EQ (runBlock (4800, 0.5f), 0.0f);
    EXPECT_FALSE (env.gate);
    EXPECT_NEAR (env.inputLevel, 0.5f, 1e-3f);

    // Back in AUTO the loud input acts on the very next sample.
    configure (0.01f, 0.1f, 0.5f, 0.1f, false);
    EXPECT_GT (runBlock (1, 0.5f), 0.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Attack);
    EXPECT_EQ (env.velocityScale, 1.0f);
}

TEST_F (FilterEnvelopeTest, switchingToMidiWithAnOpenGateHoldsSustainUntilANoteOff)
{
    runBlock (48000, 0.1f);
    ASSERT_EQ (env.stage, EnvelopeStage::Sustain);

    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    // Two seconds of silence would close the gate in auto mode, where falling from 0.1 to the
    // threshold takes about 0.08 * ln(125) = 0.39 s.
    EXPECT_EQ (runBlock (96000, 0.0f), 0.5f);
    EXPECT_EQ (env.stage, EnvelopeStage::Sustain);

    runBlock (1, 0.0f, { noteOff (0) });
    EXPECT_EQ (env.stage, EnvelopeStage::Release);
}

TEST_F (FilterEnvelopeTest, switchingToAutoWithAQuietInputReleasesANoteAtOnce)
{
    configure (0.01f, 0.1f, 0.5f, 0.1f, true);
    runBlock (48000, 0.0f, { noteOn (0, 100) });
    ASSERT_EQ (env.stage, EnvelopeStage::Sustain);
    const float depth = env.velocityScale;

    configure (0.01f, 0.1f, 0.5f, 0.1f, false);
    // The follower has heard only silence and is already below the threshold, so the open gate
    // closes on the first auto sample.
    runBlock (1, 0.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Release);
    EXPECT_FALSE (env.gate);
    // The note's depth stays through the release; resetting it to 1 here would make the output
    // jump.
    EXPECT_EQ (env.velocityScale, depth);
}

TEST_F (FilterEnvelopeTest, prepareClearsTheRunningState)
{
    runBlock (4800, 0.3f);
    env.prepare (44100.0f);
    EXPECT_EQ (env.sampleRate, 44100.0f);
    EXPECT_EQ (env.level, 0.0f);
    EXPECT_EQ (env.inputLevel, 0.0f);
    EXPECT_EQ (env.velocityScale, 1.0f);
    EXPECT_FALSE (env.gate);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    // The follower's coefficient depends on the sample rate, so prepare has to work it out again
    // for a time constant of 3 ms.
    EXPECT_FLOAT_EQ (env.followerAttack, std::exp (-1.0f / (44100.0f * 0.003f)));
}

TEST (EnvelopeCutoff, envelopeMovesTheCutoffByUpToThreeOctavesWithinTheAudibleRange)
{
    struct Case
    {
        float cutoffHz;
        bool envelopeOn;
        float amount;
        float e;
        float expected;
    };
    // The cutoff is multiplied by 2^(3 * amount * e) and limited to 20 Hz to 20 kHz: 2000 * 8 =
    // 16000, while 5000 * 8 = 40000 stops at 20000. With the envelope off, or e no more than
    // 0.0001, the cutoff passes through unchanged and unlimited, which is why 30000 and 10 come
    // back as they are.
    const Case cases[] = {
        { 2000.0f, true, 1.0f, 1.0f, 16000.0f },
        { 2000.0f, true, -1.0f, 1.0f, 250.0f },
        { 2000.0f, true, 0.5f, 0.5f, 2000.0f * std::pow (2.0f, 0.75f) },
        { 5000.0f, true, 1.0f, 1.0f, 20000.0f },
        { 100.0f, true, -1.0f, 1.0f, 20.0f },
        { 2000.0f, false, 1.0f, 1.0f, 2000.0f },
        { 2000.0f, true, 1.0f, 0.0001f, 2000.0f },
        { 30000.0f, false, 1.0f, 1.0f, 30000.0f },
        { 30000.0f, true, 1.0f, 0.0f, 30000.0f },
        { 10.0f, true, -1.0f, 0.00005f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoffHz << " Hz, on " << c.envelopeOn << ", amount " << c.amount << ", e " << c.e);
        EXPECT_FLOAT_EQ (envelopeCutoff (c.cutoffHz, c.envelopeOn, c.amount, c.e), c.expected);
    }
}
} // namespace tovrakolt
