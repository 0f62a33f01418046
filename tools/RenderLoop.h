#pragma once

#include "tools/MidiInput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

namespace tovrakolt::render
{
struct RenderJob
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::int64 lengthInSamples = 0;
    const std::vector<ScheduledMidi>* midi = nullptr; // may be null
    juce::AudioFormatReader* input = nullptr;         // may be null; a mono input feeds every input channel
    double tempo = 120.0;                             // beats per minute of the song that plays from the start
    std::function<void (double fractionDone)> progress; // after each block; may throw to stop

    // For an input read as it arrives: the frames it held once it has ended, nothing until then (may
    // be null). The rendering then ends that many frames and the tail later, unless fillToLength
    // asks for lengthInSamples (promised in a header already sent), which silence then fills.
    std::function<std::optional<juce::int64>()> inputEnd;
    juce::int64 tailSamples = 0;
    bool fillToLength = false;
};

// Prepares the processor, runs it block by block over the job and writes its first two output
// channels (a mono output is written to both) to the writer. The processor hears a host that plays
// the song from its start at the job's tempo, as a DAW exports it. Throws RenderError if writing fails.
void renderAudio (juce::AudioProcessor& processor, const RenderJob& job, juce::AudioFormatWriter& writer);
} // namespace tovrakolt::render
