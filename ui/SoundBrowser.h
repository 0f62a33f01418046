#pragma once

#include "app/FactoryPrograms.h"
#include "app/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tovrakolt
{
// The sound browser in both editors' headers: the current sound's category and name, marked
// "(modified)" once any parameter has moved away from it, which opens the factory bank by category
// on a click; "<" and ">" to step through the bank; SAVE and LOAD for preset files. Its buttons are
// the editor's children, placed from the editor's right edge; the editor paints the name over its
// header and tells the browser when to lay out.
class SoundBrowser : private juce::AudioProcessorListener,
                     private juce::AsyncUpdater
{
public:
    // showLoadedSound sets the editor's controls from the parameters at once, after a preset was loaded
    // or a sound chosen.
    SoundBrowser (juce::AudioProcessorEditor& editor, FactoryPrograms& programs, PresetFormat format,
                  juce::Rectangle<int> nameArea, std::function<void()> showLoadedSound);
    ~SoundBrowser() override;

    // Places the buttons after the editor's size changed.
    void layOut();
    // Draws the sound's name; the header beneath it must be painted already.
    void paint (juce::Graphics&) const;

    // The name line: the current sound's category and name, and "(modified)" once it was changed.
    juce::String soundDescription() const;

    // Where SAVE's chooser starts: the current sound's name in the preset folder.
    juce::File proposedPresetFile() const;

    // The factory bank under a heading per category, the current sound ticked; item IDs are program + 1.
    juce::PopupMenu createSoundMenu() const;

    // What the SAVE and LOAD choosers do with the chosen file. A chooser can outlive the editor (the
    // standalone window's "Reset to default state" replaces editor and processor while it is open),
    // so the browser is held weakly: once it is gone, its processor may be gone too, and the chosen
    // file is left alone.
    static void completePresetSave (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning);
    static void completePresetLoad (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning);

private:
    void choosePresetToSave();
    void choosePresetToLoad();
    void showSoundMenu();
    void stepSound (int delta);
    void chooseSound (int program);

    // Any parameter or program change may change the name line; it is repainted on the message thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void handleAsyncUpdate() override;

    // Clickable and focusable, but drawn by the browser's paint.
    struct SoundNameButton : public juce::Button
    {
        SoundNameButton() : juce::Button ("Sound") {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    juce::AudioProcessorEditor& editor;
    FactoryPrograms& programs;
    PresetFormat format;
    juce::Rectangle<int> nameArea;
    std::function<void()> showLoadedSound;

    SoundNameButton soundNameButton;
    juce::TextButton previousSoundButton { "<" }, nextSoundButton { ">" };
    juce::TextButton saveButton { "SAVE" }, loadButton { "LOAD" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (SoundBrowser)
    JUCE_DECLARE_NON_COPYABLE (SoundBrowser)
};
} // namespace tovrakolt
