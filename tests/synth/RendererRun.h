#pragma once

// What the tests that run tovrakolt-render as a program share: a scratch folder, running the
// program to its end, and opening the WAV file it wrote.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

namespace tovrakolt::test
{
// A fresh folder in the temporary directory, deleted with everything in it when the test ends.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();

    juce::File folder;
};

// Runs the command to its end: success when it exits with 0, otherwise a failure carrying what it
// printed (or the command, when it would not start).
::testing::AssertionResult runsSuccessfully (const juce::StringArray& command, int timeoutMilliseconds);

// A reader for a WAV file, or null when the file is not one.
std::unique_ptr<juce::AudioFormatReader> openWavFile (const juce::File& file);
} // namespace tovrakolt::test
