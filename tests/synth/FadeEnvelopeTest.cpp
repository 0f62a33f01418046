/*
 * Drives a FadeEnvelope one process call at a time and checks its stage and level against
 * worked-out step counts and levels. envelopeAt places an envelope directly in a chosen stage and
 * level, so a test can examine that stage without playing through the earlier ones. stepsToLeave
 * and run then advance it with the values from Settings, which are passed anew on each step. What
 * a step does therefore depends on the envelope's own stage, level and sample rate together with
 * the settings of that moment.
 */
#include "synth/FadeEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovrakolt
{
namespace
{
// Default arguments for process, so that a test states just the values it is about. Times are in
// seconds, and a fade of 0.5 leaves the sustain level where it is.
struct Settings
{
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 0.5f;
    float release = 0.2f;
    float fade = 0.5f;
};

FadeEnvelope envelopeAt (float sampleRate, EnvelopeStage stage, float level)
{
    FadeEnvelope env;
    env.sampleRate = sampleRate;
    env.start (stage, level);
    return env;
}

// Steps until the envelope leaves the given stage; returns the number of steps taken (0 if it never does).
int stepsToLeave (FadeEnvelope& env, EnvelopeStage stage, const Settings& s, int limit = 1000000)
{
    // Counting from 1 includes the step that changes the stage. The limit, about 21 s at 48 kHz,
    // keeps a stuck envelope from hanging the test.
    for (int step = 1; step <= limit; ++step)
    {
        env.process (s.attack, s.decay, s.sustain, s.release, s.fade);
        if (env.stage != stage)
            return step;
    }
    return 0;
}

void run (FadeEnvelope& env, const Settings& s, int steps)
{
    for (int i = 0; i < steps; ++i)
        env.process (s.attack, s.decay, s.sustain, s.release, s.fade);
}
} // namespace

TEST (FadeEnvelope, attackReachesFullLevelOnTheExpectedStep)
{
    struct Case
    {
        float sampleRate;
        float attack;
        int step;
    };
    // The step is the attack time in samples, rounded up: 0.001 s at 44100 Hz is 44.1 samples, so
    // the 45th step arrives; 0.005 s is 220.5 samples, so the 221st does.
    const Case cases[] = { { 44100.0f, 0.001f, 45 }, { 44100.0f, 0.005f, 221 }, { 48000.0f, 0.01f, 480 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.attack << " s at " << c.sampleRate << " Hz");
        auto env = envelopeAt (c.sampleRate, EnvelopeStage::Attack, 0.0f);
        Settings s;
        s.attack = c.attack;
        EXPECT_EQ (stepsToLeave (env, EnvelopeStage::Attack, s), c.step);
        EXPECT_EQ (env.stage, EnvelopeStage::Decay);
        // Exact equality is intended: 45 steps of 1/44.1 would add up to about 1.02, so the level
        // must be cut to 1 on arrival.
        EXPECT_EQ (env.level, 1.0f);
    }
}

TEST (FadeEnvelope, timesOfATenthOfAMillisecondOrLessJumpInOneStep)
{
    struct Case
    {
        EnvelopeStage stage;
        float startLevel;
        EnvelopeStage next;
        float endLevel;
    };
    const Case cases[] = {
        { EnvelopeStage::Attack, 0.0f, EnvelopeStage::Decay, 1.0f },
        { EnvelopeStage::Decay, 1.0f, EnvelopeStage::Sustain, 0.3f },
        { EnvelopeStage::Release, 0.8f, EnvelopeStage::Idle, 0.0f },
    };

    // At 48 kHz 0.0001 s is still 4.8 samples, so an ordinary ramp would need five steps; the jump
    // has to cover this boundary value as well as zero and negative times.
    for (float time : { 0.0001f, 0.0f, -1.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "stage " << static_cast<int> (c.stage) << ", time " << time);
            auto env = envelopeAt (48000.0f, c.stage, c.startLevel);
            env.process (time, time, 0.3f, time, 0.5f);
            EXPECT_EQ (env.stage, c.next);
            EXPECT_EQ (env.level, c.endLevel);
        }
    }
}

TEST (FadeEnvelope, decayTakesItsTimeInProportionToTheDistanceToSustain)
{
    // A 0.1 s decay is the time of a full 1-to-0 sweep: to 0.5 it takes half of it.
    auto env = envelopeAt (48000.0f, EnvelopeStage::Decay, 1.0f);
    Settings s;
    s.decay = 0.1f;
    s.sustain = 0.5f;
    // The full sweep is 4800 samples, so half the distance takes 2400; the margin of two steps
    // allows for rounding in the accumulated level.
    EXPECT_NEAR (stepsToLeave (env, EnvelopeStage::Decay, s), 2400, 2);
    EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
    EXPECT_EQ (env.level, 0.5f);
}

TEST (FadeEnvelope, zeroSustainHoldsSilenceUntilReleaseEndsIt)
{
    auto env = envelopeAt (48000.0f, EnvelopeStage::Decay, 1.0f);
    Settings s;
    s.sustain = 0.0f;
    stepsToLeave (env, EnvelopeStage::Decay, s);
    // One second at level 0 shows that silence alone doesn't end the note: the envelope stays in
    // Sustain, and it takes a release to reach Idle.
    run (env, s, 48000);
    EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
    EXPECT_EQ (env.level, 0.0f);

    env.release();
    run (env, s, 1);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    EXPECT_EQ (env.level, 0.0f);
}

TEST (FadeEnvelope, fadeInsideTheCentreZoneHoldsTheSustainLevel)
{
    // The held zone is wider than the exact centre: 0.48 and 0.52 count as no fade, while the
    // drift test below expects movement at 0.47 and 0.53.
    for (float fade : { 0.5f, 0.48f, 0.52f })
    {
        SCOPED_TRACE (testing::Message() << "fade " << fade);
        auto env = envelopeAt (48000.0f, EnvelopeStage::Sustain, 0.6f);
        Settings s;
        s.fade = fade;
        run (env, s, 48000);
        EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
        EXPECT_EQ (env.level, 0.6f);
    }
}

TEST (FadeEnvelope, fadeDriftsTheSustainLevelAtARateSetByItsDistanceFromTheCentre)
{
    struct Case
    {
        float fade;
        float startLevel;
        float levelAfterOneSecond;
    };
    // The expected drift is 0.6 * (fade - 0.5) per second, measured from the true centre and not
    // from the edge of the held zone. A fade of 0.25 gives -0.15, so 1.0 falls to 0.85; 0.47 gives
    // -0.018, so 0.5 falls to 0.482.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.7f },   { 0.25f, 1.0f, 0.85f }, { 0.47f, 0.5f, 0.482f },
        { 1.0f, 0.0f, 0.3f },   { 0.75f, 0.0f, 0.15f }, { 0.53f, 0.5f, 0.518f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fade " << c.fade);
        auto env = envelopeAt (48000.0f, EnvelopeStage::Sustain, c.startLevel);
        Settings s;
        s.fade = c.fade;
        s.sustain = 0.9f; // only read when decay ends, so it must not pull the level
        run (env, s, 48000);
        EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
        // Adding tiny steps to a float level rounds each of them, so allow several percent of the drift.
        EXPECT_NEAR (env.level, c.levelAfterOneSecond, 0.08f * std::abs (c.levelAfterOneSecond - c.startLevel));
    }
}

TEST (FadeEnvelope, fullFadeReachesItsEndAndHoldsThereWhileStillSustaining)
{
    struct Case
    {
        float fade;
        float startLevel;
        float endLevel;
        double seconds;
    };
    // Full fade moves 0.3 per second: falling from 1 to 0 takes 1 / 0.3 = 3.33 s, and rising from
    // 0.6 to 1 takes 0.4 / 0.3 = 1.33 s.
    const Case cases[] = { { 0.0f, 1.0f, 0.0f, 10.0 / 3.0 }, { 1.0f, 0.6f, 1.0f, 4.0 / 3.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fade " << c.fade);
        auto env = envelopeAt (48000.0f, EnvelopeStage::Sustain, c.startLevel);
        Settings s;
        s.fade = c.fade;
        int steps = 0;
        // The exact comparison needs the level to land on its end value and not step past it. If
        // it never does, the step limit ends the loop and the time check fails.
        while (env.level != c.endLevel && steps < 1000000)
        {
            run (env, s, 1);
            ++steps;
        }
        EXPECT_NEAR (steps / 48000.0, c.seconds, 0.01);

        run (env, s, 48000);
        EXPECT_EQ (env.stage, EnvelopeStage::Sustain);
        EXPECT_EQ (env.level, c.endLevel);
    }
}

TEST (FadeEnvelope, releaseEndsOnTheExpectedStep)
{
    struct Case
    {
        float startLevel;
        int step;
    };
    // A constant rate without rounding would take 24000 and 48000 steps. The pinned counts differ
    // a little, so rearranging the release arithmetic can break this test even when the formula
    // stays equal on paper.
    const Case cases[] = { { 0.5f, 24002 }, { 1.0f, 47970 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << c.startLevel);
        auto env = envelopeAt (48000.0f, EnvelopeStage::Sustain, c.startLevel);
        env.release();
        // Calling release changes the stage but not the level; the fall begins with the next step,
        // so there is no jump at note-off.
        EXPECT_EQ (env.level, c.startLevel);
        Settings s;
        s.release = 1.0f;
        EXPECT_EQ (stepsToLeave (env, EnvelopeStage::Release, s), c.step);
        EXPECT_EQ (env.stage, EnvelopeStage::Idle);
        EXPECT_EQ (env.level, 0.0f);
    }
}

TEST (FadeEnvelope, releaseDuringAttackFallsFromTheLevelReached)
{
    auto env = envelopeAt (48000.0f, EnvelopeStage::Attack, 0.0f);
    Settings s;
    s.attack = 0.01f;
    // The attack lasts 480 samples here, so 240 steps bring it halfway.
    run (env, s, 240);
    const float reached = env.level;
    EXPECT_NEAR (reached, 0.5f, 0.01f);

    env.release();
    EXPECT_EQ (env.stage, EnvelopeStage::Release);
    EXPECT_EQ (env.level, reached);
    run (env, s, 1);
    EXPECT_LT (env.level, reached);
}

TEST (FadeEnvelope, releaseOnAnIdleEnvelopeDoesNothing)
{
    FadeEnvelope env;
    env.release();
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    // Stepping on afterwards shows that the ignored release left nothing pending that could start
    // a tail later.
    run (env, Settings {}, 100);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    EXPECT_EQ (env.level, 0.0f);
}

TEST (FadeEnvelope, silenceStopsAtOnceWithoutATail)
{
    auto env = envelopeAt (48000.0f, EnvelopeStage::Sustain, 0.7f);
    // No process call comes before the checks, so silence itself has to reset both stage and
    // level.
    env.silence();
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    EXPECT_EQ (env.level, 0.0f);
    env.release();
    run (env, Settings {}, 10);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    EXPECT_EQ (env.level, 0.0f);
}

TEST (FadeEnvelope, aNewStartOverwritesARunningEnvelope)
{
    auto env = envelopeAt (48000.0f, EnvelopeStage::Release, 0.8f);
    env.start (EnvelopeStage::Attack, 0.0f);
    Settings s;
    s.attack = 0.01f;
    run (env, s, 1);
    EXPECT_EQ (env.stage, EnvelopeStage::Attack);
    // One step of a 480-sample attack from 0 gives 1/480; a start that kept the old 0.8 would end
    // far above that.
    EXPECT_FLOAT_EQ (env.level, 1.0f / 480.0f);
}
} // namespace tovrakolt
