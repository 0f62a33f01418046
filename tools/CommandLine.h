#pragma once

#include "tools/LengthLimit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// The renderers' command line: what they accept, how it is read and the --help text.
namespace tovrakolt::render
{
enum class InputKind
{
    midiFile,  // IN is a MIDI file that plays the processor; the sample rate is chosen on the command line
    audioFile, // IN is a WAV file fed through the processor at its own sample rate; --midi adds notes
};

// Puts the processor into the tuning of a Scala scale and optional keyboard map; throws RenderError
// for a file that cannot be used.
using TuningLoader = std::function<void (juce::AudioProcessor&, const juce::File& scale, const std::optional<juce::File>& keymap)>;

struct ToolInfo
{
    juce::String name;        // the program's name as typed, e.g. "tovrakolt-render"
    juce::String summary;     // one sentence for --help
    InputKind input = InputKind::midiFile;
    juce::String valueNotes;  // extra help on parameter values, may be empty
    TuningLoader loadTuning;  // set when the program plays in Scala tunings (--scale, --keymap)
};

// IN or OUT: a file, or "-" for standard input or output.
struct FileArgument
{
    juce::File file;             // the default File() for a standard stream
    bool standardStream = false;

    // The path, or "standard input" / "standard output", for messages.
    juce::String name;
};

constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;
constexpr int maxBlockSize = 65536;
constexpr double maxTailSeconds = 3600.0;

struct Options
{
    bool helpRequested = false;
    bool versionRequested = false;
    std::optional<juce::File> stateFile;
    juce::StringArray settings;          // "ID=VALUE", applied in the given order after the state
    juce::StringArray mappings;          // "CC=ID", MIDI controllers learned after the state's
    double sampleRate = 48000.0;         // MIDI input only; audio input keeps its own rate
    int blockSize = 512;
    int bitsPerSample = 32;
    LengthLimit length;                  // --max-length and --tail
    std::optional<juce::File> midiNotes; // --midi, audio input only
    double tempo = 120.0;                // --tempo, audio input only: the song's tempo from its start
    std::optional<juce::File> scale;     // --scale and --keymap, applied after the state and settings
    std::optional<juce::File> keymap;
    FileArgument input;
    FileArgument output;
};

// The arguments after the program name, read as UTF-8 whatever the process locale. Throws
// UsageError for an argument that is not UTF-8.
juce::StringArray argumentsFromCommandLine (int argc, const char* const argv[]);

// Reads the arguments after the program name. Throws UsageError for anything malformed.
Options parseArguments (const juce::StringArray& arguments, const ToolInfo& tool);

// The --help text, including every parameter of the processor with its range or items.
juce::String helpText (const ToolInfo& tool, juce::AudioProcessor& processor);
} // namespace tovrakolt::render
