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
    juce::int64 presentFrames = -1; // what the file really holds; -1 for a stream, which shows it only at its end

    int bytesPerFrame() const { return numChannels * bitsPerSample / 8; }
};

// Walks the chunks of a WAV file or stream up to its audio data (reading no further) and checks that
// it is mono or stereo 8/16/24/32-bit integer or 32-bit float PCM at a supported rate. A stream
// whose length is unknown (getTotalLength() < 0) is read forward only. Throws RenderError saying
// what is wrong, with `name` in the message.
WavLayout inspectWav (juce::InputStream& stream, const juce::String& name);

// What has arrived of a WAV stream (standard input, a pipe, FIFO or device), updated as its reader reads.
struct StreamedInput
{
    juce::int64 claimedFrames = -1; // what the header promises; -1 when it gives no usable length
    juce::int64 allowedFrames = 0;  // the most the length limit allows, with the tail
    juce::int64 framesRead = 0;
    bool ended = false;             // the stream ended before the reader's length
};

struct WavInput
{
    // A file's reader is as long as the file really holds; a stream's as long as its header
    // promises or, when it promises nothing usable, one frame longer than the limit allows.
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String warning;                     // empty, or why less is read than the header says
    std::shared_ptr<const StreamedInput> streamed; // null for a file
};

// A reader for a WAV stream, after inspectWav and the length limit: a seekable stream of known
// length is read in place, any other as it comes.
WavInput openWav (std::unique_ptr<juce::InputStream> stream, const juce::String& name, const LengthLimit& limit);

// The same for IN: a regular file is read in place; standard input, a pipe, FIFO or device is read
// as its audio is rendered, once its header has been checked.
WavInput openWavFile (const FileArgument& source, const LengthLimit& limit);
} // namespace tovrakolt::render
