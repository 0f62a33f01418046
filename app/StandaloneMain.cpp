#include "app/StandaloneShell.h"

// The application object of one program, compiled into each with that program's JucePlugin_*
// settings. JUCE's standalone entry point creates it.
juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    // The synthesizer can be played from its own on-screen keyboard; the effect shapes audio input.
    return new tovrakolt::StandaloneShell ({ JucePlugin_Name, JucePlugin_VersionString, JucePlugin_IsSynth != 0 });
}
