#pragma once

#include "tools/CommandLine.h"

#include <juce_core/juce_core.h>

// Standard input and output, FIFOs and devices: streams that cannot seek.
namespace tovrakolt::render
{
// Writes to a file descriptor it does not own (standard output) or owns (an opened FIFO or device).
// A pipe or FIFO whose reader has gone away ends the writing with OutputReaderGone.
class FileDescriptorOutputStream : public juce::OutputStream
{
public:
    FileDescriptorOutputStream (int descriptor, bool closeWhenDone, juce::String name);
    ~FileDescriptorOutputStream() override;

    // Opens an existing FIFO, device or other non-regular file for writing, without creating or
    // truncating it. Blocks until a reader opens a FIFO; a stop request ends the wait.
    static std::unique_ptr<FileDescriptorOutputStream> openExisting (const juce::File& file);

    bool write (const void* data, size_t numBytes) override;
    void flush() override {}
    juce::int64 getPosition() override { return position; }
    // Seeks where the descriptor can (a regular file); elsewhere only the current position is valid.
    bool setPosition (juce::int64 newPosition) override;

private:
    int descriptor;
    bool closeWhenDone;
    juce::String name;
    juce::int64 position = 0;
};

// Reads a file descriptor it does not own (standard input) or owns (an opened FIFO or device) from
// its start to its end, forward only: setPosition moves ahead by reading. A read that waits on a pipe
// ends with a stop request (Stopped); a failed read throws RenderError.
class FileDescriptorInputStream : public juce::InputStream
{
public:
    FileDescriptorInputStream (int descriptor, bool closeWhenDone, juce::String name);
    ~FileDescriptorInputStream() override;

    // Standard input, or a named input opened without waiting for a FIFO's writer longer than a
    // stop request allows.
    static std::unique_ptr<FileDescriptorInputStream> open (const FileArgument& source);

    // The size of a regular file from the descriptor's position on; -1 for a pipe, FIFO or device.
    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return ended; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destination, int maxBytes) override;

private:
    int descriptor;
    bool closeWhenDone;
    juce::String name;
    juce::int64 totalLength = -1;
    juce::int64 position = 0;
    bool ended = false;
};

// Whether the path names a regular file (following symbolic links): a file that can be read twice,
// seeked in and replaced.
bool isRegularFile (const juce::File& file);

// Copies everything from standard input or from a named input that is not a regular file (a pipe,
// FIFO or device) into the destination. Returns false, having copied maxBytes, if there is more;
// throws Stopped on a stop request and RenderError if the input cannot be read.
bool copyStreamInput (const FileArgument& source, juce::OutputStream& destination, juce::int64 maxBytes);
} // namespace tovrakolt::render
