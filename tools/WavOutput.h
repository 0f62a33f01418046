#pragma once

#include "tools/CommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// Where the rendering goes, without ever destroying a file the user did not mean to replace.
namespace tovrakolt::render
{
// Refuses (with a UsageError) an OUT that is the same file as IN, --state or --midi, compared by
// device and inode so that links and other spellings of a path are caught, and an OUT of "-" when
// standard output is a terminal.
void refuseOutputOverInputs (const Options& options);

// A regular file open for writing that has no name in its folder until nameAs() gives it one, so
// that it vanishes with the process if that never happens.
class UnnamedFile
{
public:
    // Nothing where the folder's filesystem has no unnamed files.
    static std::unique_ptr<UnnamedFile> createIn (const juce::File& folder);
    ~UnnamedFile();

    int descriptor() const { return fileDescriptor; }

    // Puts the file in place of target (in the folder it was created in), replacing what is there.
    void nameAs (const juce::File& target);

private:
    explicit UnnamedFile (int descriptor) : fileDescriptor (descriptor) {}
    int fileDescriptor;
};

class WavOutput
{
public:
    // Opens OUT for a stereo WAV of the given length:
    // - a regular file, or a name that does not exist yet, is written as a file without a name in
    //   its folder (the folder of the file a symbolic link points to), named and put in place by
    //   finish(): a tool killed before then, even by SIGKILL, leaves nothing behind. Filesystems
    //   without such files get a hidden temporary file beside the target instead;
    // - an existing FIFO, device or other non-regular file is opened and written into, never replaced;
    // - "-" writes to standard output.
    // The last two cannot seek, so their header is written first with the length, or says "until
    // the end" when the length is not known yet.
    WavOutput (const FileArgument& output, double sampleRate, int bitsPerSample, std::optional<juce::int64> lengthInSamples);
    ~WavOutput();

    juce::AudioFormatWriter& writer() { return *formatWriter; }

    // Completes the WAV file and puts it in place. Until then a regular output file is untouched.
    void finish();

    // Whether OUT stays as it was when the rendering does not finish.
    bool replacesOnlyWhenFinished() const { return unnamed != nullptr || temporary != nullptr; }

private:
    juce::String name;
    juce::File target;
    std::unique_ptr<UnnamedFile> unnamed;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::OutputStream> destination; // a non-seekable output, owned here
    std::unique_ptr<juce::AudioFormatWriter> formatWriter;
};

// For an output that cannot seek: passes JUCE's WAV writer through, but holds back the header it
// writes first and lets it out with the final sizes filled in, and drops the header it writes again
// when it closes. dataBytes is the exact size of the audio data that will follow; without it, or
// when it is too large for the header's 32-bit sizes, they say "until the end".
class StreamedWavOutputStream : public juce::OutputStream
{
public:
    StreamedWavOutputStream (juce::OutputStream& destination, std::optional<juce::uint64> dataBytes);

    // Call once the writer has written its header: sends it with the sizes set.
    void releaseHeader();

    bool write (const void* data, size_t numBytes) override;
    void flush() override { destination.flush(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::OutputStream& destination;
    std::optional<juce::uint64> dataBytes;
    juce::MemoryBlock header;
    juce::int64 position = 0;
    bool headerReleased = false, closed = false;
};
} // namespace tovrakolt::render
