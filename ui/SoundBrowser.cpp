/*
 * Runs the header of an editor: the sound's name with its menu, the steppers, and the buttons for
 * saving, loading and undoing. Factory sounds are chosen by program number and the player's sounds
 * by file; currentUserSound remembers the file last loaded, and the steppers use it to find their
 * place. Menus and file dialogs answer later, so their callbacks hold a weak reference and do
 * nothing once the browser is gone. Processor changes lead to a repaint of the name area through
 * an asynchronous update.
 */
#include "ui/SoundBrowser.h"

#include "app/FileDialog.h"
#include "app/PlayerTools.h"
#include "app/UserFolders.h"
#include "app/UserPresets.h"
#include "ui/EditorFrame.h"
#include "ui/MidiLearnMenus.h"
#include "ui/ZoomableEditor.h"

#include <algorithm>

namespace tovrakolt
{
namespace
{
// Header buttons, placed from the editor's right edge: the two sound steppers sit in the free space
// between the name and SAVE.
constexpr int headerButtonY = 7;
constexpr int headerButtonHeight = 20;
constexpr int fileButtonWidth = 52;
constexpr int stepButtonWidth = 24;
constexpr int headerButtonGap = 7;
// These offsets run from the editor's right edge to a button's left edge. Save starts at 118 and
// ends at 118 - 52 = 66; a gap of 7 leads to load at 59, which ends 7 from the edge.
constexpr int saveFromRight = 118;
constexpr int loadFromRight = 59;
// 118 + 7 + 24 = 149; the previous stepper follows at 149 + 7 + 24 = 180.
constexpr int nextFromRight = saveFromRight + headerButtonGap + stepButtonWidth;
constexpr int previousFromRight = nextFromRight + headerButtonGap + stepButtonWidth;
// Undo and redo, as small as the steppers, left of them and clear of the name at 100 %.
constexpr int redoFromRight = previousFromRight + headerButtonGap + stepButtonWidth;
// Redo comes to 211 and undo to 242, so a wider button or gap moves everything to its left.
constexpr int undoFromRight = redoFromRight + headerButtonGap + stepButtonWidth;

// The player's sounds of a folder and its sub-folders as menu items, numbered on from nextItemId
// in the order of PresetFolder::allSounds.
void addUserSounds (juce::PopupMenu& menu, const PresetFolder& folder, int& nextItemId)
{
    // The counter is passed by reference, so numbering runs on through the recursion, sub-folders
    // first. A sub-folder with two sounds beside one sound in the folder itself gives offsets 0
    // and 1 to the former and 2 to the latter. runSoundMenuItem turns an offset back into an index
    // of allSounds, so the two orders have to stay the same.
    for (const auto& sub : folder.subFolders)
    {
        juce::PopupMenu subMenu;
        addUserSounds (subMenu, sub, nextItemId);
        menu.addSubMenu (sub.name, subMenu);
    }
    for (const auto& sound : folder.sounds)
        menu.addItem (nextItemId++, sound.getFileNameWithoutExtension());
}
} // namespace

SoundBrowser::SoundBrowser (juce::AudioProcessorEditor& editorToServe, FactoryPrograms& bank, PresetFormat presetFormat,
                            juce::Rectangle<int> areaOfName, std::function<void()> onSoundLoaded,
                            ProgramEntries entriesOfProgram)
    : editor (editorToServe), programs (bank), format (presetFormat), nameArea (areaOfName),
      showLoadedSound (std::move (onSoundLoaded)), programEntries (std::move (entriesOfProgram))
{
    saveButton.onClick = [this] { choosePresetToSave(); };
    loadButton.onClick = [this] { choosePresetToLoad(); };
    saveButton.setTooltip ("Save: writes the sound to a preset file");
    loadButton.setTooltip ("Load: reads a preset file");

    soundNameButton.setTitle ("Sound");
    soundNameButton.setTooltip ("Sound: click to choose one from the factory bank or your own");
    soundNameButton.onClick = [this] { showSoundMenu(); };
    soundNameButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    previousSoundButton.setTitle ("Previous sound");
    previousSoundButton.setTooltip ("Previous sound");
    previousSoundButton.onClick = [this] { stepSound (-1); };
    nextSoundButton.setTitle ("Next sound");
    nextSoundButton.setTooltip ("Next sound");
    nextSoundButton.onClick = [this] { stepSound (1); };

    for (auto* button : std::initializer_list<juce::Button*> { &saveButton, &loadButton, &soundNameButton,
                                                               &previousSoundButton, &nextSoundButton })
        editor.addAndMakeVisible (*button);
    // A processor without player tools gets no undo buttons, which is why layOut() tests the
    // pointer.
    if (auto* tools = playerToolsOf (editor.processor))
        undoButtons = std::make_unique<UndoButtons> (editor, tools->undoHistory);

    editor.processor.addListener (this);
}

SoundBrowser::~SoundBrowser()
{
    // The processor can outlive its editor and would go on calling a destroyed listener.
    editor.processor.removeListener (this);
}

// Positions depend on the editor's present width, so this has to run again whenever that changes.
void SoundBrowser::layOut()
{
    const auto width = editor.getWidth();
    soundNameButton.setBounds (nameArea);
    previousSoundButton.setBounds (width - previousFromRight, headerButtonY, stepButtonWidth, headerButtonHeight);
    nextSoundButton.setBounds (width - nextFromRight, headerButtonY, stepButtonWidth, headerButtonHeight);
    saveButton.setBounds (width - saveFromRight, headerButtonY, fileButtonWidth, headerButtonHeight);
    loadButton.setBounds (width - loadFromRight, headerButtonY, fileButtonWidth, headerButtonHeight);
    if (undoButtons != nullptr)
        undoButtons->setBounds ({ width - undoFromRight, headerButtonY, stepButtonWidth, headerButtonHeight },
                                { width - redoFromRight, headerButtonY, stepButtonWidth, headerButtonHeight });
}

void SoundBrowser::paint (juce::Graphics& g) const
{
    editorframe::paintDescription (g, soundDescription(), nameArea.toFloat());
}

juce::String SoundBrowser::soundDescription() const
{
    // A program "Glass" in the category "Pads" reads "Pads  |  Glass", with "  (modified)" after
    // it once changed; without a category the name stands alone.
    const auto program = programs.current();
    auto text = programs.name (program);
    if (const auto category = programs.category (program); category.isNotEmpty())
        text = category + "  |  " + text;
    if (programs.isCurrentModified())
        text += "  (modified)";
    if (programEntries.describeBeyondName)
        text += programEntries.describeBeyondName();
    return text;
}

juce::File SoundBrowser::proposedPresetFile() const
{
    // A program name may hold characters that a file name cannot, such as a slash; these are
    // removed before the extension is added.
    return format.folder().getChildFile (juce::File::createLegalFileName (programs.name (programs.current())) + format.extension);
}

juce::File SoundBrowser::userSoundFolder() const
{
    return format.folder();
}

juce::PopupMenu SoundBrowser::createSoundMenu() const
{
    // The bank lists its sounds category by category; each category gets a heading where it begins.
    juce::PopupMenu menu;
    juce::String category;
    const auto current = programs.current();

    for (int program = 0; program < programs.size(); ++program)
    {
        // A heading is added when the category differs from the previous program's, so a category
        // whose programs are not adjacent would get several. Programs without a category at the
        // start of the bank get none.
        if (const auto next = programs.category (program); next != category)
        {
            category = next;
            menu.addSectionHeader (category);
        }
        // The menu reports 0 when it is dismissed, so program 0 has the ID 1.
        menu.addItem (program + 1, programs.name (program), true, program == current);
    }

    // User sounds are numbered from firstUserSoundItemId, which has to lie above the number of
    // programs: runSoundMenuItem tests the factory range first.
    if (const auto userSounds = scanPresetFolder (userSoundFolder(), format.extension); ! userSounds.isEmpty())
    {
        menu.addSectionHeader ("User");
        auto itemId = firstUserSoundItemId;
        addUserSounds (menu, userSounds, itemId);
    }

    if (programEntries.addMenuEntries)
    {
        menu.addSeparator();
        programEntries.addMenuEntries (menu);
    }
    // The player's setup, as in the standalone window's Options.
    menu.addSeparator();
    if (auto* tools = playerToolsOf (editor.processor))
        menu.addSubMenu ("MIDI controllers", createMidiControllersMenu (tools->midiLearn, editor.processor));
    if (auto* zoomable = dynamic_cast<ZoomableEditor*> (&editor))
        menu.addSubMenu ("Zoom", zoomable->createZoomMenu());
    return menu;
}

// Maps a menu result back to a sound: with 64 programs, 1 to 64 choose programs 0 to 63, and
// higher IDs count from firstUserSoundItemId. An ID in neither range loads nothing, as when the
// menu is dismissed.
void SoundBrowser::runSoundMenuItem (int itemId, const PresetAlert& alert)
{
    if (itemId > 0 && itemId <= programs.size())
        return chooseSound (itemId - 1);

    // The folder is read again: the player may have changed it while the menu was open.
    const auto userSounds = scanPresetFolder (userSoundFolder(), format.extension).allSounds();
    const auto index = itemId - firstUserSoundItemId;
    if (juce::isPositiveAndBelow (index, (int) userSounds.size()))
        loadUserSound (userSounds[(size_t) index], alert);
}

void SoundBrowser::loadUserSound (const juce::File& sound, const PresetAlert& alert)
{
    // After a failure currentUserSound keeps its former value, so the steppers go on from where
    // they were; the header is refreshed in both cases.
    if (const auto loaded = loadSoundFile (editor.processor, sound); loaded.failed())
        alert (TRANS ("Error whilst loading"), loaded.getErrorMessage());
    else
        currentUserSound = sound;
    showLoadedSound();
    editor.repaint (nameArea);
}

void SoundBrowser::completePresetSave (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                       const PresetAlert& alert, const OverwriteQuestion& ask)
{
    // The editor may have been closed while the file dialog was open.
    if (browser == nullptr)
        return;
    if (! needsOverwriteQuestion (chosen, browser->format))
        return savePreset (browser->editor.processor, chosen, browser->format, alert);

    // The answer can come after this function has returned, so the file and the alert are captured
    // by value. The browser is checked once more, as it may have gone while the question was
    // shown.
    ask (presetFileFor (chosen, browser->format), [browser, chosen, alert]
         {
             if (browser != nullptr)
                 savePreset (browser->editor.processor, chosen, browser->format, alert);
         });
}

void SoundBrowser::completePresetLoad (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                       const PresetAlert& alert)
{
    // When loading fails, the remembered sound and the display stay as they are.
    if (browser != nullptr && loadPreset (browser->editor.processor, chosen, alert))
    {
        // A file from the player's folder is where the steppers go on from; any other file is not
        // among the sounds they step through, so they go on from the bank.
        browser->currentUserSound = chosen;
        browser->showLoadedSound();
    }
}

void SoundBrowser::choosePresetToSave()
{
    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;
    // The chooser opens in the folder whose sounds the menu lists, made for the first sound saved.
    createUserPresetFolder (format.programName);
    // The weak reference lets the dialog outlive the browser; a plain this would dangle if the
    // editor closed first.
    chooseFile ("Save preset", proposedPresetFile(), format.filePattern(), chooserFlags,
                [browser = juce::WeakReference<SoundBrowser> (this)] (const juce::File& chosen) { completePresetSave (browser, chosen); });
}

void SoundBrowser::choosePresetToLoad()
{
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooseFile ("Load preset", format.folder(), format.filePattern(), chooserFlags,
                [browser = juce::WeakReference<SoundBrowser> (this)] (const juce::File& chosen) { completePresetLoad (browser, chosen); });
}

void SoundBrowser::showSoundMenu()
{
    createSoundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (soundNameButton),
                                     [browser = juce::WeakReference<SoundBrowser> (this)] (int chosen)
                                     {
                                         if (browser != nullptr)
                                             browser->runSoundMenuItem (chosen);
                                     });
}

// The factory bank and then the player's sounds, in the sound menu's order, as one ring.
void SoundBrowser::stepSound (int delta)
{
    // The folder is read at every step, so sounds saved or deleted meanwhile are taken into
    // account.
    const auto userSounds = scanPresetFolder (userSoundFolder(), format.extension).allSounds();
    const auto factoryCount = programs.size();
    const auto count = factoryCount + static_cast<int> (userSounds.size());

    // An empty, deleted or outside file is not found in the list, and the position falls back to
    // the bank's current program.
    const auto userSound = std::find (userSounds.begin(), userSounds.end(), currentUserSound);
    const auto position = userSound != userSounds.end() ? factoryCount + static_cast<int> (userSound - userSounds.begin())
                                                        : programs.current();

    // Adding count keeps the sum from going negative. With 10 factory and 3 user sounds, a step
    // back from 0 gives (0 - 1 + 13) % 13 = 12, the user sound at index 2, and a step forward from
    // 12 gives 0. The ring must hold at least one sound, or this divides by zero.
    const auto next = (position + delta + count) % count;
    if (next < factoryCount)
        chooseSound (next);
    else
        loadUserSound (userSounds[static_cast<std::size_t> (next - factoryCount)], showPresetWarning);
}

void SoundBrowser::chooseSound (int program)
{
    // Forgetting the user sound makes stepSound count from the bank again; otherwise the next step
    // would go on from the old file.
    currentUserSound = juce::File();
    programs.choose (program);
    showLoadedSound();
    editor.repaint (nameArea);
}

// The host may change parameters on the audio thread, where components must not be touched. The
// asynchronous update moves the repaint to the message thread and merges a burst of changes into
// one.
void SoundBrowser::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    triggerAsyncUpdate();
}

// Changes beyond single parameter values, such as another program, take the same route.
void SoundBrowser::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    triggerAsyncUpdate();
}

void SoundBrowser::handleAsyncUpdate()
{
    // The text is not stored: paint() composes it anew, so repainting its area is enough to show
    // the new name or the modified mark.
    editor.repaint (nameArea);
}
} // namespace tovrakolt
