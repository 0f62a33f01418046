#include "fx/TovraKoltFXAudioProcessor.h"

// The standalone application's factory. It lives in the program rather than the engine library, so
// tests and tools can link both programs' engines.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tovrakolt::TovraKoltFXAudioProcessor();
}
