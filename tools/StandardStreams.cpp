/*
 * Wraps POSIX file descriptors as byte streams that also work on pipes and FIFOs. Both directions
 * repeat short transfers until the request is met, and a call interrupted by a signal is retried
 * after throwIfStopped has had its chance to throw. Each stream counts its own position, because a
 * pipe has none to ask for. A failed read throws, while a failed write returns false unless the
 * reader has gone away.
 */
#include "tools/StandardStreams.h"

#include "tools/RenderError.h"
#include "tools/StopRequest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrakolt::render
{
FileDescriptorOutputStream::FileDescriptorOutputStream (int descriptorToWrite, bool closeDescriptorWhenDone, juce::String outputName)
    : descriptor (descriptorToWrite), closeWhenDone (closeDescriptorWhenDone), name (std::move (outputName))
{
}

FileDescriptorOutputStream::~FileDescriptorOutputStream()
{
    // A descriptor that was only lent, such as a standard stream, stays open for the rest of the
    // process.
    if (closeWhenDone)
        ::close (descriptor);
}

std::unique_ptr<FileDescriptorOutputStream> FileDescriptorOutputStream::openExisting (const juce::File& file)
{
    for (;;)
    {
        // Without O_CREAT and O_TRUNC the file must already exist, and a regular file keeps its
        // old content until it is overwritten.
        const int opened = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        if (opened >= 0)
            return std::make_unique<FileDescriptorOutputStream> (opened, true, file.getFullPathName());
        // Opening a FIFO blocks until a reader appears, and a signal breaks that wait with EINTR;
        // this is where a stop request gets through.
        if (errno != EINTR)
            throw RenderError ("cannot write " + file.getFullPathName() + ": " + juce::String::fromUTF8 (std::strerror (errno)));
        throwIfStopped();
    }
}

bool FileDescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    // Succeeds without lseek, which always fails on a pipe, so a caller that only confirms the
    // current position can still write to one.
    if (newPosition == position)
        return true;
    if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) != static_cast<off_t> (newPosition))
        return false;
    position = newPosition;
    return true;
}

bool FileDescriptorOutputStream::write (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        // The system may take fewer bytes than offered: if 4096 of 10000 are accepted, the loop
        // goes on with the remaining 5904.
        const auto written = ::write (descriptor, bytes, numBytes);
        if (written < 0)
        {
            // EPIPE is seen only while SIGPIPE is ignored or blocked; by default that signal ends
            // the process first.
            if (errno == EPIPE)
                throw OutputReaderGone ("the reader of " + name + " went away before the end (broken pipe)");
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

FileDescriptorInputStream::FileDescriptorInputStream (int descriptorToRead, bool closeDescriptorWhenDone, juce::String inputName)
    : descriptor (descriptorToRead), closeWhenDone (closeDescriptorWhenDone), name (std::move (inputName))
{
    struct stat status {};
    if (::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode))
    {
        // Counts from where the descriptor stands, which for an inherited one may be past the
        // start: size 1000 at offset 200 leaves 800. A failed lseek counts as offset 0, and an
        // offset beyond the end gives 0.
        const auto offset = ::lseek (descriptor, 0, SEEK_CUR);
        totalLength = std::max<juce::int64> (0, status.st_size - std::max<juce::int64> (0, offset));
    }
}

FileDescriptorInputStream::~FileDescriptorInputStream()
{
    if (closeWhenDone)
        ::close (descriptor);
}

std::unique_ptr<FileDescriptorInputStream> FileDescriptorInputStream::open (const FileArgument& source)
{
    if (source.standardStream)
        return std::make_unique<FileDescriptorInputStream> (STDIN_FILENO, false, source.name);

    for (;;)
    {
        const int opened = ::open (source.file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (opened >= 0)
            return std::make_unique<FileDescriptorInputStream> (opened, true, source.name);
        if (errno != EINTR)
            throw RenderError ("cannot open " + source.name + ": " + juce::String::fromUTF8 (std::strerror (errno)));
        throwIfStopped();
    }
}

// Keeps reading until maxBytes have arrived, so a shorter count means the input has ended, not
// that a pipe was slow.
int FileDescriptorInputStream::read (void* destination, int maxBytes)
{
    auto* bytes = static_cast<char*> (destination);
    int done = 0;
    while (done < maxBytes && ! ended)
    {
        const auto got = ::read (descriptor, bytes + done, static_cast<size_t> (maxBytes - done));
        if (got < 0)
        {
            if (errno != EINTR)
                throw RenderError ("cannot read " + name + ": " + juce::String::fromUTF8 (std::strerror (errno)));
            throwIfStopped();
            continue;
        }
        // The end is remembered, so later calls return 0 without asking the descriptor again; a
        // terminal could otherwise deliver more after its end-of-file.
        ended = got == 0;
        done += static_cast<int> (got);
        position += got;
    }
    return done;
}

// Moves forward only, by reading and discarding: from 1000 to 10000 it reads 4096, 4096 and 808
// bytes. A target behind the position returns false and moves nothing; one beyond the end returns
// false with the input used up.
bool FileDescriptorInputStream::setPosition (juce::int64 newPosition)
{
    char discarded[4096];
    while (position < newPosition && ! ended)
        read (discarded, static_cast<int> (std::min<juce::int64> (sizeof (discarded), newPosition - position)));
    return position == newPosition;
}

bool isRegularFile (const juce::File& file)
{
    // stat follows symbolic links, so a link to a regular file counts as one; a missing file gives
    // false.
    struct stat status {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

bool copyStreamInput (const FileArgument& source, juce::OutputStream& destination, juce::int64 maxBytes)
{
    const auto input = FileDescriptorInputStream::open (source);
    juce::HeapBlock<char> buffer (65536);
    juce::int64 copied = 0;
    for (;;)
    {
        // Asks for one byte more than may be kept, to tell an input of exactly maxBytes from a
        // longer one. With a limit of 100000, the second request is for 34465 bytes; if all
        // arrive, 34464 are kept and the result is false.
        const auto wanted = static_cast<int> (std::min<juce::int64> (65536, maxBytes - copied + 1));
        const auto got = input->read (buffer.get(), wanted);
        if (got == 0)
            return true;

        const auto keep = std::min<juce::int64> (got, maxBytes - copied);
        if (! destination.write (buffer.get(), static_cast<size_t> (keep)))
            throw RenderError ("cannot keep a copy of " + source.name + " (disk full?)");
        copied += keep;
        if (keep < got)
            return false;
        throwIfStopped();
    }
}
} // namespace tovrakolt::render
