#include "app/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
juce::File PresetFormat::folder() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (folderName);
}

void showPresetWarning (const juce::String& title, const juce::String& message)
{
    // Not scoped: the box stays up on its own even if the editor closes behind it.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon,
                                                                          title, message),
                                  nullptr);
}

void savePreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetFormat& format,
                 const PresetAlert& alert)
{
    if (chosen == juce::File())
        return;

    const auto target = chosen.withFileExtension (format.extension);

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
} // namespace tovrakolt
