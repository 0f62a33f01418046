#include "tools/RenderTool.h"

#include "app/Utf8Text.h"

#include "tools/MidiInput.h"
#include "tools/ParameterValues.h"
#include "tools/RenderError.h"
#include "tools/RenderLoop.h"
#include "tools/StateFile.h"
#include "tools/StopRequest.h"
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
    explicit ProgressLine (juce::String toolName)
        : name (std::move (toolName)), enabled (isatty (STDERR_FILENO) != 0)
    {
    }

    ~ProgressLine()
    {
        if (shown)
            std::fprintf (stderr, "\r\033[K");
    }

    void update (double fractionDone)
    {
        if (! enabled)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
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
    std::cerr << tool.name << ": " << text.replaceCharacters ("\r\n", "  ") << std::endl;
}

// `outputTouched` is set once writing has begun into an output that cannot be replaced at the end.
void render (const Options& options, const ToolInfo& tool, juce::AudioProcessor& processor, bool& outputTouched)
{
    refuseOutputOverInputs (options);

    // Every input is read and checked before the output is touched.
    std::unique_ptr<juce::TemporaryFile> spooledInput;
    WavInput input;
    auto sampleRate = options.sampleRate;
    if (tool.input == InputKind::audioFile)
    {
        input = openWavFile (options.input, options.length, spooledInput);
        if (input.warning.isNotEmpty())
            printLine (tool, "warning: " + input.warning);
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

    if (options.stateFile)
        loadStateFile (processor, *options.stateFile);
    for (const auto& setting : options.settings)
        applySetting (processor, setting);
    throwIfStopped();

    const auto tailSamples = samplePositionOf (options.length.tailSeconds, sampleRate);
    const auto lengthInSamples = (input.reader != nullptr ? input.reader->lengthInSamples : performance.lengthInSamples) + tailSamples;

    WavOutput output (options.output, sampleRate, options.bitsPerSample, lengthInSamples);
    outputTouched = ! output.replacesOnlyWhenFinished();

    ProgressLine progress (tool.name);
    RenderJob job;
    job.sampleRate = sampleRate;
    job.blockSize = options.blockSize;
    job.lengthInSamples = lengthInSamples;
    job.midi = &performance.events;
    job.input = input.reader.get();
    job.tempo = options.tempo;
    job.progress = [&progress] (double fractionDone)
    {
        throwIfStopped();
        progress.update (fractionDone);
    };
    renderAudio (processor, job, output.writer());
    output.finish();
}
} // namespace

int runTool (int argc, char* argv[], const ToolInfo& tool,
             const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor)
{
    const StopOnSignals stopOnSignals;
    bool outputTouched = false;
    try
    {
        const auto options = parseArguments (argumentsFromCommandLine (argc, argv), tool);
        if (options.versionRequested)
        {
            std::cout << tool.name << " " << TOVRAKOLT_VERSION << std::endl;
            return exitSuccess;
        }

        // The parameter tree runs a timer, which needs a message manager even without any window.
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        const auto processor = createProcessor();
        if (options.helpRequested)
        {
            std::cout << helpText (tool, *processor) << std::flush;
            return exitSuccess;
        }
        render (options, tool, *processor, outputTouched);
        return exitSuccess;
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
        printLine (tool, "out of memory");
        return exitFailure;
    }
    catch (const std::exception& error)
    {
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
