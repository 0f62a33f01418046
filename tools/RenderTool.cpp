/*
 * Turns a command line into one finished rendering and an exit status. runTool parses the
 * arguments, creates the processor and passes both to render, which reads the inputs, sets up the
 * processor and only then opens the output, so a bad input or setting fails before anything is
 * written. Failures travel upwards as exceptions, and the catch clauses in runTool choose the
 * message and status for each. The outputTouched flag is shared between the two, because after a
 * stop only render knows whether the output was already being changed.
 */
#include "tools/RenderTool.h"

#include "app/Utf8Text.h"

#include "tools/MidiInput.h"
#include "tools/ParameterValues.h"
#include "tools/RenderError.h"
#include "tools/RenderLoop.h"
#include "tools/StateFile.h"
#include "tools/StopRequest.h"
#include "tools/TextNumbers.h"
#include "tools/WavInput.h"
#include "tools/WavOutput.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace tovrakolt::render
{
namespace
{
// Shown only on a terminal and only once a render has taken a noticeable time.
class ProgressLine
{
public:
    // Whether stderr is a terminal is asked once, here; when it goes to a file or pipe, update
    // returns at once and no control sequences end up there.
    explicit ProgressLine (juce::String toolName)
        : name (std::move (toolName)), enabled (isatty (STDERR_FILENO) != 0)
    {
    }

    ~ProgressLine()
    {
        // Returns to the first column and erases the line. Stack unwinding runs this before a
        // catch clause in runTool prints, so an error message starts on an empty line.
        if (shown)
            std::fprintf (stderr, "\r\033[K");
    }

    void update (double fractionDone)
    {
        if (! enabled)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Nothing appears in the first second, and redraws are at least 250 ms apart: a render of
        // 900 ms stays silent, and a line drawn at 1000 ms is next redrawn at 1250 ms or later.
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
    double started = juce::Time::getMillisecondCounterHiRes();
    double lastShown = 0.0;
};

// Messages are one line, whatever a file name may hold.
void printLine (const ToolInfo& tool, const juce::String& text)
{
    // replaceCharacters pairs characters by position, so the second string needs one space for
    // each of the two it replaces.
    std::cerr << tool.name << ": " << text.replaceCharacters ("\r\n", "  ") << std::endl;
}

// `outputTouched` is set once writing has begun into an output that cannot be replaced at the end.
void render (const Options& options, const ToolInfo& tool, juce::AudioProcessor& processor, bool& outputTouched)
{
    // Has to come before the output is opened, as writing over a file that is still to be read
    // would destroy the input.
    refuseOutputOverInputs (options);

    // Every input file is read and checked before the output is touched; an audio stream, its header.
    WavInput input;
    auto sampleRate = options.sampleRate;
    if (tool.input == InputKind::audioFile)
    {
        input = openWavFile (options.input, options.length);
        if (input.warning.isNotEmpty())
            printLine (tool, "warning: " + input.warning);
        // Must be settled before the MIDI is read, since event times become sample positions at
        // this rate: 0.5 s is sample 22050 at 44100 Hz but 24000 at 48000 Hz.
        sampleRate = input.reader->sampleRate;
    }

    MidiPerformance performance;
    if (tool.input == InputKind::midiFile)
        performance = readMidiFile (options.input, sampleRate, options.length);
    else if (options.midiNotes)
    {
        // Notes after the end of the audio are not played, so their times only need to be sane.
        const LengthLimit anyNoteTime { 1.0e9, 0.0 };
        performance = readMidiFile ({ *options.midiNotes, false, options.midiNotes->getFullPathName() }, sampleRate, anyNoteTime);
    }

    // The state goes in before the single settings, so that they override what it holds; the other
    // way round, loading it could undo them.
    if (options.stateFile)
        loadStateFile (processor, *options.stateFile);
    for (const auto& setting : options.settings)
        applySetting (processor, setting);
    for (const auto& mapping : options.mappings)
        applyMapping (processor, mapping);
    if (options.scale)
        tool.loadTuning (processor, *options.scale, options.keymap);
    // The last point at which a stop still finds the output unopened.
    throwIfStopped();

    const auto* streamed = input.streamed.get();
    // A negative claimedFrames marks a stream whose length is unknown in advance; the output is
    // then opened without a promised length.
    const bool lengthOpen = streamed != nullptr && streamed->claimedFrames < 0;
    const auto tailSamples = samplePositionOf (options.length.tailSeconds, sampleRate);
    // With audio input the audio alone sets the length, and added notes do not extend it. For
    // example, 480000 frames at 48000 Hz with a 2 s tail give 480000 + 96000 = 576000 samples.
    const auto lengthInSamples = (input.reader != nullptr ? input.reader->lengthInSamples : performance.lengthInSamples) + tailSamples;

    WavOutput output (options.output, sampleRate, options.bitsPerSample,
                      lengthOpen ? std::nullopt : std::optional<juce::int64> (lengthInSamples));
    outputTouched = ! output.replacesOnlyWhenFinished();

    ProgressLine progress (tool.name);
    // The job borrows the events, the reader and, through its callbacks, other locals of this
    // function, so all of them must outlive the renderAudio call.
    RenderJob job;
    job.sampleRate = sampleRate;
    job.blockSize = options.blockSize;
    job.lengthInSamples = lengthInSamples;
    job.midi = &performance.events;
    job.input = input.reader.get();
    job.tempo = options.tempo;
    job.tailSamples = tailSamples;
    // A header already sent with the promised length is kept to, whatever the input holds.
    job.fillToLength = outputTouched && ! lengthOpen;
    // The true end is known only once the stream has run dry; until then the answer is nullopt.
    if (streamed != nullptr)
        job.inputEnd = [streamed]() -> std::optional<juce::int64>
        {
            return streamed->ended ? std::optional<juce::int64> (streamed->framesRead) : std::nullopt;
        };
    job.progress = [&] (double fractionDone)
    {
        // An exception thrown from this callback is what ends a rendering early.
        throwIfStopped();
        // Without a claimed length, the limit can only be enforced by counting what was read.
        // Exactly allowedFrames passes; one frame more fails.
        if (lengthOpen && streamed->framesRead > streamed->allowedFrames)
            throw RenderError (options.input.name + " holds more audio than the longest rendering allowed, "
                               + formatDuration (options.length.maxSeconds) + " with the tail (raise it with --max-length SECONDS)");
        progress.update (fractionDone);
    };
    renderAudio (processor, job, output.writer());
    // An exception from renderAudio skips this call, so a stopped or failed rendering is not
    // finished as if it were whole.
    output.finish();

    // Warns when, say, 96000 frames were claimed and 90000 arrived. A stream of open length has a
    // negative claim and cannot get here.
    if (streamed != nullptr && streamed->ended && streamed->claimedFrames > streamed->framesRead)
        printLine (tool, "warning: " + options.input.name + " ended after " + juce::String (streamed->framesRead)
                             + " of the " + juce::String (streamed->claimedFrames) + " sample frames its header promises; "
                             + (job.fillToLength ? "the rest was rendered as silence" : "rendered those"));
}
} // namespace

int runTool (int argc, char* argv[], const ToolInfo& tool,
             const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor)
{
    const StopOnSignals stopOnSignals;
    bool outputTouched = false;
    try
    {
        // Parsing comes first, so a malformed command line or a version request is answered
        // without creating a processor.
        const auto options = parseArguments (argumentsFromCommandLine (argc, argv), tool);
        if (options.versionRequested)
        {
            std::cout << tool.name << " " << TOVRAKOLT_VERSION << std::endl;
            return exitSuccess;
        }

        // The parameter tree runs a timer, which needs a message manager even without any window.
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        // Declared after juceRuntime and therefore destroyed before it, while the message manager
        // still exists. Help also waits for the processor, whose parameters it lists.
        const auto processor = createProcessor();
        if (options.helpRequested)
        {
            std::cout << helpText (tool, *processor) << std::flush;
            return exitSuccess;
        }
        render (options, tool, *processor, outputTouched);
        return exitSuccess;
    }
    catch (const OutputReaderGone& error)
    {
        printLine (tool, juce::String::fromUTF8 (error.what()));
        return exitOutputReaderGone;
    }
    catch (const Stopped& stopped)
    {
        printLine (tool, outputTouched ? "stopped; the output is incomplete" : "stopped; no output written");
        return 128 + stopped.signal;
    }
    catch (const UsageError& error)
    {
        printLine (tool, juce::String::fromUTF8 (error.what()));
        return exitUsage;
    }
    catch (const RenderError& error)
    {
        printLine (tool, juce::String::fromUTF8 (error.what()));
        return exitFailure;
    }
    catch (const std::bad_alloc&)
    {
        // Clauses are tried from top to bottom. std::bad_alloc and RenderError both derive from
        // std::exception, so their clauses must stay above that one or they would be reported as
        // internal errors.
        printLine (tool, "out of memory");
        return exitFailure;
    }
    catch (const std::exception& error)
    {
        // This text can come from any library, so it is checked for valid UTF-8 and replaced by a
        // fixed note if it fails.
        printLine (tool, "internal error: " + stringFromUtf8 (error.what()).value_or ("(message not UTF-8)"));
        return exitFailure;
    }
    catch (...)
    {
        printLine (tool, "internal error");
        return exitFailure;
    }
}
} // namespace tovrakolt::render
