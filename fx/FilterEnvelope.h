#pragma once

#include "dsp/EnvelopeStage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tovrakolt
{
// One MIDI note message of the current block.
struct NoteEvent
{
    int samplePosition = 0; // sample index within the block
    bool noteOn = false;
    float velocity = 0.0f;  // note-on velocity / 127; 0 for a note-off
};

// Mean absolute level of a stereo input sample, which feeds the envelope's level follower.
inline float followerInput (float left, float right) noexcept
{
    return (std::abs (left) + std::abs (right)) * 0.5f;
}

// Exponential ADSR for the effect's filter cutoff. Its gate opens either when the input level rises
// above a fixed threshold (AUTO) or on MIDI note-on (MIDI, with the depth following velocity).
struct FilterEnvelope
{
    float sampleRate = 44100.0f;
    float level = 0.0f;
    float inputLevel = 0.0f;      // level follower output
    float velocityScale = 1.0f;   // depth of the current trigger
    float followerAttack = 0.0f;  // follower coefficient while the input rises
    float followerRelease = 0.0f; // follower coefficient while the input falls
    float attackCoef = 0.9f;
    float decayCoef = 0.99f;
    float sustainLevel = 0.5f;
    float releaseCoef = 0.99f;
    bool gate = false;
    bool midiMode = false;
    EnvelopeStage stage = EnvelopeStage::Idle;

    // Follower level above which the input opens the gate in AUTO mode (about -61.9 dBFS).
    static constexpr float autoThreshold = 0.0008f;

    void prepare (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        followerAttack = std::exp (-1.0f / (newSampleRate * 0.003f));
        followerRelease = std::exp (-1.0f / (newSampleRate * 0.08f));
        level = 0.0f;
        inputLevel = 0.0f;
        velocityScale = 1.0f;
        stage = EnvelopeStage::Idle;
        gate = false;
    }

    // Once per block. The times are in seconds except the retrigger (follower fall) time in ms.
    void setParameters (float attackSeconds, float decaySeconds, float sustain, float releaseSeconds,
                        bool midi, float retriggerMs) noexcept
    {
        attackCoef = coefficientFor (attackSeconds);
        decayCoef = coefficientFor (decaySeconds);
        sustainLevel = std::clamp (sustain, 0.0f, 1.0f);
        releaseCoef = coefficientFor (releaseSeconds);
        midiMode = midi;
        const float fallSeconds = std::clamp (retriggerMs * 0.001f, 0.005f, 1.0f);
        followerRelease = std::exp (-1.0f / (fallSeconds * sampleRate));
    }

    // One sample: consumes the block's note events up to sampleIndex (nextNote is the first unconsumed
    // one), follows the input level (see followerInput), steps the envelope and returns its scaled value.
    float process (int sampleIndex, float input, const std::vector<NoteEvent>& notes, std::size_t& nextNote) noexcept
    {
        for (; nextNote < notes.size() && notes[nextNote].samplePosition <= sampleIndex; ++nextNote)
            if (midiMode)
                applyNote (notes[nextNote]);

        // The follower runs in both modes so that switching to AUTO acts on the current input at once.
        const float coefficient = input > inputLevel ? followerAttack : followerRelease;
        inputLevel = coefficient * inputLevel + (1.0f - coefficient) * input;

        if (! midiMode)
            applyAutomaticGate();

        step();
        return velocityScale * level;
    }

    // Once per block: a follower level that is no longer a finite number (two input samples whose sum
    // overflows can do that) starts again from rest instead of holding the gate open forever.
    void recoverFromNonFinite() noexcept
    {
        if (! std::isfinite (inputLevel))
            inputLevel = 0.0f;
    }

private:
    // The parameters' minimum of 0.001 s gives 0, which completes that stage within one sample.
    float coefficientFor (float seconds) const noexcept
    {
        return seconds > 0.001f ? std::exp (-1.0f / (seconds * sampleRate)) : 0.0f;
    }

    // Held notes are not counted: every note-on restarts the attack and the first note-off releases.
    void applyNote (const NoteEvent& note) noexcept
    {
        if (note.noteOn)
        {
            stage = EnvelopeStage::Attack;
            gate = true;
            velocityScale = note.velocity * 0.7f + 0.3f;
        }
        else if (gate)
        {
            stage = EnvelopeStage::Release;
            gate = false;
        }
    }

    void applyAutomaticGate() noexcept
    {
        if (inputLevel > autoThreshold)
        {
            if (! gate)
            {
                stage = EnvelopeStage::Attack;
                gate = true;
                velocityScale = 1.0f;
            }
        }
        else if (gate)
        {
            if (stage != EnvelopeStage::Idle)
                stage = EnvelopeStage::Release;
            gate = false;
        }
    }

    // A new trigger never resets the level: the attack rises from wherever the envelope is.
    void step() noexcept
    {
        switch (stage)
        {
            case EnvelopeStage::Attack:
                level = 1.0f - (1.0f - level) * attackCoef;
                if (level >= 0.999f)
                {
                    level = 1.0f;
                    stage = EnvelopeStage::Decay;
                }
                break;

            case EnvelopeStage::Decay:
                level = (level - sustainLevel) * decayCoef + sustainLevel;
                if (std::abs (level - sustainLevel) < 0.0003f)
                {
                    level = sustainLevel;
                    stage = EnvelopeStage::Sustain;
                }
                break;

            case EnvelopeStage::Sustain:
                // Follows changes of the sustain setting at once.
                level = sustainLevel;
                break;

            case EnvelopeStage::Release:
                level = level * releaseCoef;
                if (level < 0.0001f)
                {
                    level = 0.0f;
                    stage = EnvelopeStage::Idle;
                }
                break;

            case EnvelopeStage::Idle:
            default:
                level = 0.0f;
                break;
        }
    }
};

// Filter cutoff for one sample: the envelope moves it by amount x 3 octaves at full depth, limited to
// the audible range; with the envelope off or at rest the cutoff passes unchanged and unlimited.
inline float envelopeCutoff (float cutoffHz, bool envelopeOn, float amount, float envelopeValue) noexcept
{
    if (! envelopeOn || ! (envelopeValue > 0.0001f))
        return cutoffHz;

    const float cutoff = cutoffHz * std::pow (2.0f, amount * 3.0f * envelopeValue);
    return cutoff < 20.0f ? 20.0f : std::min (cutoff, 20000.0f);
}
} // namespace tovrakolt
