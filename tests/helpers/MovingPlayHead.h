#pragma once

#include "app/HostTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt::test
{
// A host's transport for in-process tests, at a constant tempo: stopped, or playing from a position
// the test chooses and moved on by each block the test runs.
class MovingPlayHead final : public juce::AudioPlayHead
{
public:
    MovingPlayHead (double rate, double beatsPerMinute) : sampleRate (rate), tempo (beatsPerMinute) {}

    void play (juce::int64 fromSample)
    {
        playing = true;
        position = fromSample;
    }
    void stop() { playing = false; }
    // After a block of numSamples; a stopped transport stays where it is.
    void advance (int numSamples)
    {
        if (playing)
            position += numSamples;
    }

    juce::int64 getSample() const { return position; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        return steadySongPositionAt (position, sampleRate, tempo, playing);
    }

private:
    double sampleRate, tempo;
    bool playing = false;
    juce::int64 position = 0;
};
} // namespace tovrakolt::test
