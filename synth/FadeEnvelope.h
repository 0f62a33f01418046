#pragma once

#include "dsp/EnvelopeStage.h"

#include <cstdint>

namespace tovrakolt
{
// The per-sample changes of one envelope for a block: the times are those of a full 0-to-1 sweep,
// and very short times jump in one step.
struct EnvelopeSteps
{
    float attack = 1.0f;
    float decay = 1.0f;
    float sustain = 0.0f;
    float release = 1.0f;
    int fadeDirection = 0; // -1 the sustain level drifts down, +1 up, 0 it holds
    float fadeStep = 0.0f;

    static EnvelopeSteps of (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds,
                             float fade, float sampleRate) noexcept
    {
        const auto stepFor = [sampleRate] (float seconds) { return seconds > 0.0001f ? 1.0f / (seconds * sampleRate) : 1.0f; };

        EnvelopeSteps steps;
        steps.attack = stepFor (attackSeconds);
        steps.decay = stepFor (decaySeconds);
        steps.sustain = sustainLevel;
        steps.release = stepFor (releaseSeconds);
        // At the ends of the fade range the level drifts 0.3 per second; a small dead zone holds it still.
        if (fade < 0.48f)
        {
            const float depth = 0.5f - fade;
            steps.fadeDirection = -1;
            steps.fadeStep = ((depth + depth) * 0.3f) / sampleRate;
        }
        else if (fade > 0.52f)
        {
            const float depth = fade - 0.5f;
            steps.fadeDirection = 1;
            steps.fadeStep = ((depth + depth) * 0.3f) / sampleRate;
        }
        return steps;
    }
};

// One sample of a linear attack-decay-sustain-release envelope whose sustain drifts by "fade".
// Level and Stage are float and int32 for one envelope, or vectors of them for envelopes side by
// side, each lane getting exactly the single envelope's result.
template <typename Level, typename Stage>
inline void stepEnvelope (Stage& stage, Level& level, const EnvelopeSteps& steps) noexcept
{
    const Level zero = Level {}, one = Level {} + 1.0f, sustain = Level {} + steps.sustain;
    const auto stageIs = [&stage] (EnvelopeStage s) { return stage == Stage {} + static_cast<std::int32_t> (s); };
    const auto stageOf = [] (EnvelopeStage s) { return Stage {} + static_cast<std::int32_t> (s); };

    const Level attackLevel = level + steps.attack;
    const Level decayLevel = level - steps.decay;
    const Level releaseLevel = level - steps.release;
    Level fadeLevel = level;
    if (steps.fadeDirection < 0)
    {
        fadeLevel = level - steps.fadeStep;
        fadeLevel = fadeLevel < zero ? zero : fadeLevel;
    }
    else if (steps.fadeDirection > 0)
    {
        fadeLevel = level + steps.fadeStep;
        fadeLevel = fadeLevel > one ? one : fadeLevel;
    }

    const auto attackDone = attackLevel >= one;
    const auto decayDone = decayLevel <= sustain;
    const auto releaseDone = releaseLevel <= zero;

    level = stageIs (EnvelopeStage::Idle)      ? zero
          : stageIs (EnvelopeStage::Attack)    ? (attackDone ? one : attackLevel)
          : stageIs (EnvelopeStage::Decay)     ? (decayDone ? sustain : decayLevel)
          : stageIs (EnvelopeStage::Sustain)   ? fadeLevel
          : stageIs (EnvelopeStage::Release)   ? (releaseDone ? zero : releaseLevel)
                                               : level;
    stage = stageIs (EnvelopeStage::Attack)    ? (attackDone ? stageOf (EnvelopeStage::Decay) : stage)
          : stageIs (EnvelopeStage::Decay)     ? (decayDone ? stageOf (EnvelopeStage::Sustain) : stage)
          : stageIs (EnvelopeStage::Release)   ? (releaseDone ? stageOf (EnvelopeStage::Idle) : stage)
                                               : stage;
}

// One envelope on its own: the synthesizer's voice bank runs the same step for all voices side by side.
struct FadeEnvelope
{
    EnvelopeStage stage = EnvelopeStage::Idle;
    float level = 0.0f;
    float sampleRate = 44100.0f;

    // A note start overwrites whatever the envelope was doing.
    void start (EnvelopeStage startStage, float startLevel) noexcept
    {
        stage = startStage;
        level = startLevel;
    }

    // Stops at once, without a release tail.
    void silence() noexcept
    {
        stage = EnvelopeStage::Idle;
        level = 0.0f;
    }

    // Releases from wherever the envelope is; an idle envelope stays idle.
    void release() noexcept
    {
        if (stage != EnvelopeStage::Idle)
            stage = EnvelopeStage::Release;
    }

    void process (float attackSeconds, float decaySeconds, float sustainLevel,
                  float releaseSeconds, float fade) noexcept
    {
        auto s = static_cast<std::int32_t> (stage);
        stepEnvelope (s, level, EnvelopeSteps::of (attackSeconds, decaySeconds, sustainLevel, releaseSeconds, fade, sampleRate));
        stage = static_cast<EnvelopeStage> (s);
    }
};
} // namespace tovrakolt
