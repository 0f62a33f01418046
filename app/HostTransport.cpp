/*
 * Predicts where the song will be one block ahead and compares the host's next report with that
 * prediction. The prediction in expected carries playing state, tempo and position between calls,
 * so next() must run once per block, in order.
 */
#include "app/HostTransport.h"

#include <cmath>

namespace tovrakolt
{
void HostTransport::setTempoWithoutHost (double beatsPerMinute) noexcept
{
    tempoWithoutHost.store (juce::jlimit (minimumTempo, maximumTempo, beatsPerMinute));
}

SongPosition HostTransport::next (juce::AudioPlayHead* playHead, int numSamples, double sampleRate) noexcept
{
    SongPosition song = expected;
    song.moved = false;
    // A song that plays on without host news keeps its last tempo; a stopped one follows the
    // setting.
    if (! song.playing)
        song.beatsPerMinute = tempoWithoutHost.load();

    const auto info = playHead != nullptr ? playHead->getPosition() : juce::nullopt;
    if (info.hasValue())
    {
        song.beatsPerMinute = info->getBpm().orFallback (tempoWithoutHost.load());
        const double samplesPerQuarterNote = sampleRate * 60.0 / song.beatsPerMinute;
        const auto samples = info->getTimeInSamples();
        const auto quarterNotes = info->getPpqPosition();

        song.playing = info->getIsPlaying() && (samples.hasValue() || quarterNotes.hasValue());
        if (song.playing)
        {
            // Either position is derived from the other: at 120 bpm and 48000 Hz a quarter note is
            // 24000 samples, so 2.5 quarter notes give sample 60000.
            song.sample = samples.hasValue() ? *samples : std::llround (*quarterNotes * samplesPerQuarterNote);
            song.quarterNotes = quarterNotes.hasValue() ? *quarterNotes : (double) song.sample / samplesPerQuarterNote;
            // A count-in before the song's start plays like a stopped transport; the song starts at 0.
            song.playing = song.sample >= 0;
            song.moved = song.playing && (! expected.playing || song.sample != expected.sample);
        }
    }

    expected = song;
    if (song.playing)
    {
        // For example, 480 samples at 48000 Hz and 120 bpm add 0.02 quarter notes.
        expected.sample += numSamples;
        expected.quarterNotes += numSamples * song.beatsPerMinute / (sampleRate * 60.0);
    }
    return song;
}
} // namespace tovrakolt
