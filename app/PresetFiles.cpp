/*
 * Saves and loads a processor's sound as a preset file and shows the boxes that go with it. The
 * overwrite check and savePreset both get their target from presetFileFor, so the question is
 * about the file that is then written. savePreset replaces an existing file without asking, so a
 * caller has to ask first.
 */
#include "app/PresetFiles.h"

#include "app/PlayerTools.h"
#include "app/StateBlock.h"
#include "app/UserFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
juce::File PresetFormat::folder() const
{
    return userPresetFolder (programName);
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
    // The path goes in after translation, because TRANS looks up the fixed text with FLNM still in
    // it.
    const auto options = juce::MessageBoxOptions::makeOptionsOkCancel (
        juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
        TRANS ("There's already a file called: FLNM").replace ("FLNM", existing.getFullPathName()) + "\n\n"
            + TRANS ("Are you sure you want to overwrite it?"),
        TRANS ("Overwrite"), TRANS ("Cancel"));
    // The call returns before the user answers, so the callback owns `replace`.
    juce::AlertWindow::showAsync (options, [replace = std::move (replace)] (int result)
                                  {
                                      // Cancel gives 0.
                                      if (result != 0)
                                          replace();
                                  });
}

juce::File presetFileFor (const juce::File& chosen, const PresetFormat& format)
{
    // Appended, since replacing the extension would turn "Lead v1.2" into "Lead v1.tkpreset".
    return chosen.hasFileExtension (format.extension) ? chosen : chosen.getSiblingFile (chosen.getFileName() + format.extension);
}

bool needsOverwriteQuestion (const juce::File& chosen, const PresetFormat& format)
{
    const auto target = presetFileFor (chosen, format);
    // "Lead" gives true if "Lead.tkpreset" exists; choosing "Lead.tkpreset" itself gives false.
    return target != chosen && target.exists();
}

void savePreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetFormat& format,
                 const PresetAlert& alert)
{
    if (chosen == juce::File())
        return;

    const auto target = presetFileFor (chosen, format);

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
    // The undo step starts only after a successful read and is named after the file:
    // "Lead.tkpreset" gives "Lead".
    if (const auto read = readStateFile (chosen, state); read.failed())
        alert (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!") + "\n\n" + read.getErrorMessage());
    else
        changeWholeSound (processor, chosen.getFileNameWithoutExtension(), [&] { loadSound (processor, state); });

    return true;
}
} // namespace tovrakolt
