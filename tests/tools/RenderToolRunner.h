#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <sys/types.h>
#include <string>
#include <vector>

// Runs a renderer executable as a child process and makes and reads the files it works on.
namespace tovrakolt::test
{
struct ToolRun
{
    int exitCode = -1;
    std::string errorOutput; // everything the tool wrote to stderr
};

// Where the tool's standard input comes from and its standard output goes: /dev/null when none. An
// output descriptor (a pipe's end, say) takes the place of the output file.
struct StandardStreams
{
    juce::File input;
    juce::File output;
    int outputDescriptor = -1;
};

// A tool still running this long after it was started, or after it was asked to stop, is killed
// (SIGKILL, exit code 137): no test waits for a hanging tool for ever.
constexpr int toolTimeLimitMs = 120000;
constexpr int stopTimeLimitMs = 10000;

ToolRun runRenderTool (const juce::String& executable, const juce::StringArray& arguments,
                       const StandardStreams& streams = {});

// Starts the tool, waits (at most 20 s) until readyToStop (the tool's process id) holds, then sends
// it the signal and waits for it to end.
ToolRun runRenderToolAndStop (const juce::String& executable, const juce::StringArray& arguments,
                              const std::function<bool (pid_t)>& readyToStop, int signal,
                              const StandardStreams& streams = {});

// Whether the process holds a file open in the folder that has no name there (yet): its rendering.
bool writesAnUnnamedFileIn (pid_t process, const juce::File& folder);

// Whether the text is exactly one non-empty line ending in a line break.
bool isOneLine (const std::string& text);

struct WavContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool isFloatingPoint = false;
};

WavContents readWav (const juce::File& file);
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 32);

// Writes a one-track standard MIDI file; the sequence's timestamps are in ticks.
void writeMidi (const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarterNote = 480);

// A state block as the programs save it, with the given root and PARAM values.
void writeStateBlock (const juce::File& file, const juce::String& stateType, const juce::StringPairArray& values);

class ScratchFolder;

struct BadInput
{
    const char* what;
    juce::StringArray arguments; // "@name" stands for a file in the scratch folder
    const char* mentions;        // part of the expected error line
    int exitCode = 1;            // 2 for a wrong command line
};

// Runs each case twice, without an output file and over an existing one, and checks that the tool
// fails with the expected exit code and one line on stderr that mentions what it should, leaving the
// folder as it was.
void expectEachRefused (const juce::String& executable, const ScratchFolder& folder, const std::vector<BadInput>& cases);

// A fresh folder for one test's files, removed with everything in it at the end.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
    juce::StringArray fileNames() const;

private:
    juce::File folder;
};
} // namespace tovrakolt::test
