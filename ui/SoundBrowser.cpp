#include "ui/SoundBrowser.h"

#include "ui/EditorFrame.h"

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
constexpr int saveFromRight = 118;
constexpr int loadFromRight = 59;
constexpr int nextFromRight = saveFromRight + headerButtonGap + stepButtonWidth;
constexpr int previousFromRight = nextFromRight + headerButtonGap + stepButtonWidth;
} // namespace

SoundBrowser::SoundBrowser (juce::AudioProcessorEditor& editorToServe, FactoryPrograms& bank, PresetFormat presetFormat,
                            juce::Rectangle<int> areaOfName, std::function<void()> onSoundLoaded)
    : editor (editorToServe), programs (bank), format (presetFormat), nameArea (areaOfName),
      showLoadedSound (std::move (onSoundLoaded))
{
    saveButton.onClick = [this] { choosePresetToSave(); };
    loadButton.onClick = [this] { choosePresetToLoad(); };
    saveButton.setTooltip ("Save: writes the sound to a preset file");
    loadButton.setTooltip ("Load: reads a preset file");

    soundNameButton.setTitle ("Sound");
    soundNameButton.setTooltip ("Sound: click to choose one from the factory bank");
    soundNameButton.onClick = [this] { showSoundMenu(); };
    soundNameButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    previousSoundButton.setTitle ("Previous sound");
    previousSoundButton.setTooltip ("Previous sound of the factory bank");
    previousSoundButton.onClick = [this] { stepSound (-1); };
    nextSoundButton.setTitle ("Next sound");
    nextSoundButton.setTooltip ("Next sound of the factory bank");
    nextSoundButton.onClick = [this] { stepSound (1); };

    for (auto* button : std::initializer_list<juce::Button*> { &saveButton, &loadButton, &soundNameButton,
                                                               &previousSoundButton, &nextSoundButton })
        editor.addAndMakeVisible (*button);

    editor.processor.addListener (this);
}

SoundBrowser::~SoundBrowser()
{
    editor.processor.removeListener (this);
}

void SoundBrowser::layOut()
{
    const auto width = editor.getWidth();
    soundNameButton.setBounds (nameArea);
    previousSoundButton.setBounds (width - previousFromRight, headerButtonY, stepButtonWidth, headerButtonHeight);
    nextSoundButton.setBounds (width - nextFromRight, headerButtonY, stepButtonWidth, headerButtonHeight);
    saveButton.setBounds (width - saveFromRight, headerButtonY, fileButtonWidth, headerButtonHeight);
    loadButton.setBounds (width - loadFromRight, headerButtonY, fileButtonWidth, headerButtonHeight);
}

void SoundBrowser::paint (juce::Graphics& g) const
{
    editorframe::paintDescription (g, soundDescription(), nameArea.toFloat());
}

juce::String SoundBrowser::soundDescription() const
{
    const auto program = programs.current();
    auto text = programs.name (program);
    if (const auto category = programs.category (program); category.isNotEmpty())
        text = category + "  |  " + text;
    if (programs.isCurrentModified())
        text += "  (modified)";
    return text;
}

juce::File SoundBrowser::proposedPresetFile() const
{
    return format.folder().getChildFile (juce::File::createLegalFileName (programs.name (programs.current())) + format.extension);
}

juce::PopupMenu SoundBrowser::createSoundMenu() const
{
    // The bank lists its sounds category by category; each category gets a heading where it begins.
    juce::PopupMenu menu;
    juce::String category;
    const auto current = programs.current();

    for (int program = 0; program < programs.size(); ++program)
    {
        if (const auto next = programs.category (program); next != category)
        {
            category = next;
            menu.addSectionHeader (category);
        }
        menu.addItem (program + 1, programs.name (program), true, program == current);
    }
    return menu;
}

void SoundBrowser::completePresetSave (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                       const PresetAlert& alert)
{
    if (browser != nullptr)
        savePreset (browser->editor.processor, chosen, browser->format, alert);
}

void SoundBrowser::completePresetLoad (juce::WeakReference<SoundBrowser> browser, const juce::File& chosen,
                                       const PresetAlert& alert)
{
    if (browser != nullptr && loadPreset (browser->editor.processor, chosen, alert))
        browser->showLoadedSound();
}

void SoundBrowser::choosePresetToSave()
{
    // The chooser keeps itself alive through its own completion handler until that has run.
    auto chooser = std::make_shared<juce::FileChooser> ("Save preset", proposedPresetFile(), format.filePattern(), true);
    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (chooserFlags, [chooser, browser = juce::WeakReference<SoundBrowser> (this)] (const juce::FileChooser& fc)
                          { completePresetSave (browser, fc.getResult()); });
}

void SoundBrowser::choosePresetToLoad()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Load preset", format.folder(), format.filePattern(), true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (chooserFlags, [chooser, browser = juce::WeakReference<SoundBrowser> (this)] (const juce::FileChooser& fc)
                          { completePresetLoad (browser, fc.getResult()); });
}

void SoundBrowser::showSoundMenu()
{
    createSoundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (soundNameButton),
                                     [browser = juce::WeakReference<SoundBrowser> (this)] (int chosen)
                                     {
                                         if (browser != nullptr && chosen > 0)
                                             browser->chooseSound (chosen - 1);
                                     });
}

void SoundBrowser::stepSound (int delta)
{
    const auto count = programs.size();
    chooseSound ((programs.current() + delta + count) % count);
}

void SoundBrowser::chooseSound (int program)
{
    programs.choose (program);
    showLoadedSound();
    editor.repaint (nameArea);
}

void SoundBrowser::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    triggerAsyncUpdate();
}

void SoundBrowser::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    triggerAsyncUpdate();
}

void SoundBrowser::handleAsyncUpdate()
{
    editor.repaint (nameArea);
}
} // namespace tovrakolt
