/*
 * Launches an executable as a child process with its standard streams redirected, waits for it
 * under a time limit, and makes and reads the files it works on. Both run functions pass through
 * spawnTool and then waitForTool, sharing a temporary file that takes the child's stderr and is
 * read back once the child has ended. expectEachRefused builds on runRenderTool and compares the
 * scratch folder's listing and an existing output before and after a refused run. A failed launch
 * is thrown as std::runtime_error, while expectations about the tool go through GoogleTest.
 */
#include "tests/tools/RenderToolRunner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tovrakolt::test
{
namespace
{
// Starts the tool with stderr in `errorFile`; returns its process id.
pid_t spawnTool (const juce::String& executable, const juce::StringArray& arguments, const StandardStreams& streams,
                 const juce::File& errorFile)
{
    std::vector<std::string> command { executable.toStdString() };
    for (const auto& argument : arguments)
        command.push_back (argument.toStdString());
    // The pointers lead into `command`, which must stay alive and unchanged until posix_spawn has
    // returned.
    std::vector<char*> argv;
    for (auto& part : command)
        argv.push_back (part.data());
    argv.push_back (nullptr);

    const auto pathOr = [] (const juce::File& file) { return file == juce::File() ? std::string ("/dev/null") : file.getFullPathName().toStdString(); };
    const auto input = pathOr (streams.input), output = pathOr (streams.output), errors = pathOr (errorFile);

    posix_spawn_file_actions_t actions;
    // The actions are carried out in the child, in the order they are added; the test process
    // keeps its own streams.
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    // With a descriptor given, `output` is neither opened nor truncated.
    if (streams.outputDescriptor >= 0)
        posix_spawn_file_actions_adddup2 (&actions, streams.outputDescriptor, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Freed before the check, so that the throw does not leak them.
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        throw std::runtime_error ("cannot start " + executable.toStdString());
    return pid;
}

// Polls instead of blocking, so that the limit can be enforced. Time is counted in sleeps of 10
// ms: a limit of 10000 means 1000 of them. The child is reaped here, so call this once per process
// id.
ToolRun waitForTool (pid_t pid, const juce::File& errorFile, int timeLimitMs)
{
    int status = 0;
    for (int waited = 0; waitpid (pid, &status, WNOHANG) == 0; waited += 10)
    {
        if (waited >= timeLimitMs)
        {
            kill (pid, SIGKILL);
            // Collects the killed child, so that no zombie is left and the status tells of
            // SIGKILL.
            waitpid (pid, &status, 0);
            break;
        }
        juce::Thread::sleep (10);
    }
    ToolRun run;
    // As a shell reports it: an exit with 2 gives 2, an end by SIGTERM (15) gives 128 + 15 = 143.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.errorOutput = errorFile.loadFileAsString().toStdString();
    return run;
}
} // namespace

ToolRun runRenderTool (const juce::String& executable, const juce::StringArray& arguments, const StandardStreams& streams)
{
    // Its file is deleted at the end of the scope, so it must outlive the reading in waitForTool.
    // It lies in the system's temporary directory and so does not show in a scratch folder's
    // listing.
    const juce::TemporaryFile errorFile;
    return waitForTool (spawnTool (executable, arguments, streams, errorFile.getFile()), errorFile.getFile(), toolTimeLimitMs);
}

ToolRun runRenderToolAndStop (const juce::String& executable, const juce::StringArray& arguments,
                              const std::function<bool (pid_t)>& readyToStop, int signal, const StandardStreams& streams)
{
    const juce::TemporaryFile errorFile;
    const auto pid = spawnTool (executable, arguments, streams, errorFile.getFile());
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
    // The signal follows whether the predicate held or the time ran out, so a caller who needs to
    // know must record the answer itself.
    while (juce::Time::getMillisecondCounter() < giveUpAt && ! readyToStop (pid))
        juce::Thread::sleep (10);
    // The child has not been waited for yet, so the process id cannot have passed to another
    // process even if the child has already ended.
    kill (pid, signal);
    return waitForTool (pid, errorFile.getFile(), stopTimeLimitMs);
}

bool writesAnUnnamedFileIn (pid_t process, const juce::File& folder)
{
    // Linux shows an open file without a name as "FOLDER/#INODE (deleted)".
    const auto unnamedPrefix = folder.getFullPathName() + "/#";
    const auto descriptors = "/proc/" + std::to_string (process) + "/fd";
    struct Closer
    {
        void operator() (DIR* directory) const { ::closedir (directory); }
    };
    const std::unique_ptr<DIR, Closer> listing (::opendir (descriptors.c_str()));
    if (listing == nullptr)
        return false;
    while (const auto* entry = ::readdir (listing.get()))
    {
        char target[4096];
        // "." and ".." are no links, and a descriptor may be closed meanwhile: readlink then gives
        // -1 and the entry is skipped. It adds no terminating zero, hence the explicit length
        // below.
        const auto length = ::readlink ((descriptors + "/" + entry->d_name).c_str(), target, sizeof (target) - 1);
        if (length <= 0)
            continue;
        const auto path = juce::String::fromUTF8 (target, static_cast<int> (length));
        // Both ends count: a deleted file that had a name shows that name instead of "#", and a
        // file still in the folder lacks " (deleted)".
        if (path.startsWith (unnamedPrefix) && path.endsWith (" (deleted)"))
            return true;
    }
    return false;
}

bool isOneLine (const std::string& text)
{
    // "a\n" passes. "" and "\n" fail on the size, which is tested first because back() needs a
    // non-empty string; "a\nb\n" fails because its first break is not the last character.
    return text.size() > 1 && text.back() == '\n' && text.find ('\n') == text.size() - 1;
}

WavContents readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        throw std::runtime_error ("not a WAV file: " + file.getFullPathName().toStdString());

    WavContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    contents.isFloatingPoint = reader->usesFloatingPointData;
    contents.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    // Integer samples are converted to floats here, so files of different bit depths can be
    // compared sample by sample.
    reader->read (&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    return contents;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    // juce::FileOutputStream appends to an existing file, so the old content has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    // The writer owns the stream from here on. Until the check has passed the unique_ptr keeps it,
    // so the throw frees it. The header is completed when the writer is destroyed.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void writeMidi (const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarterNote)
{
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);
    midiFile.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! midiFile.writeTo (stream))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

void writeStateBlock (const juce::File& file, const juce::String& stateType, const juce::StringPairArray& values)
{
    juce::XmlElement root (stateType);
    for (const auto& id : values.getAllKeys())
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", values[id]);
    }
    juce::MemoryBlock block;
    // Wraps the XML in the binary form that getXmlFromBinary reads. The values stay text, so even
    // "nan" can be put in a state.
    juce::AudioProcessor::copyXmlToBinary (root, block);
    file.replaceWithData (block.getData(), block.getSize());
}

void expectEachRefused (const juce::String& executable, const ScratchFolder& folder, const std::vector<BadInput>& cases)
{
    // The second run of a case watches over this name, so cases give "@out.wav" as their output,
    // and the file must not exist when this is called.
    const auto output = folder / "out.wav";
    const auto filesBefore = folder.fileNames();
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        juce::StringArray arguments;
        for (const auto& argument : row.arguments)
            arguments.add (argument.startsWithChar ('@') ? (folder / argument.substring (1).toRawUTF8()).getFullPathName() : argument);

        const auto fresh = runRenderTool (executable, arguments);
        EXPECT_EQ (fresh.exitCode, row.exitCode);
        EXPECT_TRUE (isOneLine (fresh.errorOutput)) << fresh.errorOutput;
        EXPECT_NE (fresh.errorOutput.find (row.mentions), std::string::npos) << fresh.errorOutput;
        EXPECT_EQ (folder.fileNames(), filesBefore) << "no output and no temporary file is left";

        ASSERT_TRUE (output.replaceWithText ("an earlier rendering"));
        const auto overExisting = runRenderTool (executable, arguments);
        EXPECT_EQ (overExisting.exitCode, row.exitCode);
        EXPECT_EQ (output.loadFileAsString(), "an earlier rendering");
        // Brings the folder back to filesBefore for the next case.
        ASSERT_TRUE (output.deleteFile());
    }
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("tovrakolt-render-test", {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

juce::StringArray ScratchFolder::fileNames() const
{
    juce::StringArray names;
    // Hidden files too: that is how a leftover temporary file would show.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // Directory order is not fixed; sorting lets two listings be compared.
    names.sort (false);
    return names;
}
} // namespace tovrakolt::test
