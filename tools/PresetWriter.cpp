/*
 * Runs a command that builds a processor, changes it as the arguments say and saves the result as
 * a preset. --state and --set act at once, in their order on the command line, while --scale and
 * --keymap are only noted and take effect after the loop. Errors travel as exceptions to the two
 * handlers at the end, which turn them into exit statuses.
 */
#include "tools/PresetWriter.h"

#include "tools/ParameterValues.h"
#include "tools/RenderError.h"
#include "tools/StateFile.h"

#include <iostream>

namespace tovrakolt::render
{
int runPresetWriter (int argc, char* argv[], const PresetWriterInfo& info)
{
    const juce::String tuningOptions (info.loadTuning ? "[--scale FILE.scl [--keymap FILE.kbm]] " : "");
    const juce::String usage ("usage: " + juce::String (info.name) + " [--state FILE] [--set ID=VALUE]... " + tuningOptions
                              + "OUT" + info.format.extension + " (applied in the order given)");
    try
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        const auto processor = info.createProcessor();
        const auto here = juce::File::getCurrentWorkingDirectory();
        juce::File output;
        std::optional<juce::File> scale, keymap;
        for (int i = 1; i < argc; ++i)
        {
            const auto argument = juce::String::fromUTF8 (argv[i]);
            // An option without its value, or a tuning option when loadTuning is empty, matches
            // none of the branches below and ends in the usage error.
            const auto hasValue = i + 1 < argc;
            if (argument == "--state" && hasValue)
                loadStateFile (*processor, here.getChildFile (juce::String::fromUTF8 (argv[++i])));
            else if (argument == "--set" && hasValue)
                applySetting (*processor, juce::String::fromUTF8 (argv[++i]));
            else if (argument == "--scale" && hasValue && info.loadTuning)
                scale = here.getChildFile (juce::String::fromUTF8 (argv[++i]));
            else if (argument == "--keymap" && hasValue && info.loadTuning)
                keymap = here.getChildFile (juce::String::fromUTF8 (argv[++i]));
            else if (! argument.startsWith ("-") && output == juce::File())
                output = here.getChildFile (argument);
            else
                throw UsageError (usage);
        }
        // Checked after the loop so that --scale and --keymap may come in either order. A keymap
        // is only ever passed on together with a scale.
        if (output == juce::File() || (keymap && ! scale))
            throw UsageError (usage);
        if (scale)
            info.loadTuning (*processor, *scale, keymap);

        savePreset (*processor, output, info.format, [] (const juce::String& title, const juce::String& message)
                    { throw RenderError (title + ": " + message); });
        return 0;
    }
    catch (const UsageError& e)
    {
        // This handler has to stand before the next one: UsageError derives from RenderError,
        // which would otherwise catch it and return 1.
        std::cerr << info.name << ": " << e.what() << "\n";
        return 2;
    }
    catch (const RenderError& e)
    {
        std::cerr << info.name << ": " << e.what() << "\n";
        return 1;
    }
}
} // namespace tovrakolt::render
