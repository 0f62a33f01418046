#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Everything the two command-line renderers share: the command line, setting parameters from text,
// loading a state block, placing MIDI events on sample positions, running a processor block by block
// and writing the WAV file. The renderers themselves only name their processor and input kind.
namespace tovrakolt::render
{
// A problem with what the user gave us. what() is the single line shown on stderr.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

enum class InputKind
{
    midiFile,  // IN is a MIDI file that plays the processor; the sample rate is chosen on the command line
    audioFile, // IN is a WAV file fed through the processor at its own sample rate; --midi adds notes
};

struct ToolInfo
{
    juce::String name;        // the program's name as typed, e.g. "tovrakolt-render"
    juce::String summary;     // one sentence for --help
    InputKind input = InputKind::midiFile;
    juce::String valueNotes;  // extra help on parameter values, may be empty
};

struct Options
{
    bool helpRequested = false;
    juce::File stateFile;                 // none when it is the default File()
    juce::StringArray settings;           // "ID=VALUE", applied in the given order after the state
    double sampleRate = 48000.0;          // MIDI input only; audio input keeps its own rate
    int blockSize = 512;
    double tailSeconds = 2.0;
    int bitsPerSample = 32;
    juce::File midiFile;                  // IN for MIDI input, --midi for audio input (may be none)
    juce::File audioFile;                 // IN for audio input
    juce::File outputFile;
};

// Reads the arguments after the program name. Throws RenderError for anything malformed.
Options parseArguments (const juce::StringArray& arguments, const ToolInfo& tool);

// The --help text, including every parameter of the processor with its range or items.
juce::String helpText (const ToolInfo& tool, juce::AudioProcessor& processor);

//==============================================================================
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

// The plain value (real units, choice index, 0 or 1) the text stands for. Numbers are range-checked;
// a choice matches its item text ignoring case first, then a whole-number index; an on/off parameter
// takes on/off/true/false/1/0. Throws RenderError naming the parameter and what it accepts.
float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);

// Applies one "ID=VALUE" setting. An unknown ID is an error that lists the valid IDs.
void applySetting (juce::AudioProcessor& processor, const juce::String& assignment);

// Applies a state block file through setStateInformation. A file that is not a state block whose
// root has the processor's own state type (letter case ignored, as the processor itself does) is
// an error rather than being silently ignored.
void loadStateFile (juce::AudioProcessor& processor, const juce::File& file);

//==============================================================================
struct ScheduledMidi
{
    juce::MidiMessage message;
    juce::int64 samplePosition = 0;
};

// All channel and system-exclusive events of a MIDI file, every track merged and in time order, with
// their times taken through the file's tempo map. Meta events only count for the file's length.
struct MidiPerformance
{
    std::vector<ScheduledMidi> events;
    juce::int64 lengthInSamples = 0; // position of the file's last event of any kind
};

MidiPerformance readMidiFile (const juce::File& file, double sampleRate);

// Position of a time in seconds: rounded to the nearest sample.
juce::int64 samplePositionOf (double seconds, double sampleRate);

// Hands out the events of consecutive blocks, positioned relative to each block's start.
class MidiScheduler
{
public:
    explicit MidiScheduler (const std::vector<ScheduledMidi>& events);

    // Fills `destination` (cleared first) with the events in [blockStart, blockStart + numSamples).
    void fillBlock (juce::MidiBuffer& destination, juce::int64 blockStart, int numSamples);

private:
    const std::vector<ScheduledMidi>& events;
    std::size_t next = 0;
};

//==============================================================================
struct RenderJob
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::int64 lengthInSamples = 0;
    const std::vector<ScheduledMidi>* midi = nullptr; // may be null
    juce::AudioFormatReader* input = nullptr;         // may be null; a mono input feeds every input channel
    std::function<void (double fractionDone)> progress; // after each block; may throw to stop
};

// Prepares the processor, runs it block by block over the job and writes its first two output
// channels (a mono output is written to both) to the writer.
void renderAudio (juce::AudioProcessor& processor, const RenderJob& job, juce::AudioFormatWriter& writer);

// The whole program: parse, load, render into a temporary file beside the output, rename it into
// place. Returns the process exit code; errors are one line on stderr.
int runTool (int argc, char* argv[], const ToolInfo& tool,
             const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor);
} // namespace tovrakolt::render
