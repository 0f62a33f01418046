#include "synth/Presets.h"

#include "app/ParameterIds.h"
#include "app/PlayerTools.h"
#include "app/StateBlock.h"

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

    // A preset is a sound: the player's MIDI mappings stay out of it.
    const auto state = soundStateOf (processor);

    if (! target.replaceWithData (state.getData(), state.getSize()))
        alert (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!"));
}

bool loadPreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetAlert& alert)
{
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return false;

    juce::MemoryBlock state;

    if (chosen.loadFileAsData (state))
        changeWholeSound (processor, chosen.getFileNameWithoutExtension(), [&] { loadSound (processor, state); });
    else
        alert (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!"));

    return true;
}

juce::StringArray randomizeExcludedIds()
{
    return { ids::filterResonance, ids::ampVolume, ids::chorusWet, ids::chorusTime, ids::chorusRate, ids::glide };
}

void randomizeParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random,
                          const juce::StringArray& excludedIds)
{
    changeWholeSound (parameters.processor, "Randomize", [&]
    {
        for (auto* parameter : parameters.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
                continue;

            ranged->setValueNotifyingHost (random.nextFloat());
        }
    });
}
} // namespace tovrakolt
