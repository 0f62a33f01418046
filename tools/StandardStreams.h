#pragma once

#include "tools/CommandLine.h"

#include <juce_core/juce_core.h>

// Standard input and output, FIFOs and devices: streams that cannot seek.
namespace tovrakolt::render
{
// Writes to a file descriptor it does not own (standard output) or owns (an opened FIFO or device).
class FileDescriptorOutputStream : public juce::OutputStream
{
public:
    FileDescriptorOutputStream (int descriptor, bool closeWhenDone);
    ~FileDescriptorOutputStream() override;

    // Opens an existing FIFO, device or other non-regular file for writing, without creating or
    // truncating it. Blocks until a reader opens a FIFO; a stop request ends the wait.
    static std::unique_ptr<FileDescriptorOutputStream> openExisting (const juce::File& file);

    bool write (const void* data, size_t numBytes) override;
    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

private:
    int descriptor;
    bool closeWhenDone;
    juce::int64 position = 0;
};

// Whether the path names a regular file (following symbolic links): a file that can be read twice,
// seeked in and replaced.
bool isRegularFile (const juce::File& file);

// Copies everything from standard input or from a named input that is not a regular file (a pipe,
// FIFO or device) into the destination. Returns false, having copied maxBytes, if there is more;
// throws Stopped on a stop request and RenderError if the input cannot be read.
bool copyStreamInput (const FileArgument& source, juce::OutputStream& destination, juce::int64 maxBytes);
} // namespace tovrakolt::render
