#include "fx/EffectChain.h"

#include "dsp/DriveStage.h"

#include <cmath>

namespace tovrakolt
{
void EffectChain::prepare (double sampleRate)
{
    const auto fs = static_cast<float> (sampleRate);
    filter.setSampleRate (fs);
    filter.reset();
    chorus.prepare (sampleRate);
    envelope.prepare (fs);
}

void EffectChain::process (float* left, float* right, int numSamples, int numChannels, const EffectSettings& settings,
                           const std::vector<NoteEvent>& notes, const SongPosition& song) noexcept
{
    if (numChannels <= 0)
        numSamples = 0;

    envelope.setParameters (settings.envelopeAttackSeconds, settings.envelopeDecaySeconds, settings.envelopeSustain,
                            settings.envelopeReleaseSeconds, settings.envelopeMidi, settings.envelopeRetriggerMs);

    // A host starting or jumping finds what has died away silent, as in a render from the start.
    if (song.moved)
        filter.silenceFadedChannels();

    BlockDrive drive;
    drive.setDrive (settings.drive);
    const StereoFilter::Settings filterSettings { settings.filterType, settings.resonance, settings.resonanceCurve,
                                                  drive.preGain, drive.inverseMakeUp };

    // Within a block the cutoff depends on the envelope value alone, so a value that holds (sustain,
    // rest) keeps the previous frame's cutoff instead of computing another power.
    std::size_t nextNote = 0;
    float lastValue = 0.0f;
    float cutoff = envelopeCutoff (settings.cutoffHz, settings.envelopeOn, settings.envelopeAmount, lastValue);
    const auto cutoffAt = [&] (int i) noexcept
    {
        // The follower hears the input before this frame is driven or filtered; a NaN or infinite
        // input sample is silence for the follower and the filter alike.
        const float l = std::isfinite (left[i]) ? left[i] : 0.0f;
        left[i] = l;
        const float r = std::isfinite (right[i]) ? right[i] : 0.0f;
        right[i] = r;

        const float value = envelope.process (i, followerInput (l, r), notes, nextNote);
        if (value != lastValue)
        {
            lastValue = value;
            cutoff = envelopeCutoff (settings.cutoffHz, settings.envelopeOn, settings.envelopeAmount, value);
        }
        return cutoff;
    };
    filter.process (left, right, numSamples, filterSettings, cutoffAt);
    envelope.recoverFromNonFinite();

    chorus.setParameters (settings.chorusWet, settings.chorusTimeMs, settings.chorusRateHz);
    // Where the host starts playing or jumps to, the sweep is where it would be had the song been
    // played from its start.
    if (song.moved)
        chorus.moveTo (song.sample);
    chorus.process (left, right, numSamples, numChannels);
}
} // namespace tovrakolt
