#pragma once

#include "dsp/SongPosition.h"
#include "dsp/StereoChorus.h"
#include "fx/CutoffLfo.h"
#include "fx/FilterEnvelope.h"
#include "fx/StereoFilter.h"

#include <array>
#include <vector>

namespace tovrakolt
{
// The effect's settings for one block, as plain numbers: the raw values of its parameters.
struct EffectSettings
{
    float drive = 0.0f;
    float cutoffHz = 2000.0f;
    float resonance = 0.3f;
    int filterType = static_cast<int> (FilterType::LP24);
    int resonanceCurve = static_cast<int> (ResCurve::Cubic);
    float chorusWet = 0.0f;
    float chorusTimeMs = 15.0f;
    float chorusRateHz = 0.5f;
    bool envelopeOn = false;
    float envelopeAttackSeconds = 0.01f;
    float envelopeDecaySeconds = 0.2f;
    float envelopeSustain = 0.5f;
    float envelopeReleaseSeconds = 0.3f;
    float envelopeAmount = 0.5f;
    bool envelopeMidi = false;
    float envelopeRetriggerMs = 80.0f;
    float mix = 1.0f;
    float outputGainDb = 0.0f;
    LfoShape lfoShape = LfoShape::sine;
    float lfoRateHz = 1.0f;
    bool lfoSync = false;
    int lfoDivision = 4; // 1/4
    float lfoDepthOctaves = 0.0f;
};

// The effect's sound path: per sample the filter envelope and the LFO, then drive and the multimode
// filter of both channels with that sample's cutoff; then the chorus over the block; last the input
// mixed back in (Mix) and the output level. Works in place on plain buffers.
//
// Bad audio does not stick: NaN and infinite input samples are taken as silence, and a filter, level
// follower or chorus whose state still runs away (from absurdly loud input) is reset and its spoiled
// output replaced by silence, so the next block is clean again.
class EffectChain
{
public:
    // Sets the rate, silences the filters, clears the chorus lines (allocating them), returns the
    // envelope to rest and the LFO to the song's start.
    void prepare (double sampleRate);

    // One block. right may equal left for a one-channel buffer: both filter paths then read it, the
    // right path's result is stored and the chorus does not run. notes are the block's note events in
    // buffer order; song is where the host's song stands at the block's start, and its tempo.
    void process (float* left, float* right, int numSamples, int numChannels, const EffectSettings& settings,
                  const std::vector<NoteEvent>& notes, const SongPosition& song = {}) noexcept;

    const FilterEnvelope& getFilterEnvelope() const noexcept { return envelope; }
    const StereoFilter& getFilter() const noexcept { return filter; }
    const StereoChorus& getChorus() const noexcept { return chorus; }

private:
    // The input of up to this many frames is kept aside for Mix, a stretch at a time.
    static constexpr int dryCapacity = 256;

    void mixWithDry (float* left, float* right, int numSamples, float mix, float gain) noexcept;

    StereoFilter filter;
    StereoChorus chorus;
    FilterEnvelope envelope;
    CutoffLfo lfo;
    std::array<float, dryCapacity> dryLeft {}, dryRight {};
};
} // namespace tovrakolt
