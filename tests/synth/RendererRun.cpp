/*
 * Gives the renderer tests a private folder for their files, a way to run a command and judge it
 * by its exit code, and a reader for the resulting WAV file.
 */
#include "tests/synth/RendererRun.h"

namespace tovrakolt::test
{
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tovrakolt-render-test", ""))
{
    // Choosing an unused name creates nothing on disk; the folder has to be made here.
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

::testing::AssertionResult runsSuccessfully (const juce::StringArray& command, int timeoutMilliseconds)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return ::testing::AssertionFailure() << "could not start " << command.joinIntoString (" ");
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMilliseconds))
        return ::testing::AssertionFailure() << "still running after " << timeoutMilliseconds << " ms: " << command.joinIntoString (" ");
    if (process.getExitCode() != 0)
        return ::testing::AssertionFailure() << "exit code " << process.getExitCode() << ": " << output;
    return ::testing::AssertionSuccess();
}

std::unique_ptr<juce::AudioFormatReader> openWavFile (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream; true also deletes the stream when no reader can be made.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}
} // namespace tovrakolt::test
