#pragma once

#include "app/FactoryPrograms.h"
#include "app/PresetFiles.h"
#include "ui/UndoButtons.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tovrakolt
{
// The sound browser in both editors' headers: the current sound's category and name, marked
// "(modified)" once the sound has moved away from it, which opens a menu of the factory bank by
// category, then the player's own sounds ("User") and the program's own entries, on a click; "<"
// and ">" to step through the bank and on through the player's sounds; SAVE and LOAD for preset
// files; and, left of the steppers, undo and redo. Every sound it loads is one undo step. Its
// buttons are the editor's children, placed from the editor's right edge; the editor paints the
// name over its header and tells the browser when to lay out.
class SoundBrowser : private juce::AudioProcessorListener,
                     private juce::AsyncUpdater
{
public:
    // What a program adds to the browser: entries at the end of the sound menu (they run their own
    // actions; their item IDs must lie above the bank's and the player's sounds'), and a text after
    // the sound's name (empty for none).
    struct ProgramEntries
    {
        std::function<void (juce::PopupMenu&)> addMenuEntries;
        std::function<juce::String()> describeBeyondName;
    };

    // Item IDs of the player's own sounds in the sound menu, in the order of PresetFolder::allSounds.
    static constexpr int firstUserSoundItemId = 0x4000;

    // showLoadedSound sets the editor's controls from the parameters at once, after a preset was loaded
    // or a sound chosen.
    SoundBrowser (juce::AudioProcessorEditor& editor, FactoryPrograms& programs, PresetFormat format,
                  juce::Rectangle<int> nameArea, std::function<void()> showLoadedSound,
                  ProgramEntries programEntries = {});
    ~SoundBrowser() override;

    // Places the buttons after the editor's size changed.
    void layOut();
    // Draws the sound's name; the header beneath it must be painted already.
    void paint (juce::Graphics&) const;

    // The name line: the current sound's category and name, "(modified)" once it was changed, and
    // the program's own text.
    juce::String soundDescription() const;

    // Where SAVE's chooser starts: the current sound's name in the preset folder.
    juce::File proposedPresetFile() const;

    // Where the player's own sounds are kept, listed under "User" in the sound menu.
    juce::File userSoundFolder() const;

    // The factory bank under a heading per category, the current sound ticked (item IDs are program
    // + 1); then the player's own sounds, their folders as sub-menus; then the program's entries;
    // then the player's setup: "MIDI controllers" and "Zoom".
    juce::PopupMenu createSoundMenu() const;

    // Does what the sound menu's item does: chooses a factory sound or loads one of the player's;
    // one that cannot be loaded is reported through the alert.
    void runSoundMenuItem (int itemId, const PresetAlert& alert = showPresetWarning);

    // What the SAVE and LOAD choosers do with the chosen file. A chooser can outlive the editor (the
    // standalone window's "Reset to default state" replaces editor and processor while it is open),
    // so the browser is held weakly: once it is gone, its processor may be gone too, and the chosen
    // file is left alone.
    // Saving asks first when the preset file is not the file chosen (a name typed without the
    // extension) and exists already; the chooser asked about the chosen one itself.
    static void completePresetSave (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning,
                                    const OverwriteQuestion& ask = askBeforeOverwriting);
    static void completePresetLoad (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning);

private:
    void choosePresetToSave();
    void choosePresetToLoad();
    void showSoundMenu();
    void stepSound (int delta);
    void chooseSound (int program);
    void loadUserSound (const juce::File& sound, const PresetAlert& alert);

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
    ProgramEntries programEntries;

    SoundNameButton soundNameButton;
    juce::TextButton previousSoundButton { "<" }, nextSoundButton { ">" };
    juce::TextButton saveButton { "SAVE" }, loadButton { "LOAD" };
    std::unique_ptr<UndoButtons> undoButtons; // for a processor with an undo history

    // The player's sound loaded last, which the steppers go on from, until a factory sound is chosen.
    juce::File currentUserSound;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SoundBrowser)
    JUCE_DECLARE_NON_COPYABLE (SoundBrowser)
};
} // namespace tovrakolt
