#include "synth/Presets.h"

#include "app/ParameterIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
juce::File defaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("TovraKolt");
}

void showPresetWarning (const juce::String& title, const juce::String& message)
{
    // Not scoped: the box stays up on its own even if the editor closes behind it.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon,
                                                                          title, message),
                                  nullptr);
}

void savePreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetAlert& alert)
{
    if (chosen == juce::File())
        return;

    const auto target = chosen.withFileExtension (presetFileExtension);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (! target.replaceWithData (state.getData(), state.getSize()))
        alert (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!"));
}

bool loadPreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetAlert& alert)
{
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return false;

    juce::MemoryBlock state;

    if (chosen.loadFileAsData (state))
        processor.setStateInformation (state.getData(), (int) state.getSize());
    else
        alert (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!"));

    return true;
}

juce::StringArray randomizeExcludedIds()
{
    return { ids::filterResonance, ids::ampVolume, ids::chorusWet, ids::chorusTime, ids::chorusRate, ids::glide,
             ids::bendRange, ids::voiceMode, ids::lfoShape, ids::lfoRate, ids::lfoPitch, ids::lfoCutoff, ids::lfoMorph,
             ids::wheelVibrato, ids::pressureCutoff, ids::filterVelocity };
}

void randomizeParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                          const juce::StringArray& excludedIds)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        ranged->setValueNotifyingHost (random.nextFloat());
    }
}
} // namespace tovrakolt
