// Writes a TovraKolt preset from the command line: a stored sound (or the default one) with some
// settings changed, saved exactly as SAVE writes it. For shaping the factory bank by script; it is
// built with the renderers but not installed.

#include "synth/Presets.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tools/ParameterValues.h"
#include "tools/RenderError.h"
#include "tools/StateFile.h"

#include <iostream>

int main (int argc, char* argv[])
{
    using namespace tovrakolt;
    const juce::String usage ("usage: tovrakolt-preset [--state FILE] [--set ID=VALUE]... OUT.tkpreset "
                              "(applied in the order given)");
    try
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        TovraKoltAudioProcessor processor;
        const auto here = juce::File::getCurrentWorkingDirectory();
        juce::File output;
        for (int i = 1; i < argc; ++i)
        {
            const auto argument = juce::String::fromUTF8 (argv[i]);
            if (argument == "--state" && i + 1 < argc)
                render::loadStateFile (processor, here.getChildFile (juce::String::fromUTF8 (argv[++i])));
            else if (argument == "--set" && i + 1 < argc)
                render::applySetting (processor, juce::String::fromUTF8 (argv[++i]));
            else if (! argument.startsWith ("-") && output == juce::File())
                output = here.getChildFile (argument);
            else
                throw render::UsageError (usage);
        }
        if (output == juce::File())
            throw render::UsageError (usage);

        savePreset (processor, output, synthPresetFormat, [] (const juce::String& title, const juce::String& message)
                    { throw render::RenderError (title + ": " + message); });
        return 0;
    }
    catch (const render::UsageError& e)
    {
        std::cerr << "tovrakolt-preset: " << e.what() << "\n";
        return 2;
    }
    catch (const render::RenderError& e)
    {
        std::cerr << "tovrakolt-preset: " << e.what() << "\n";
        return 1;
    }
}
