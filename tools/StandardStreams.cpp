#include "tools/StandardStreams.h"

#include "tools/RenderError.h"
#include "tools/StopRequest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrakolt::render
{
FileDescriptorOutputStream::FileDescriptorOutputStream (int descriptorToWrite, bool closeDescriptorWhenDone)
    : descriptor (descriptorToWrite), closeWhenDone (closeDescriptorWhenDone)
{
}

FileDescriptorOutputStream::~FileDescriptorOutputStream()
{
    if (closeWhenDone)
        ::close (descriptor);
}

std::unique_ptr<FileDescriptorOutputStream> FileDescriptorOutputStream::openExisting (const juce::File& file)
{
    for (;;)
    {
        const int opened = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        if (opened >= 0)
            return std::make_unique<FileDescriptorOutputStream> (opened, true);
        if (errno != EINTR)
            throw RenderError ("cannot write " + file.getFullPathName() + ": " + juce::String::fromUTF8 (std::strerror (errno)));
        throwIfStopped();
    }
}

bool FileDescriptorOutputStream::write (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);
        if (written < 0)
        {
            if (errno != EINTR)
                return false;
            throwIfStopped();
            continue;
        }
        bytes += written;
        numBytes -= static_cast<size_t> (written);
        position += written;
    }
    return true;
}

namespace
{
bool copyDescriptor (int descriptor, juce::OutputStream& destination, juce::int64 maxBytes, const juce::String& name)
{
    juce::HeapBlock<char> buffer (65536);
    juce::int64 copied = 0;
    for (;;)
    {
        const auto wanted = static_cast<size_t> (std::min<juce::int64> (65536, maxBytes - copied + 1));
        const auto got = ::read (descriptor, buffer.get(), wanted);
        if (got < 0)
        {
            if (errno != EINTR)
                throw RenderError ("cannot read " + name + ": " + juce::String::fromUTF8 (std::strerror (errno)));
            throwIfStopped();
            continue;
        }
        if (got == 0)
            return true;

        const auto keep = std::min<juce::int64> (got, maxBytes - copied);
        if (! destination.write (buffer.get(), static_cast<size_t> (keep)))
            throw RenderError ("cannot keep a copy of " + name + " (disk full?)");
        copied += keep;
        if (keep < got)
            return false;
        throwIfStopped();
    }
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat status {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

bool copyStreamInput (const FileArgument& source, juce::OutputStream& destination, juce::int64 maxBytes)
{
    if (source.standardStream)
        return copyDescriptor (STDIN_FILENO, destination, maxBytes, source.name);

    int descriptor = -1;
    while ((descriptor = ::open (source.file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC)) < 0)
    {
        if (errno != EINTR)
            throw RenderError ("cannot open " + source.name + ": " + juce::String::fromUTF8 (std::strerror (errno)));
        throwIfStopped();
    }
    const std::unique_ptr<int, void (*) (int*)> closer (&descriptor, [] (int* open) { ::close (*open); });
    return copyDescriptor (descriptor, destination, maxBytes, source.name);
}
} // namespace tovrakolt::render
