#include "fx/EffectChain.h"

#include "dsp/DriveStage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrakolt
{
namespace
{
// NaN and infinite input samples are heard as silence.
float finiteOrSilence (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}
} // namespace

void EffectChain::prepare (double sampleRate)
{
    const auto fs = static_cast<float> (sampleRate);
    filter.setSampleRate (fs);
    filter.reset();
    chorus.prepare (sampleRate);
    envelope.prepare (fs);
    lfo.prepare (sampleRate);
}

void EffectChain::process (float* left, float* right, int numSamples, int numChannels, const EffectSettings& settings,
                           const std::vector<NoteEvent>& notes, const SongPosition& song) noexcept
{
    if (numChannels <= 0)
        numSamples = 0;

    envelope.setParameters (settings.envelopeAttackSeconds, settings.envelopeDecaySeconds, settings.envelopeSustain,
                            settings.envelopeReleaseSeconds, settings.envelopeMidi, settings.envelopeRetriggerMs);
    lfo.startBlock ({ settings.lfoShape, settings.lfoRateHz, settings.lfoSync, settings.lfoDivision }, song);
    chorus.setParameters (settings.chorusWet, settings.chorusTimeMs, settings.chorusRateHz);

    // Where the host starts playing or jumps to, the chorus sweeps from where it would be had the song
    // been played from its start, and what has died away is silent, as in a render from the start.
    if (song.moved)
    {
        filter.silenceFadedChannels();
        chorus.moveTo (song.sample);
    }

    BlockDrive drive;
    drive.setDrive (settings.drive);
    const StereoFilter::Settings filterSettings { settings.filterType, settings.resonance, settings.resonanceCurve,
                                                  drive.preGain, drive.inverseMakeUp };
    const bool lfoMoves = settings.lfoDepthOctaves > 0.0f;

    std::size_t nextNote = 0;
    // Frames first to first + numFrames of the block: envelope, LFO, drive, filter and chorus.
    const auto processFrames = [&] (int first, int numFrames) noexcept
    {
        float* const l = left + first;
        float* const r = right + first;

        // Within a stretch the envelope's cutoff depends on the envelope value alone, so a value that
        // holds (sustain, rest) keeps the previous frame's cutoff instead of computing another power.
        float lastValue = 0.0f;
        float envelopeCut = envelopeCutoff (settings.cutoffHz, settings.envelopeOn, settings.envelopeAmount, lastValue);
        const auto envelopeCutoffAt = [&, l, r, first] (int i) noexcept
        {
            // The follower hears the input before this frame is driven or filtered; a NaN or infinite
            // input sample is silence for the follower and the filter alike.
            const float inL = finiteOrSilence (l[i]);
            l[i] = inL;
            const float inR = finiteOrSilence (r[i]);
            r[i] = inR;

            const float value = envelope.process (first + i, followerInput (inL, inR), notes, nextNote);
            if (value != lastValue)
            {
                lastValue = value;
                envelopeCut = envelopeCutoff (settings.cutoffHz, settings.envelopeOn, settings.envelopeAmount, value);
            }
            return envelopeCut;
        };

        if (! lfoMoves)
        {
            // A loop of its own, so that the filter's loop stays as lean as without an LFO.
            filter.process (l, r, numFrames, filterSettings, envelopeCutoffAt);
            lfo.skip (numFrames);
        }
        else
        {
            // The LFO's cutoff likewise, for a level that holds (square, random).
            float lastEnvelopeCut = std::numeric_limits<float>::quiet_NaN(), lastOctaves = lastEnvelopeCut, cutoff = 0.0f;
            filter.process (l, r, numFrames, filterSettings, [&] (int i) noexcept
            {
                const float fromEnvelope = envelopeCutoffAt (i);
                const float octaves = settings.lfoDepthOctaves * lfo.next();
                if (! (fromEnvelope == lastEnvelopeCut && octaves == lastOctaves))
                {
                    lastEnvelopeCut = fromEnvelope;
                    lastOctaves = octaves;
                    cutoff = lfoCutoff (fromEnvelope, octaves);
                }
                return cutoff;
            });
        }
        chorus.process (l, r, numFrames, numChannels);
    };

    const float gain = settings.outputGainDb == 0.0f ? 1.0f : std::pow (10.0f, settings.outputGainDb / 20.0f);
    if (settings.mix >= 1.0f && gain == 1.0f)
    {
        processFrames (0, numSamples);
    }
    else
    {
        for (int first = 0; first < numSamples; first += dryCapacity)
        {
            const int numFrames = std::min (dryCapacity, numSamples - first);
            for (int i = 0; i < numFrames; ++i)
            {
                dryLeft[(std::size_t) i] = finiteOrSilence (left[first + i]);
                dryRight[(std::size_t) i] = finiteOrSilence (right[first + i]);
            }
            processFrames (first, numFrames);
            mixWithDry (left + first, right + first, numFrames, settings.mix, gain);
        }
    }
    envelope.recoverFromNonFinite();
}

// output = (dry x (1 - mix) + processed x mix) x gain, where Mix 0 gives the dry input and Mix 1 the
// processed sound exactly. A mono buffer (right == left) is mixed once.
void EffectChain::mixWithDry (float* left, float* right, int numSamples, float mix, float gain) noexcept
{
    const auto mixChannel = [numSamples, mix, gain] (float* processed, const float* dry) noexcept
    {
        if (mix <= 0.0f)
            std::copy (dry, dry + numSamples, processed);
        else if (mix < 1.0f)
            for (int i = 0; i < numSamples; ++i)
                processed[i] = dry[i] * (1.0f - mix) + processed[i] * mix;

        if (gain != 1.0f)
        {
            for (int i = 0; i < numSamples; ++i)
                processed[i] = processed[i] * gain;
            // Absurdly loud input raised past the float range is silence, as it is everywhere else.
            silenceNonFinite (processed, numSamples);
        }
    };
    mixChannel (left, dryLeft.data());
    if (right != left)
        mixChannel (right, dryRight.data());
}
} // namespace tovrakolt
