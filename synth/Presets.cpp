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

void askBeforeOverwriting (const juce::File& existing, std::function<void()> replace)
{
    const auto options = juce::MessageBoxOptions::makeOptionsOkCancel (
        juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
        TRANS ("There's already a file called: FLNM").replace ("FLNM", existing.getFullPathName()) + "\n\n"
            + TRANS ("Are you sure you want to overwrite it?"),
        TRANS ("Overwrite"), TRANS ("Cancel"));
    juce::AlertWindow::showAsync (options, [replace = std::move (replace)] (int result)
                                  {
                                      if (result != 0)
                                          replace();
                                  });
}

juce::File presetFileFor (const juce::File& chosen)
{
    return chosen.hasFileExtension (presetFileExtension) ? chosen : chosen.getSiblingFile (chosen.getFileName() + presetFileExtension);
}

bool needsOverwriteQuestion (const juce::File& chosen)
{
    const auto target = presetFileFor (chosen);
    return target != chosen && target.exists();
}

void savePreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetAlert& alert)
{
    if (chosen == juce::File())
        return;

    const auto target = presetFileFor (chosen);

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
    if (const auto read = readStateFile (chosen, state); read.failed())
        alert (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!") + "\n\n" + read.getErrorMessage());
    else
        changeWholeSound (processor, chosen.getFileNameWithoutExtension(), [&] { loadSound (processor, state); });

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
