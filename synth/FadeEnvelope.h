#pragma once

#include "dsp/EnvelopeStage.h"

namespace tovrakolt
{
// Linear attack-decay-sustain-release envelope whose sustain drifts down or up at a rate set by
// "fade" (0..1, still at the centre). The times are those of a full 0-to-1 sweep; one step per sample.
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
        switch (stage)
        {
            case EnvelopeStage::Idle:
                level = 0.0f;
                break;

            case EnvelopeStage::Attack:
                level = level + stepFor (attackSeconds);
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = EnvelopeStage::Decay;
                }
                break;

            case EnvelopeStage::Decay:
                level = level - stepFor (decaySeconds);
                if (level <= sustainLevel)
                {
                    level = sustainLevel;
                    stage = EnvelopeStage::Sustain;
                }
                break;

            case EnvelopeStage::Sustain:
                applyFade (fade);
                break;

            case EnvelopeStage::Release:
                level = level - stepFor (releaseSeconds);
                if (level <= 0.0f)
                {
                    stage = EnvelopeStage::Idle;
                    level = 0.0f;
                }
                break;
        }
    }

private:
    // Per-sample change for a full sweep lasting the given time; very short times jump in one step.
    float stepFor (float seconds) const noexcept
    {
        return seconds > 0.0001f ? 1.0f / (seconds * sampleRate) : 1.0f;
    }

    // At the ends of the fade range the level drifts 0.3 per second; a small dead zone holds it still.
    void applyFade (float fade) noexcept
    {
        if (fade < 0.48f)
        {
            const float depth = 0.5f - fade;
            level = level - ((depth + depth) * 0.3f) / sampleRate;
            if (level < 0.0f)
                level = 0.0f;
        }
        else if (fade > 0.52f)
        {
            const float depth = fade - 0.5f;
            level = level + ((depth + depth) * 0.3f) / sampleRate;
            if (level > 1.0f)
                level = 1.0f;
        }
    }
};
} // namespace tovrakolt
