#pragma once

#include "tools/CommandLine.h"
#include "tools/LengthLimit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Reading the effect's input: a WAV file, checked before JUCE's reader sees it, so that every
// refusal says what is wrong and a header that promises more than the file holds costs nothing.
namespace tovrakolt::render
{
// What the RIFF chunks up to the audio data say.
struct WavLayout
{
    int formatTag = 0;              // 1 integer PCM, 3 float (an extensible header's sub-format counts)
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 dataStart = 0;      // offset of the first sample byte
    juce::int64 claimedFrames = 0;  // what the header says; -1 when it leaves the length open
    juce::int64 presentFrames = 0;  // what the stream really holds

    int bytesPerFrame() const { return numChannels * bitsPerSample / 8; }
};

// Walks the chunks of a WAV stream up to its audio data and checks that it is mono or stereo
// 8/16/24/32-bit integer or 32-bit float PCM at a supported rate. Throws RenderError saying what is
// wrong, with `name` in the message.
WavLayout inspectWav (juce::InputStream& stream, const juce::String& name);

struct WavInput
{
    std::unique_ptr<juce::AudioFormatReader> reader; // lengthInSamples is what the file really holds
    juce::String warning;                            // empty, or why less is read than the header says
};

// A reader for a seekable WAV stream, after inspectWav and the length limit.
WavInput openWav (std::unique_ptr<juce::InputStream> stream, const juce::String& name, const LengthLimit& limit);

// The same for IN: a regular file is read in place; standard input, a pipe or a FIFO is first
// copied into `spool`, a temporary file that must outlive the reader.
WavInput openWavFile (const FileArgument& source, const LengthLimit& limit, std::unique_ptr<juce::TemporaryFile>& spool);
} // namespace tovrakolt::render
