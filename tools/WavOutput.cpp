/*
 * Gets a rendered WAV to its destination whole. refuseOutputOverInputs() compares files by
 * identity, and WavOutput then picks one of two routes. A regular file or a new name is written
 * without a name, or under a temporary one, and put in place by finish(). Standard output and
 * other existing non-regular files go through StreamedWavOutputStream, which keeps the header in
 * memory until its sizes are set. The caller writes audio through writer() and must then call
 * finish().
 */
#include "tools/WavOutput.h"

#include "app/Utf8Text.h"

#include "tools/RenderError.h"
#include "tools/StandardStreams.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrakolt::render
{
namespace
{
// Inode numbers repeat across filesystems, so only the pair identifies a file: inode 12 on device
// 1 is not inode 12 on device 2.
struct FileIdentity
{
    dev_t device;
    ino_t inode;

    bool operator== (const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

std::optional<FileIdentity> identityOf (const struct stat& status) { return FileIdentity { status.st_dev, status.st_ino }; }

// stat() follows links, so a link yields the identity of the file it leads to. A name that does
// not exist yields nothing.
std::optional<FileIdentity> identityOfFile (const juce::File& file)
{
    struct stat status {};
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return identityOf (status);
}

// Finds the file behind a redirection such as "> song.wav", for which the program is given no
// name.
std::optional<FileIdentity> identityOfDescriptor (int descriptor)
{
    struct stat status {};
    if (::fstat (descriptor, &status) != 0)
        return std::nullopt;
    return identityOf (status);
}

std::optional<FileIdentity> identityOf (const FileArgument& argument, int standardDescriptor)
{
    return argument.standardStream ? identityOfDescriptor (standardDescriptor) : identityOfFile (argument.file);
}

constexpr juce::uint64 riffChunkHeaderBytes = 8; // "RIFF" and the size, which does not count them

// Where a link leads, through any number of links; the file itself when it is none.
juce::File resolvedTarget (const juce::File& file)
{
    if (! file.isSymbolicLink())
        return file;
    // With a null buffer realpath() allocates its result with malloc(), hence the std::free
    // deleter. It fails for a link that leads nowhere, and the link's own path is then used.
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (file.getFullPathName().toRawUTF8(), nullptr), &std::free);
    if (resolved == nullptr)
        return file;
    const auto path = stringFromUtf8 (resolved.get());
    if (! path)
        throw RenderError (file.getFullPathName() + " is a link to a file whose name is not UTF-8");
    return juce::File (*path);
}
} // namespace

void refuseOutputOverInputs (const Options& options)
{
    if (options.output.standardStream && isatty (STDOUT_FILENO) != 0)
        throw UsageError ("standard output is a terminal; redirect it to a file or a pipe, or give OUT a file name");
    // Reading from a terminal would leave the program waiting for typed bytes.
    if (options.input.standardStream && isatty (STDIN_FILENO) != 0)
        throw UsageError ("standard input is a terminal; pipe a file into it, or give IN a file name");

    const auto output = identityOf (options.output, STDOUT_FILENO);
    // An OUT that does not exist yet has no identity and so cannot be one of the inputs.
    if (! output)
        return;

    const auto refuseIfSame = [&] (const std::optional<FileIdentity>& input, const juce::String& what)
    {
        // An input without an identity passes here; this check does not report missing inputs.
        if (input && *input == *output)
            throw UsageError ("OUT (" + options.output.name + ") is the same file as " + what
                              + "; it would be overwritten");
    };
    refuseIfSame (identityOf (options.input, STDIN_FILENO), "IN (" + options.input.name + ")");
    if (options.stateFile)
        refuseIfSame (identityOfFile (*options.stateFile), "--state " + options.stateFile->getFullPathName());
    if (options.midiNotes)
        refuseIfSame (identityOfFile (*options.midiNotes), "--midi " + options.midiNotes->getFullPathName());
    if (options.scale)
        refuseIfSame (identityOfFile (*options.scale), "--scale " + options.scale->getFullPathName());
    if (options.keymap)
        refuseIfSame (identityOfFile (*options.keymap), "--keymap " + options.keymap->getFullPathName());
}

//==============================================================================
std::unique_ptr<UnnamedFile> UnnamedFile::createIn (const juce::File& folder)
{
    // The mode is narrowed by the umask, so the finished file gets ordinary permissions. O_CLOEXEC
    // keeps the descriptor out of programs this process starts.
    const int opened = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (opened < 0)
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<UnnamedFile> (new UnnamedFile (opened));
}

// Closing the descriptor of a file that was never linked frees its data; a file that nameAs() has
// named stays.
UnnamedFile::~UnnamedFile()
{
    ::close (fileDescriptor);
}

void UnnamedFile::nameAs (const juce::File& target)
{
    // A link cannot take the place of an existing file, so the file gets a hidden name of its own
    // first and is then renamed over the target in one step.
    const auto linkSource = "/proc/self/fd/" + std::to_string (fileDescriptor);
    for (int attempt = 0;; ++attempt)
    {
        // "song.wav" gives a name like ".song.wav.rendering-1a2b3c4d". It is a sibling of the
        // target because rename() cannot cross filesystems.
        const auto hidden = target.getSiblingFile ("." + target.getFileName() + ".rendering-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        // The /proc entry is itself a link; without AT_SYMLINK_FOLLOW the call would try to link
        // that entry and not the open file.
        if (::linkat (AT_FDCWD, linkSource.c_str(), AT_FDCWD, hidden.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
        {
            // Only a name already taken is worth another random one. Attempts 0 to 99 may retry,
            // so the 101st failure is reported, as is any other error at once.
            if (errno == EEXIST && attempt < 100)
                continue;
            throw RenderError ("cannot write in " + target.getParentDirectory().getFullPathName() + ": " + juce::String::fromUTF8 (std::strerror (errno)));
        }
        if (::rename (hidden.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            // Read before unlink(), which may change errno.
            const auto reason = juce::String::fromUTF8 (std::strerror (errno));
            ::unlink (hidden.getFullPathName().toRawUTF8());
            throw RenderError ("cannot replace " + target.getFullPathName() + ": " + reason);
        }
        return;
    }
}

//==============================================================================
WavOutput::WavOutput (const FileArgument& output, double sampleRate, int bitsPerSample, std::optional<juce::int64> lengthInSamples)
    : name (output.name)
{
    constexpr int numChannels = 2;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream;
    StreamedWavOutputStream* streamed = nullptr;

    // Anything else that exists, such as a FIFO or device, must be written into and takes the
    // other branch.
    if (! output.standardStream && (! output.file.exists() || isRegularFile (output.file)))
    {
        // A link is followed, so that the file it points to is replaced and the link stays a link.
        target = resolvedTarget (output.file);
        if (target.isDirectory())
            throw RenderError (output.name + " is a folder");
        if (! target.getParentDirectory().isDirectory())
            throw RenderError ("folder " + target.getParentDirectory().getFullPathName() + " does not exist");

        unnamed = UnnamedFile::createIn (target.getParentDirectory());
        if (unnamed != nullptr)
        {
            // UnnamedFile closes the descriptor itself, and finish() still needs it after the
            // writer has deleted this stream.
            stream = std::make_unique<FileDescriptorOutputStream> (unnamed->descriptor(), false, output.name);
        }
        else
        {
            temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
            stream = temporary->getFile().createOutputStream();
        }
        if (stream == nullptr)
            throw RenderError ("cannot write in " + target.getParentDirectory().getFullPathName());
    }
    else
    {
        if (output.standardStream)
            destination = std::make_unique<FileDescriptorOutputStream> (STDOUT_FILENO, false, output.name);
        else if (output.file.isDirectory())
            throw RenderError (output.name + " is a folder");
        else
            destination = FileDescriptorOutputStream::openExisting (output.file);

        std::optional<juce::uint64> dataBytes;
        // For example, 48000 samples at 16 bits make 48000 * 2 * 2 = 192000 bytes.
        if (lengthInSamples)
            dataBytes = static_cast<juce::uint64> (*lengthInSamples) * numChannels * static_cast<juce::uint64> (bitsPerSample / 8);
        // Keeps a reference to *destination, which must outlive it: formatWriter is declared after
        // destination and is therefore destroyed first.
        auto owned = std::make_unique<StreamedWavOutputStream> (*destination, dataBytes);
        streamed = owned.get();
        stream = std::move (owned);
    }

    // The writer takes the stream over only on success, so it is lent with get() here; on failure
    // the unique_ptr still deletes it.
    formatWriter.reset (wav.createWriterFor (stream.get(), sampleRate, numChannels, bitsPerSample, {}, 0));
    if (formatWriter == nullptr)
        throw RenderError ("cannot write a " + juce::String (bitsPerSample) + "-bit WAV file");
    stream.release(); // now owned by the writer

    // The writer wrote its header while being constructed. It has to go out before the first
    // samples, which would otherwise be appended to the held header.
    if (streamed != nullptr)
        streamed->releaseHeader();
}

// Without finish() a regular target stays as it was: the unnamed file goes with its descriptor,
// and juce::TemporaryFile deletes its own file.
WavOutput::~WavOutput() = default;

// The writer goes first, because naming the file earlier would expose one with an incomplete
// header. writer() must not be called afterwards, as it would dereference null.
void WavOutput::finish()
{
    formatWriter.reset(); // completes the WAV header
    if (unnamed != nullptr)
        unnamed->nameAs (target);
    if (temporary != nullptr && ! temporary->overwriteTargetFileWithTemporary())
        throw RenderError ("cannot replace " + name);
    if (destination != nullptr)
        destination->flush();
}

//==============================================================================
StreamedWavOutputStream::StreamedWavOutputStream (juce::OutputStream& destinationStream, std::optional<juce::uint64> dataSize)
    : destination (destinationStream), dataBytes (dataSize)
{
}

void StreamedWavOutputStream::releaseHeader()
{
    jassert (! headerReleased);
    auto* bytes = static_cast<char*> (header.getData());
    const auto headerSize = static_cast<juce::uint64> (header.getSize());
    // 44 bytes are the RIFF header (12), a minimal format chunk (24) and the data chunk's header
    // (8). The last must end the block, since its size field is filled in below as the final four
    // bytes.
    if (headerSize < 44 || std::string_view (bytes, 4) != "RIFF" || std::string_view (bytes + headerSize - 8, 4) != "data")
        throw RenderError ("cannot write the WAV header");

    // A stream of unknown length, or too long for the 32-bit sizes, says "until the end", as
    // streamed WAV files do.
    const auto riffSize = headerSize - riffChunkHeaderBytes + dataBytes.value_or (0);
    // A 44-byte header and 192000 data bytes give a RIFF size of 44 - 8 + 192000 = 192036, which
    // fits.
    const auto fits = dataBytes && riffSize <= 0xffffffffu;
    const auto put = [] (char* at, juce::uint32 value)
    {
        // Lowest byte first, as RIFF requires: 192036 (0x0002EE24) is stored as 24 EE 02 00.
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<char> ((value >> (8 * i)) & 0xffu);
    };
    put (bytes + 4, fits ? static_cast<juce::uint32> (riffSize) : 0xffffffffu);
    put (bytes + headerSize - 4, fits ? static_cast<juce::uint32> (*dataBytes) : 0xffffffffu);

    // The header goes straight to destination and not through write(), which already counted these
    // bytes in position.
    headerReleased = true;
    if (! destination.write (header.getData(), header.getSize()))
        throw RenderError ("writing the output failed");
}

// Holds bytes until releaseHeader(), then passes them on, and discards them once closed is set.
// Discarding reports success so that the writer sees no error.
bool StreamedWavOutputStream::write (const void* data, size_t numBytes)
{
    if (closed)
        return true;
    // Held bytes count too, so getPosition() agrees with what the writer has written and
    // setPosition() can recognise a real move.
    position += static_cast<juce::int64> (numBytes);
    if (! headerReleased)
    {
        header.append (data, numBytes);
        return true;
    }
    return destination.write (data, numBytes);
}

bool StreamedWavOutputStream::setPosition (juce::int64 newPosition)
{
    // The writer seeks back only when it closes, to write its header again: that one is dropped.
    if (newPosition != position)
        closed = true;
    // Nothing moves, but success lets the writer go on to the header that write() then discards.
    return true;
}
} // namespace tovrakolt::render
