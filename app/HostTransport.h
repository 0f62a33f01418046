#pragma once

#include "dsp/SongPosition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tovrakolt
{
// Follows the host's transport from block to block on behalf of a processor: whether it plays, where
// the song is and at what tempo, and whether playing has just started or jumped. A host that tells
// nothing for a block (LV2 hosts send the position only when it changes) is taken to go on as
// before; without a host, or while it is stopped, the song does not play.
class HostTransport
{
public:
    static constexpr double defaultTempo = 120.0;
    static constexpr double minimumTempo = 20.0;
    static constexpr double maximumTempo = 300.0;

    // The tempo when the host names none, as in the standalone programs; limited to the range above.
    void setTempoWithoutHost (double beatsPerMinute) noexcept;
    double getTempoWithoutHost() const noexcept { return tempoWithoutHost.load(); }

    // Once per block, on the audio thread: the song's position at the block's start.
    SongPosition next (juce::AudioPlayHead* playHead, int numSamples, double sampleRate) noexcept;

private:
    std::atomic<double> tempoWithoutHost { defaultTempo };
    SongPosition expected; // where the song is at the next block if nothing happens
};

// A processor whose tempo-synced parts need a tempo when no host gives one; the standalone program
// sets it from its settings.
class TempoWithoutHost
{
public:
    virtual ~TempoWithoutHost() = default;
    virtual HostTransport& getHostTransport() noexcept = 0;
};
// What a play head at `sample` reports, for a transport that hosts no other song than one of a
// steady tempo from its start (the render tools, the tests' hosts).
inline juce::AudioPlayHead::PositionInfo steadySongPositionAt (juce::int64 sample, double sampleRate, double bpm, bool playing)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    info.setTimeInSamples (sample);
    info.setTimeInSeconds ((double) sample / sampleRate);
    info.setPpqPosition ((double) sample * bpm / (60.0 * sampleRate));
    return info;
}
} // namespace tovrakolt
