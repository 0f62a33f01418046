/*
 * Turns the command line of a rendering tool into Options and writes the matching help text. Raw
 * arguments are first decoded from UTF-8, then walked once from left to right, with option values
 * converted and range-checked on the way; wrong input leaves as a UsageError. The ToolInfo decides
 * which options exist, and the parser, the usage line and the help text each test it separately,
 * so a new option has to be added to all three. Paths are resolved against the working directory
 * here, but no file is opened.
 */
#include "tools/CommandLine.h"

#include "app/HostTransport.h"
#include "app/Utf8Text.h"

#include "tools/RenderError.h"
#include "tools/TextNumbers.h"

namespace tovrakolt::render
{
namespace
{
// Both bounds are allowed values. Text that is no number is quoted in the message, while a number
// out of range is shown trimmed: "--tail -1" reports that --tail must be between 0 and the
// maximum, got -1.
double numberOption (const juce::String& option, const juce::String& text, double minimum, double maximum)
{
    const auto value = parseNumber (text);
    if (! value)
        throw UsageError (option + " needs a number, got " + quoted (text));
    if (*value < minimum || *value > maximum)
        throw UsageError (option + " must be between " + formatNumber (minimum) + " and " + formatNumber (maximum)
                          + ", got " + text.trim());
    return *value;
}

int wholeNumberOption (const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    const auto value = parseWholeNumber (text);
    if (! value)
        throw UsageError (option + " needs a whole number, got " + quoted (text));
    if (*value < minimum || *value > maximum)
        throw UsageError (option + " must be between " + juce::String (minimum) + " and " + juce::String (maximum)
                          + ", got " + text.trim());
    // The cast follows the check against two int bounds, so it cannot change the value.
    return static_cast<int> (*value);
}

// For files named by an option. Unlike IN and OUT, these cannot be a standard stream, so a lone
// dash is refused instead of being taken for a file of that name. An absolute path passes through
// getChildFile unchanged.
juce::File fileOption (const juce::String& option, const juce::String& path)
{
    if (path.isEmpty())
        throw UsageError (option + " needs a file name");
    if (path == "-")
        throw UsageError (option + " needs a file name; only IN and OUT can be - for standard input and output");
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// For IN and OUT. A lone dash yields an empty File with the stream flag set, so callers must look
// at the flag before using the file. The third member is the name to show to the user.
FileArgument fileArgument (const juce::String& path, const char* standardStreamName)
{
    if (path == "-")
        return { {}, true, standardStreamName };
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return { file, false, file.getFullPathName() };
}

juce::String inputName (const ToolInfo& tool) { return tool.input == InputKind::midiFile ? "IN.mid" : "IN.wav"; }

// The brackets follow the conditions in parseArguments: an option shown here for a tool must also
// be accepted there.
juce::String usageLine (const ToolInfo& tool)
{
    const auto rateOrMidi = tool.input == InputKind::midiFile ? "[--sample-rate HZ]" : "[--midi FILE.mid] [--tempo BPM]";
    const auto tuning = tool.loadTuning ? " [--scale FILE.scl [--keymap FILE.kbm]]" : "";
    return tool.name + " [--state FILE] [--set ID=VALUE]... [--map CC=ID]... " + rateOrMidi + tuning
           + " [--block-size N] [--tail SECONDS] [--max-length SECONDS] [--bits 16|24|32] " + inputName (tool) + " OUT.wav";
}

// "IN, --state or --midi": every option naming a file that is read.
juce::String inputFilesListed (const ToolInfo& tool)
{
    juce::StringArray inputs { "IN", "--state" };
    if (tool.input == InputKind::audioFile)
        inputs.add ("--midi");
    if (tool.loadTuning)
        inputs.addArray ({ "--scale", "--keymap" });
    // The last entry is taken out before joining so that "or" can stand in front of it. A MIDI
    // tool with tuning gives "IN, --state, --scale or --keymap", one without gives "IN or
    // --state".
    const auto last = inputs[inputs.size() - 1];
    inputs.removeRange (inputs.size() - 1, 1);
    return inputs.joinIntoString (", ") + " or " + last;
}

juce::String describeValues (const juce::RangedAudioParameter& parameter)
{
    // JUCE keeps defaults in the range 0 to 1; converted back, a choice yields its item index and
    // a switch 0 or 1.
    const auto defaultPlain = parameter.convertFrom0to1 (parameter.getDefaultValue());
    // Choices and switches are ranged parameters too, so they are tried before the general numeric
    // form at the end. A choice of five items is listed with "index 0..4".
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.joinIntoString (" | ") + " (index 0.." + juce::String (choice->choices.size() - 1)
               + "), default " + choice->choices[juce::roundToInt (defaultPlain)];
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return juce::String ("on | off, default ") + (defaultPlain > 0.5f ? "on" : "off");

    const auto& range = parameter.getNormalisableRange();
    return formatNumber (range.start) + " .. " + formatNumber (range.end) + ", default " + formatNumber (defaultPlain);
}
} // namespace

juce::StringArray argumentsFromCommandLine (int argc, const char* const argv[])
{
    // juce::String from a plain char* takes the bytes as ASCII and mangles every accented name.
    juce::StringArray arguments;
    // Starts after the program name, which also makes the number in the message match the user's
    // count: the first argument is number 1.
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = stringFromUtf8 (argv[i]);
        if (! argument)
            throw UsageError ("argument " + juce::String (i) + " is not UTF-8 text; file names and values must be UTF-8");
        arguments.add (*argument);
    }
    return arguments;
}

// File names and options may be mixed in any order. Checks that depend on several arguments wait
// until the loop has seen them all, so the order in which options are typed does not affect them.
Options parseArguments (const juce::StringArray& arguments, const ToolInfo& tool)
{
    Options options;
    juce::StringArray files;
    // Set by a lone "--". From then on each argument is a file name, so "-- -in.mid out.wav" can
    // name a file that begins with a dash.
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A lone dash is a file argument. Values that begin with a dash do not arrive here,
        // because value() has already consumed them together with their option.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            files.add (argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        // The loop goes on after a request for help or the version, so a wrong option later on the
        // line is still reported.
        if (argument == "--help" || argument == "-h")
        {
            options.helpRequested = true;
            continue;
        }
        if (argument == "--version")
        {
            options.versionRequested = true;
            continue;
        }

        // Both "--option value" and "--option=value".
        const auto hasInlineValue = argument.containsChar ('=');
        // Both halves split at the first equals sign, which keeps later ones in the value:
        // "--set=f_type=hp" gives the option "--set" and the value "f_type=hp".
        const auto option = argument.upToFirstOccurrenceOf ("=", false, false);
        // Moves the loop index forward when the value is a separate argument, so it may be called
        // once per option at most. It is called inside the matching branch, and an unknown option
        // therefore takes nothing from the line.
        const auto value = [&]() -> juce::String
        {
            if (hasInlineValue)
                return argument.fromFirstOccurrenceOf ("=", false, false);
            if (i + 1 >= arguments.size())
                throw UsageError (option + " needs a value (see --help)");
            // The next argument is taken whatever it looks like, so a negative number reaches the
            // range check, where the message can name the limits.
            return arguments[++i];
        };

        // An option that does not fit the tool fails its branch condition and ends as an unknown
        // option. --set and --map collect their values in the order given; for the others a
        // repeated option replaces the earlier value.
        if (option == "--state")
            options.stateFile = fileOption (option, value());
        else if (option == "--set")
            options.settings.add (value());
        else if (option == "--map")
            options.mappings.add (value());
        else if (option == "--sample-rate" && tool.input == InputKind::midiFile)
            options.sampleRate = numberOption (option, value(), minSampleRate, maxSampleRate);
        else if (option == "--midi" && tool.input == InputKind::audioFile)
            options.midiNotes = fileOption (option, value());
        else if (option == "--tempo" && tool.input == InputKind::audioFile)
            options.tempo = numberOption (option, value(), HostTransport::minimumTempo, HostTransport::maximumTempo);
        else if (option == "--scale" && tool.loadTuning)
            options.scale = fileOption (option, value());
        else if (option == "--keymap" && tool.loadTuning)
            options.keymap = fileOption (option, value());
        else if (option == "--block-size")
            options.blockSize = wholeNumberOption (option, value(), 1, maxBlockSize);
        else if (option == "--tail")
            options.length.tailSeconds = numberOption (option, value(), 0.0, maxTailSeconds);
        else if (option == "--max-length")
            options.length.maxSeconds = numberOption (option, value(), 1.0, LengthLimit::largestMaxSeconds);
        else if (option == "--bits")
        {
            // Kept in a variable because the text is needed again for the message, and a second
            // call of value() would consume another argument.
            const auto text = value();
            const auto bits = parseWholeNumber (text);
            if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                throw UsageError ("--bits must be 16, 24 or 32, got " + quoted (text));
            options.bitsPerSample = static_cast<int> (*bits);
        }
        else
            throw UsageError ("unknown option " + option + " (see --help)");
    }

    // Returns before the file checks, so "--help" works without IN and OUT. Input and output are
    // not filled in then, and the caller has to look at these two flags first.
    if (options.helpRequested || options.versionRequested)
        return options;

    // Tested after the loop, so --keymap may stand before --scale.
    if (options.keymap && ! options.scale)
        throw UsageError ("--keymap maps the keys of a scale; give the scale with --scale");

    if (files.size() != 2)
        throw UsageError ("expected " + inputName (tool) + " and OUT.wav, got " + juce::String (files.size())
                          + " file name" + (files.size() == 1 ? "" : "s") + " (see --help)");
    // An empty argument does not start with a dash and so was collected as a file name; a quoted
    // but empty shell variable produces one.
    for (const auto& name : files)
        if (name.isEmpty())
            throw UsageError ("empty file name");

    options.input = fileArgument (files[0], "standard input");
    options.output = fileArgument (files[1], "standard output");
    return options;
}

// Lists the options the parser accepts for this tool, then the parameters of the given processor.
// Most limits come from the constants that parseArguments checks against, so those figures follow
// a change by themselves.
juce::String helpText (const ToolInfo& tool, juce::AudioProcessor& processor)
{
    const bool midiInput = tool.input == InputKind::midiFile;
    juce::String text;
    text << tool.name << ": " << tool.summary << "\n\n"
         << "Usage: " << usageLine (tool) << "\n\n"
         << "Options:\n"
         << "  --state FILE       load a saved state or preset of this program (applied before --set)\n"
         << "  --set ID=VALUE     set one parameter; may be given several times, applied in order\n"
         << "  --map CC=ID        MIDI controller CC (0 to 127) moves parameter ID over its whole range, as\n"
         << "                     MIDI learn does; may be given several times, added to the state's mappings\n";
    if (midiInput)
        text << "  --sample-rate HZ   sample rate of the output, " << formatNumber (minSampleRate) << " to "
             << formatNumber (maxSampleRate) << " (default 48000)\n";
    else
        text << "  --midi FILE.mid    MIDI notes for the MIDI-triggered envelope, each at its time in the file\n"
             << "                     (events after the end of the rendering are not played)\n"
             << "  --tempo BPM        tempo of the synced LFO, " << formatNumber (HostTransport::minimumTempo) << " to "
             << formatNumber (HostTransport::maximumTempo) << " (default " << formatNumber (HostTransport::defaultTempo)
             << "); IN.wav starts at the song's start\n";
    if (tool.loadTuning)
        text << "  --scale FILE.scl   play in the tuning of a Scala scale, instead of the state's tuning or equal\n"
             << "                     temperament; without --keymap, key 60 plays its first degree at 261.6255653 Hz\n"
             << "  --keymap FILE.kbm  a Scala keyboard map placing the scale on the keys (reference note and\n"
             << "                     frequency, keys marked x stay silent)\n";
    // The limit is a constant, but the default of 512 is plain text, like the defaults for the
    // sample rate, the tail and the bits. Such text must be changed by hand when the default
    // changes.
    text << "  --block-size N     samples per processing block, 1 to " << maxBlockSize << " (default 512)\n";
    if (midiInput)
        text << "  --tail SECONDS     time rendered after the last MIDI event (default 2)\n";
    else
        text << "  --tail SECONDS     silence fed in after the input, to let the sound ring out (default 2)\n";
    text << "  --max-length SECONDS  longest rendering allowed, tail included, up to "
         << formatNumber (LengthLimit::largestMaxSeconds) << " (default " << formatNumber (LengthLimit::defaultMaxSeconds)
         << ", one hour);\n"
         << "                     a longer input is refused before any rendering\n"
         << "  --bits 16|24|32    16- or 24-bit integer or 32-bit float WAV (default 32)\n"
         << "  --help             show this text\n"
         << "  --version          show the version\n\n";

    if (midiInput)
        text << "The rendering runs from time 0 to the last event of " << inputName (tool)
             << " (timed by its tempo map) plus the tail,\nand is written as a stereo WAV file.\n";
    else
        text << "IN.wav is processed at its own sample rate; a mono IN.wav is fed to both input channels.\n"
             << "The output is a stereo WAV file as long as the input plus the tail. A WAV file that holds\n"
             << "less audio than its header says is rendered as far as it goes, with a warning. Standard\n"
             << "input, a pipe or a FIFO is rendered as it arrives, until it ends if its header gives no length.\n";
    text << "IN as - reads standard input and OUT as - writes standard output. An existing OUT that is a\n"
         << "regular file is replaced only once the rendering is complete; a FIFO or device is written into.\n"
         << "OUT may not be the same file as " << inputFilesListed (tool) << ".\n\n"
         << "Exit status: 0 done, 1 failed, 2 wrong command line, 3 the reader of OUT went away before\n"
         << "the end, 129, 130 or 143 stopped by SIGHUP, SIGINT or SIGTERM.\n\n";

    text << "The controllers come from " << (midiInput ? inputName (tool) : juce::String ("--midi FILE.mid"))
         << ": 0 gives a parameter its minimum, 127 its maximum, through\n"
         << "its skew; a choice gives each item an equal share; a switch is on from 64 up.\n\n";
    text << "Values for --set: a number in the parameter's own units, within its range; a choice by its item\n"
         << "text in any letter case (f_type=hp), or else by its index counted from 0 (f_type=4); an on/off\n"
         << "parameter by on, off, true, false, 1 or 0.\n";
    if (tool.valueNotes.isNotEmpty())
        text << tool.valueNotes << "\n";

    text << "\nParameters:\n";
    // Parameters that are not ranged are left out, since they offer no ID or range to print. The
    // padding aligns IDs of up to ten characters; a longer one is printed whole and shifts its
    // line to the right.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            text << "  " << ranged->getParameterID().paddedRight (' ', 10) << " " << ranged->getName (64) << ": "
                 << describeValues (*ranged) << "\n";
    return text;
}
} // namespace tovrakolt::render
