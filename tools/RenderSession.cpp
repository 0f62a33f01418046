/*
 * Carries a command-line render from arguments to finished WAV file. runTool parses the arguments,
 * creates the processor and either prints the help or calls render. render settles the sample rate
 * first, since MIDI times are stored as sample positions, then applies the state and the settings,
 * and lets renderAudio write into a temporary file that replaces the output only on success.
 * Failures are thrown as RenderError and end up as one line on stderr in runTool. A signal only
 * sets a flag, which is read between blocks.
 */
#include "tools/RenderSession.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace tovrakolt::render
{
namespace
{
// These two limits, in Hz, apply to --sample-rate and to the rate found in an input WAV alike.
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;
constexpr int maxBlockSize = 65536;
constexpr double maxTailSeconds = 3600.0;
// 64 MiB is 67108864 bytes, far below the largest int, so loadStateFile can cast the size of an
// accepted file.
constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;

// A decimal number and nothing else: no hex, no "inf", no trailing units.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The character list keeps out what strtod would accept on its own, such as "0x10", "inf" or
    // "nan". The last test refuses text without a digit, such as "-" or "e".
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // strtod must have consumed the whole text: for "1-2" it stops at the minus sign, so the text
    // is refused. "1e400" overflows to infinity and is refused as well.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<juce::int64> parseWholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // One sign is set aside before the digits are checked, so "-5" passes while "-" and "--5" do
    // not. At most twelve digits keep the value well inside 64 bits; callers check their own range
    // before narrowing it.
    const auto digits = trimmed.startsWithChar ('+') || trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || digits.length() > 12 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.getLargeIntValue();
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

// Six significant digits, so a range end such as 0.001f reads back as typed.
juce::String formatNumber (double value)
{
    char text[32];
    // 0.001f widened to a double is about 0.00100000005, which %g prints as 0.001. The longest
    // text %g can give for a double fits easily in the buffer.
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

double numberOption (const juce::String& option, const juce::String& text, double minimum, double maximum)
{
    // Not a number and out of range get separate messages. Both limits are allowed, so --tail
    // takes 0 as well as 3600.
    const auto value = parseNumber (text);
    if (! value)
        throw RenderError (option + " needs a number, got " + quoted (text));
    if (*value < minimum || *value > maximum)
        throw RenderError (option + " must be between " + formatNumber (minimum) + " and " + formatNumber (maximum)
                           + ", got " + text.trim());
    return *value;
}

int wholeNumberOption (const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    const auto value = parseWholeNumber (text);
    if (! value)
        throw RenderError (option + " needs a whole number, got " + quoted (text));
    // Compared in 64 bits, before the cast: 4294967297 is refused here, where a cast to int first
    // could have turned it into 1.
    if (*value < minimum || *value > maximum)
        throw RenderError (option + " must be between " + juce::String (minimum) + " and " + juce::String (maximum)
                           + ", got " + text.trim());
    return static_cast<int> (*value);
}

juce::File fileOption (const juce::String& option, const juce::String& path)
{
    if (path.isEmpty())
        throw RenderError (option + " needs a file name");
    // A relative path is resolved against the current folder; getChildFile keeps an absolute path
    // as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String inputName (const ToolInfo& tool) { return tool.input == InputKind::midiFile ? "IN.mid" : "IN.wav"; }

juce::String usageLine (const ToolInfo& tool)
{
    // An audio input brings its own sample rate and may be joined by a MIDI file, whereas a MIDI
    // input needs to be told the rate. Each kind therefore shows only the option that
    // parseArguments accepts for it.
    const auto rateOrMidi = tool.input == InputKind::midiFile ? "[--sample-rate HZ]" : "[--midi FILE.mid]";
    return tool.name + " [--state FILE] [--set ID=VALUE]... " + rateOrMidi
           + " [--block-size N] [--tail SECONDS] [--bits 16|24|32] " + inputName (tool) + " OUT.wav";
}

// Source of the ID list in the unknown-ID message, in the processor's own parameter order.
juce::StringArray parameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->getParameterID());
    return ids;
}

juce::String describeValues (const juce::RangedAudioParameter& parameter)
{
    // The default is stored as a position from 0 to 1 and has to be converted before it is shown:
    // 0.5 in a five-item choice becomes index 2, which then picks the item text.
    const auto defaultPlain = parameter.convertFrom0to1 (parameter.getDefaultValue());
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.joinIntoString (" | ") + " (index 0.." + juce::String (choice->choices.size() - 1)
               + "), default " + choice->choices[juce::roundToInt (defaultPlain)];
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return juce::String ("on | off, default ") + (defaultPlain > 0.5f ? "on" : "off");

    const auto& range = parameter.getNormalisableRange();
    return formatNumber (range.start) + " .. " + formatNumber (range.end) + ", default " + formatNumber (defaultPlain);
}

// The root tag the processor writes into its own state blocks, which is what it accepts back.
juce::String stateTypeOf (juce::AudioProcessor& processor)
{
    // Asking the processor itself avoids a second copy of the tag name that would have to be kept
    // in step with it.
    juce::MemoryBlock current;
    processor.getStateInformation (current);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (current.getData(), static_cast<int> (current.getSize()));
    if (xml == nullptr)
        throw RenderError ("this program has no loadable state");
    return xml->getTagName();
}

// Ctrl-C or a termination request stops the render between blocks, so that the temporary file is
// removed instead of being left behind by a killed process.
volatile std::sig_atomic_t stopRequested = 0;

// Does no more than set a flag, because very little else is allowed inside a signal handler. The
// progress callback in render reads it and throws from ordinary code.
extern "C" void requestStop (int) { stopRequested = 1; }

// Takes over the interrupt and termination signals for as long as the object lives and puts the
// earlier handlers back afterwards, so the signals act as before once render is left by any route.
class StopOnSignals
{
public:
    StopOnSignals()
    {
        // Cleared before the handlers are installed, so that a stop requested during an earlier
        // render does not end this one.
        stopRequested = 0;
        previousInterrupt = std::signal (SIGINT, requestStop);
        previousTerminate = std::signal (SIGTERM, requestStop);
    }

    ~StopOnSignals()
    {
        std::signal (SIGINT, previousInterrupt);
        std::signal (SIGTERM, previousTerminate);
    }

private:
    void (*previousInterrupt) (int) = nullptr;
    void (*previousTerminate) (int) = nullptr;
};

// Shown only on a terminal and only once a render has taken a noticeable time.
class ProgressLine
{
public:
    // The terminal test is made once, on stderr, where the line is written. With stderr sent to a
    // file, no control characters get into it.
    explicit ProgressLine (juce::String toolName)
        : name (std::move (toolName)), enabled (isatty (STDERR_FILENO) != 0)
    {
    }

    ~ProgressLine()
    {
        // Returns to the start of the line and erases it. In render this happens during unwinding
        // too, so an error message printed by runTool starts on an empty line.
        if (shown)
            std::fprintf (stderr, "\r\033[K");
    }

    void update (double fractionDone)
    {
        if (! enabled)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Times are in milliseconds. Nothing appears during the first second, and later updates
        // are at least 250 ms apart, however small the blocks are.
        if (now - started < 1000.0 || now - lastShown < 250.0)
            return;
        lastShown = now;
        shown = true;
        std::fprintf (stderr, "\r%s: rendering %3d%%", name.toRawUTF8(), juce::roundToInt (fractionDone * 100.0));
        std::fflush (stderr);
    }

private:
    juce::String name;
    bool enabled;
    bool shown = false;
    // Taken when the object is built, so it should be created right before the rendering starts.
    double started = juce::Time::getMillisecondCounterHiRes();
    double lastShown = 0.0;
};

std::unique_ptr<juce::AudioFormatReader> openAudioInput (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (file.isDirectory() || ! stream->openedOk())
        throw RenderError ("cannot open " + file.getFullPathName());

    juce::WavAudioFormat wav;
    // The reader takes over the stream. The second argument makes JUCE delete the stream if no
    // reader can be made, so nothing is left to free on that path.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        throw RenderError (file.getFullPathName() + " is not a WAV file");
    // Two channels are the most that are accepted; renderAudio spreads a single one over the
    // processor's inputs.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError (file.getFullPathName() + " has " + juce::String (reader->numChannels)
                           + " channels; only mono and stereo input is supported");
    // The rate of the input becomes the rate of the processor and of the output file, so it has to
    // meet the same limits as a rate given on the command line.
    if (reader->sampleRate < minSampleRate || reader->sampleRate > maxSampleRate)
        throw RenderError (file.getFullPathName() + " has a sample rate of " + juce::String (reader->sampleRate)
                           + " Hz; supported are " + formatNumber (minSampleRate) + " to " + formatNumber (maxSampleRate));
    return reader;
}

// Does the whole job for parsed options. The order matters: rate, MIDI, state, settings, output
// checks, then the temporary file. Whatever fails before the last step throws before anything has
// been written to disk.
void render (const Options& options, const ToolInfo& tool, juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioFormatReader> input;
    auto sampleRate = options.sampleRate;
    if (tool.input == InputKind::audioFile)
    {
        input = openAudioInput (options.audioFile);
        sampleRate = input->sampleRate;
    }

    MidiPerformance performance;
    // Needs the final rate, because the events are placed in samples: a note at 1 s lies at 48000
    // or at 44100 depending on the input.
    if (options.midiFile != juce::File())
        performance = readMidiFile (options.midiFile, sampleRate);

    // The state comes first so that the single settings have the last word over it. The settings
    // run in the order given, so for a repeated ID the later value stays.
    if (options.stateFile != juce::File())
        loadStateFile (processor, options.stateFile);
    for (const auto& setting : options.settings)
        applySetting (processor, setting);

    const auto tailSamples = samplePositionOf (options.tailSeconds, sampleRate);
    // A MIDI file ending at 3 s with a 2 s tail gives 144000 + 96000 = 240000 samples at 48 kHz.
    // With an audio input its length decides, and a longer MIDI file does not extend the output.
    const auto lengthInSamples = (input != nullptr ? input->lengthInSamples : performance.lengthInSamples) + tailSamples;

    const auto& output = options.outputFile;
    if (output.isDirectory())
        throw RenderError (output.getFullPathName() + " is a folder");
    if (! output.getParentDirectory().isDirectory())
        throw RenderError ("folder " + output.getParentDirectory().getFullPathName() + " does not exist");

    // Created before the temporary file and therefore destroyed after it, so the handlers are
    // still in place while the file is being removed.
    const StopOnSignals stopOnSignals;

    // Written beside the output and renamed into place, so a failed render leaves no partial file
    // and an existing output stays as it was.
    const juce::TemporaryFile temporary (output, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        throw RenderError ("cannot write in " + output.getParentDirectory().getFullPathName());

    juce::WavAudioFormat wav;
    // The writer owns the stream only if it was created. Until then the unique_ptr keeps it, so a
    // failure here still closes the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 2, options.bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write a " + juce::String (options.bitsPerSample) + "-bit WAV file");
    stream.release(); // now owned by the writer

    ProgressLine progress (tool.name);
    RenderJob job;
    job.sampleRate = sampleRate;
    job.blockSize = options.blockSize;
    job.lengthInSamples = lengthInSamples;
    // The job only borrows the event list and the reader; both are locals that outlive the call to
    // renderAudio. Without a MIDI file the list is empty and no events are sent.
    job.midi = &performance.events;
    job.input = input.get();
    job.progress = [&progress] (double fractionDone)
    {
        // The exception leaves through renderAudio and unwinds this function: the writer goes
        // first and closes the file, then the temporary file is deleted. A request during the last
        // block still counts, as the callback runs after that one too.
        if (stopRequested != 0)
            throw RenderError ("stopped; no output written");
        progress.update (fractionDone);
    };
    renderAudio (processor, job, *writer);

    // Has to happen before the file is moved into place; the sizes in the header are final, and
    // the file closed, only once the writer is gone.
    writer.reset(); // completes the WAV header
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot replace " + output.getFullPathName());
}
} // namespace

//==============================================================================
Options parseArguments (const juce::StringArray& arguments, const ToolInfo& tool)
{
    // Walks the arguments once, collecting options and file names in any mixture. The names are
    // given their meaning at the end, when their number is known.
    Options options;
    juce::StringArray files;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A lone "-" counts as a file name. After "--" so does everything else, which is how a
        // name beginning with a dash can be given.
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
        if (argument == "--help" || argument == "-h")
        {
            // Parsing goes on, so an unknown option next to --help is still reported. Only the
            // checks on the file names are skipped.
            options.helpRequested = true;
            continue;
        }

        // Both "--option value" and "--option=value".
        const auto hasInlineValue = argument.containsChar ('=');
        // Cut at the first equals sign only: "--set=f_type=hp" gives the option "--set" and the
        // value "f_type=hp".
        const auto option = argument.upToFirstOccurrenceOf ("=", false, false);
        // Without an inline value this takes the next argument and moves i past it, so it may be
        // called only once for each option. That argument is taken even if it starts with a dash,
        // which lets "--tail -1" reach the range check.
        const auto value = [&]() -> juce::String
        {
            if (hasInlineValue)
                return argument.fromFirstOccurrenceOf ("=", false, false);
            if (i + 1 >= arguments.size())
                throw RenderError (option + " needs a value (see --help)");
            return arguments[++i];
        };

        // An option meant for the other kind of input fails its condition and ends up as an
        // unknown option.
        if (option == "--state")
            options.stateFile = fileOption (option, value());
        else if (option == "--set")
            options.settings.add (value());
        else if (option == "--sample-rate" && tool.input == InputKind::midiFile)
            options.sampleRate = numberOption (option, value(), minSampleRate, maxSampleRate);
        else if (option == "--midi" && tool.input == InputKind::audioFile)
            options.midiFile = fileOption (option, value());
        else if (option == "--block-size")
            options.blockSize = wholeNumberOption (option, value(), 1, maxBlockSize);
        else if (option == "--tail")
            options.tailSeconds = numberOption (option, value(), 0.0, maxTailSeconds);
        else if (option == "--bits")
        {
            // Kept in a variable because the text is needed again for the message, and a second
            // call of value() would consume another argument.
            const auto text = value();
            const auto bits = parseWholeNumber (text);
            if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                throw RenderError ("--bits must be 16, 24 or 32, got " + quoted (text));
            options.bitsPerSample = static_cast<int> (*bits);
        }
        else
            throw RenderError ("unknown option " + option + " (see --help)");
    }

    if (options.helpRequested)
        return options;

    // Exactly two names are needed, input first and output second.
    if (files.size() != 2)
        throw RenderError ("expected " + inputName (tool) + " and OUT.wav, got " + juce::String (files.size())
                           + " file name" + (files.size() == 1 ? "" : "s") + " (see --help)");
    for (const auto& name : files)
        if (name.isEmpty())
            throw RenderError ("empty file name");

    // The first name fills the slot that matches the tool's input kind. For an audio tool midiFile
    // is therefore left to --midi, and stays empty without it.
    const auto in = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    (tool.input == InputKind::midiFile ? options.midiFile : options.audioFile) = in;
    options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    return options;
}

juce::String helpText (const ToolInfo& tool, juce::AudioProcessor& processor)
{
    // The text changes with the input kind in the same places as the option parsing, so a change
    // to the options has to be made in both. A processor is needed because the parameter list is
    // read from it.
    const bool midiInput = tool.input == InputKind::midiFile;
    juce::String text;
    text << tool.name << ": " << tool.summary << "\n\n"
         << "Usage: " << usageLine (tool) << "\n\n"
         << "Options:\n"
         << "  --state FILE       load a saved state or preset of this program (applied before --set)\n"
         << "  --set ID=VALUE     set one parameter; may be given several times, applied in order\n";
    if (midiInput)
        text << "  --sample-rate HZ   sample rate of the output, " << formatNumber (minSampleRate) << " to "
             << formatNumber (maxSampleRate) << " (default 48000)\n";
    else
        text << "  --midi FILE.mid    MIDI notes for the MIDI-triggered envelope, each at its time in the file\n"
             << "                     (events after the end of the rendering are not played)\n";
    text << "  --block-size N     samples per processing block, 1 to " << maxBlockSize << " (default 512)\n";
    if (midiInput)
        text << "  --tail SECONDS     time rendered after the last MIDI event (default 2)\n";
    else
        text << "  --tail SECONDS     silence fed in after the input, to let the sound ring out (default 2)\n";
    text << "  --bits 16|24|32    16- or 24-bit integer or 32-bit float WAV (default 32)\n"
         << "  --help             show this text\n\n";

    if (midiInput)
        text << "The rendering runs from time 0 to the last event of " << inputName (tool)
             << " (timed by its tempo map) plus the tail,\nand is written as a stereo WAV file.\n\n";
    else
        text << "IN.wav is processed at its own sample rate; a mono IN.wav is fed to both input channels.\n"
             << "The output is a stereo WAV file as long as the input plus the tail.\n\n";

    text << "Values for --set: a number in the parameter's own units, within its range; a choice by its item\n"
         << "text in any letter case (f_type=hp), or else by its index counted from 0 (f_type=4); an on/off\n"
         << "parameter by on, off, true, false, 1 or 0.\n";
    if (tool.valueNotes.isNotEmpty())
        text << tool.valueNotes << "\n";

    text << "\nParameters:\n";
    // Lists only ranged parameters, the same ones findParameter can return. IDs are padded to ten
    // characters to line up the names; a longer ID just pushes its name to the right.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            text << "  " << ranged->getParameterID().paddedRight (' ', 10) << " " << ranged->getName (64) << ": "
                 << describeValues (*ranged) << "\n";
    return text;
}

//==============================================================================
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    // Compares IDs exactly, including letter case, and returns null if there is no match. The
    // returned pointer belongs to the processor.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto value = text.trim();
    const auto id = parameter.getParameterID();

    // The tests run from the special types to the general one. A choice or on/off parameter is a
    // ranged parameter as well, so without this order its words would be parsed as numbers and
    // refused.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // Item text first, so that in a list like "-2", "-1", "0", "+1", "+2" the value "0" is the item "0".
        for (int index = 0; index < choice->choices.size(); ++index)
            if (choice->choices[index].equalsIgnoreCase (value))
                return static_cast<float> (index);
        // Digits only: "+3" in an octave list is a mistyped octave, not index 3.
        if (const auto index = parseWholeNumber (value); index && value.containsOnly ("0123456789")
                                                         && *index < choice->choices.size())
            return static_cast<float> (*index);
        throw RenderError (id + ": " + quoted (value) + " is not one of " + choice->choices.joinIntoString (", ")
                           + " or an index 0.." + juce::String (choice->choices.size() - 1));
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        for (auto word : { "on", "true", "1" })
            if (value.equalsIgnoreCase (word))
                return 1.0f;
        for (auto word : { "off", "false", "0" })
            if (value.equalsIgnoreCase (word))
                return 0.0f;
        throw RenderError (id + ": " + quoted (value) + " is not on, off, true, false, 1 or 0");
    }

    const auto number = parseNumber (value);
    if (! number)
        throw RenderError (id + ": " + quoted (value) + " is not a number");

    // Compared in single precision, so that typing a range's end as printed ("0.001") is inside it.
    const auto plain = static_cast<float> (*number);
    const auto& range = parameter.getNormalisableRange();
    // The finite test matters after the cast: 1e300 is a valid double but infinite as a float.
    if (! std::isfinite (plain) || plain < range.start || plain > range.end)
        throw RenderError (id + ": " + value + " is outside its range " + formatNumber (range.start) + " .. "
                           + formatNumber (range.end));
    // Integer parameters go through the same number parser, so "2.0" is accepted as 2 while "2.5"
    // is refused rather than rounded.
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr && std::floor (plain) != plain)
        throw RenderError (id + ": " + value + " is not a whole number");
    return plain;
}

void applySetting (juce::AudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    // An empty value gets past this test and is judged by plainValueFromText, since an empty text
    // might be wrong in different ways for different parameter types.
    if (! assignment.containsChar ('=') || id.isEmpty())
        throw RenderError ("--set needs ID=VALUE, got " + quoted (assignment));

    auto* parameter = findParameter (processor, id);
    if (parameter == nullptr)
        throw RenderError ("unknown parameter ID " + quoted (id) + "; valid IDs: "
                           + parameterIds (processor).joinIntoString (", "));

    const auto plain = plainValueFromText (*parameter, assignment.fromFirstOccurrenceOf ("=", false, false));
    // The value reaches the parameter only after every check, converted from its own units to a
    // position from 0 to 1. In a range of 0 to 4 without skew, 1 becomes 0.25.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Checks the file step by step and passes it to the processor last, so a refused file leaves the
// processor's state untouched.
void loadStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        throw RenderError ("cannot open state file " + path);
    // Tested before loading, so that an oversized file is never read into memory.
    if (file.getSize() > maxStateFileBytes)
        throw RenderError (path + " is too large to be a saved state");

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        throw RenderError ("cannot read state file " + path);

    const auto size = static_cast<int> (block.getSize());
    const auto expectedType = stateTypeOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), size);
    if (xml == nullptr)
        throw RenderError (path + " is not a saved state or preset");
    // Comparing the root tag with the processor's own catches a state saved by a different
    // program, and the message names both tags.
    if (! xml->hasTagName (expectedType))
        throw RenderError (path + " is a state of " + quoted (xml->getTagName()) + ", not of " + quoted (expectedType));

    processor.setStateInformation (block.getData(), size);
}

//==============================================================================
juce::int64 samplePositionOf (double seconds, double sampleRate)
{
    // Halves are rounded away from zero. For example, 0.0001 s at 48000 Hz is 4.8 and becomes
    // sample 5.
    return static_cast<juce::int64> (std::llround (seconds * sampleRate));
}

MidiPerformance readMidiFile (const juce::File& file, double sampleRate)
{
    const auto path = file.getFullPathName();
    juce::FileInputStream stream (file);
    if (file.isDirectory() || ! stream.openedOk())
        throw RenderError ("cannot open " + path);

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream))
        throw RenderError (path + " is not a standard MIDI file");
    // Turns ticks into seconds using the tempo events of the file. It has to run before any time
    // stamp is read, or samplePositionOf would take ticks for seconds.
    midiFile.convertTimestampTicksToSeconds();

    MidiPerformance performance;
    double lastTime = 0.0;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack (track))
        {
            const auto& message = holder->message;
            // Taken over all tracks, since any of them may end last, and before meta events are
            // dropped. If the last note ends at 3 s and the end-of-track event lies at 4 s, the
            // length is 4 s.
            lastTime = std::max (lastTime, message.getTimeStamp());
            // Meta events such as tempo and track names have done their work by now and are not
            // meant for a processor.
            if (! message.isMetaEvent())
                performance.events.push_back ({ message, samplePositionOf (message.getTimeStamp(), sampleRate) });
        }
    }

    // Stable, so events at the same sample keep their order within a track, and tracks their order.
    std::stable_sort (performance.events.begin(), performance.events.end(),
                      [] (const ScheduledMidi& a, const ScheduledMidi& b) { return a.samplePosition < b.samplePosition; });
    performance.lengthInSamples = samplePositionOf (lastTime, sampleRate);
    return performance;
}

// Keeps a reference, not a copy, so the list must outlive the scheduler and must not change. It
// also has to be sorted by position, because fillBlock stops at the first event that lies too
// late.
MidiScheduler::MidiScheduler (const std::vector<ScheduledMidi>& eventsInTimeOrder) : events (eventsInTimeOrder) {}

// Expects blocks in rising order without gaps. The index of the next event only moves forward, so
// each event is handed out once and going back is not possible.
void MidiScheduler::fillBlock (juce::MidiBuffer& destination, juce::int64 blockStart, int numSamples)
{
    destination.clear();
    const auto blockEnd = blockStart + numSamples;
    // The block end is exclusive: for the block from 512 to 1023, an event at 1023 is included and
    // one at 1024 waits for the next call.
    for (; next < events.size() && events[next].samplePosition < blockEnd; ++next)
    {
        // An event at 700 in a block starting at 512 gets offset 188. One that lies before the
        // block is moved to its start instead of getting a negative offset.
        const auto offset = std::max<juce::int64> (0, events[next].samplePosition - blockStart);
        destination.addEvent (events[next].message, static_cast<int> (offset));
    }
}

//==============================================================================
void renderAudio (juce::AudioProcessor& processor, const RenderJob& job, juce::AudioFormatWriter& writer)
{
    const auto inputChannels = processor.getTotalNumInputChannels();
    const auto outputChannels = processor.getTotalNumOutputChannels();
    // At least one channel, and enough for the larger side, because the processor reads its input
    // from and writes its output to the same buffer.
    const auto bufferChannels = std::max ({ inputChannels, outputChannels, 1 });

    // Sets the rate and block size the processor reports about itself, so they are already right
    // when prepareToPlay runs.
    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    juce::AudioBuffer<float> buffer (bufferChannels, job.blockSize);
    juce::AudioBuffer<float> inputBlock (job.input != nullptr ? static_cast<int> (job.input->numChannels) : 0, job.blockSize);
    juce::MidiBuffer midi;
    const std::vector<ScheduledMidi> noEvents;
    // The scheduler refers to the list it is given, which is why the empty stand-by list is a
    // named local declared before it.
    MidiScheduler scheduler (job.midi != nullptr ? *job.midi : noEvents);

    for (juce::int64 blockStart = 0; blockStart < job.lengthInSamples; blockStart += job.blockSize)
    {
        // The last block may be shorter: 1200 samples in blocks of 512 are processed as 512, 512
        // and 176.
        const auto numSamples = static_cast<int> (std::min<juce::int64> (job.blockSize, job.lengthInSamples - blockStart));
        // The final true keeps the memory allocated before the loop, so shrinking for the last
        // block does not reallocate.
        buffer.setSize (bufferChannels, numSamples, false, false, true);
        // The buffer still holds the previous block's output, which would otherwise be fed back in
        // as input. It also provides the silence of the tail, where no input is copied.
        buffer.clear();

        if (job.input != nullptr && inputChannels > 0 && blockStart < job.input->lengthInSamples)
        {
            // The input can end inside a block. With 100 frames left of a 512-sample block, 100
            // are copied and the other 412 stay silent.
            const auto available = static_cast<int> (std::min<juce::int64> (numSamples, job.input->lengthInSamples - blockStart));
            inputBlock.setSize (inputBlock.getNumChannels(), available, false, false, true);
            job.input->read (&inputBlock, 0, available, blockStart, true, true);
            // A processor input beyond the last file channel gets that last channel, so a mono
            // file reaches both sides of a stereo processor.
            for (int channel = 0; channel < inputChannels; ++channel)
                buffer.copyFrom (channel, 0, inputBlock, std::min (channel, inputBlock.getNumChannels() - 1), 0, available);
        }

        scheduler.fillBlock (midi, blockStart, numSamples);
        processor.processBlock (buffer, midi);

        // With a single output channel the index min (1, 0) is 0, and both sides of the stereo
        // file get the same signal.
        const float* channels[] = { buffer.getReadPointer (0), buffer.getReadPointer (std::min (1, outputChannels - 1)) };
        if (! writer.writeFromFloatArrays (channels, 2, numSamples))
            throw RenderError ("writing the output failed (disk full?)");

        // Called once the block is written. The callback may throw to end the rendering, and with
        // the last block the fraction reaches exactly 1.
        if (job.progress)
            job.progress (static_cast<double> (blockStart + numSamples) / static_cast<double> (job.lengthInSamples));
    }

    processor.releaseResources();
}

int runTool (int argc, char* argv[], const ToolInfo& tool,
             const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor)
{
    // The parameter tree runs a timer, which needs a message manager even without any window.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    try
    {
        // Arguments are parsed before the processor is created, so a mistake in them is reported
        // without that work. The program name in argv[0] is skipped.
        const auto options = parseArguments (juce::StringArray (argv + 1, argc - 1), tool);
        const auto processor = createProcessor();
        if (options.helpRequested)
        {
            // The help is a regular result, so it goes to stdout with status 0, while errors go to
            // stderr with status 1.
            std::cout << helpText (tool, *processor) << std::flush;
            return 0;
        }
        render (options, tool, *processor);
        return 0;
    }
    catch (const RenderError& error)
    {
        // One line, whatever a file name may hold.
        std::cerr << tool.name << ": " << juce::String (error.what()).replaceCharacters ("\r\n", "  ") << std::endl;
        return 1;
    }
}
} // namespace tovrakolt::render
