#include "synth/TovraKoltAudioProcessorEditor.h"

#include "app/FileDialog.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningMenu.h"
#include "ui/EditorFrame.h"

#include <numeric>

namespace tovrakolt
{
namespace
{

// The header's description line; it names the current sound and opens the bank's menu.
const juce::Rectangle<int> descriptionArea { 140, 0, 420, 34 };

// Header buttons, placed from the editor's right edge: the two sound steppers sit in the free space
// between the description and SAVE.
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

TovraKoltAudioProcessorEditor::TovraKoltAudioProcessorEditor (TovraKoltAudioProcessor& owner)
    : ZoomableEditor (owner), processorRef (owner), controls (owner.parameters, synthParameterTable)
{
    setLookAndFeel (&laf);

    controls.addAndMakeVisibleIn (*this);

    randomizeButton.setButtonText ("Randomize");
    randomizeButton.setTooltip ("Randomize: a new random sound; resonance, volume, chorus and glide stay");
    randomizeButton.setLookAndFeel (&laf);
    addAndMakeVisible (randomizeButton);
    randomizeButton.onClick = [this, excludedIds = randomizeExcludedIds()]
    {
        juce::Random random; // freshly and differently started on every click
        randomizeParameters (processorRef.parameters, random, excludedIds);
    };

    for (auto* button : { &saveButton, &loadButton })
    {
        button->setLookAndFeel (&laf);
        addAndMakeVisible (*button);
    }
    saveButton.onClick = [this] { choosePresetToSave(); };
    loadButton.onClick = [this] { choosePresetToLoad(); };
    saveButton.setTooltip ("Save: writes the sound to a preset file");
    loadButton.setTooltip ("Load: reads a preset file");

    soundNameButton.setTitle ("Sound");
    soundNameButton.setTooltip ("Sound: click to choose one from the factory bank");
    soundNameButton.onClick = [this] { showSoundMenu(); };
    soundNameButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (soundNameButton);

    previousSoundButton.setTitle ("Previous sound");
    previousSoundButton.setTooltip ("Previous sound of the factory bank");
    previousSoundButton.onClick = [this] { stepSound (-1); };
    nextSoundButton.setTitle ("Next sound");
    nextSoundButton.setTooltip ("Next sound of the factory bank");
    nextSoundButton.onClick = [this] { stepSound (1); };
    for (auto* button : { &previousSoundButton, &nextSoundButton })
    {
        button->setLookAndFeel (&laf);
        addAndMakeVisible (*button);
    }

    processorRef.addListener (this);
    setSize (std::accumulate (columnWidths.begin(), columnWidths.end(), 0), headerHeight + numRows * gridRowHeight);
    enableZoom();
}

TovraKoltAudioProcessorEditor::~TovraKoltAudioProcessorEditor()
{
    processorRef.removeListener (this);
    for (auto* button : { &saveButton, &loadButton, &previousSoundButton, &nextSoundButton })
        button->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

int TovraKoltAudioProcessorEditor::rowHeight() const noexcept
{
    return (getHeight() - headerHeight) / numRows;
}

juce::Rectangle<int> TovraKoltAudioProcessorEditor::cell (int column, int row) const noexcept
{
    const auto h = rowHeight();
    if (row == playingRow)
    {
        const auto left = column * getWidth() / playingRowCells;
        const auto right = (column + 1) * getWidth() / playingRowCells;
        return { left, headerHeight + row * h, right - left, h };
    }
    const auto x = std::accumulate (columnWidths.begin(), columnWidths.begin() + column, 0);
    return { x, headerHeight + row * h, columnWidths[(size_t) column], h };
}

void TovraKoltAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Gutters between the oscillator, filter and amplifier blocks; the playing row runs across them.
    const auto playingRowTop = cell (0, playingRow).getY();
    editorframe::paintPanel (g, getWidth(), getHeight(), { 380, 592 }, playingRowTop);
    editorframe::paintRowRule (g, getWidth(), playingRowTop);
    editorframe::paintHeader (g, getWidth(), false);
    editorframe::paintDescription (g, soundDescription(), descriptionArea.toFloat());
}

juce::String TovraKoltAudioProcessorEditor::soundDescription() const
{
    const auto program = processorRef.getCurrentProgram();
    auto text = processorRef.getProgramName (program);
    if (const auto category = processorRef.getProgramCategory (program); category.isNotEmpty())
        text = category + "  |  " + text;
    if (processorRef.isCurrentProgramModified())
        text += "  (modified)";
    if (const auto tuning = processorRef.getTuningName(); tuning.isNotEmpty())
        text += "  |  Tuning: " + tuning;
    return text;
}

void TovraKoltAudioProcessorEditor::resized()
{
    controls.forEachKnob ([this] (auto placed) { placed.control.setBounds (cell (placed.parameter.slot.column, placed.parameter.slot.row)); });
    controls.forEachComboBox ([this] (auto placed)
    {
        const auto& slot = placed.parameter.slot;
        auto c = cell (slot.column, slot.row);
        // Two boxes sharing a cell take a half each.
        if (slot.part == CellPart::upperHalf)
            c = c.withHeight (c.getHeight() / 2);
        else if (slot.part == CellPart::lowerHalf)
            c = c.withTrimmedTop (c.getHeight() / 2);
        placed.control.setBounds (c.getX() + 4, c.getY() + (c.getHeight() - 22) / 2, c.getWidth() - 8, 22);
    });

    const auto randomizeCell = cell (0, 4);
    randomizeButton.setBounds (randomizeCell.getX() + 6, randomizeCell.getY() + (randomizeCell.getHeight() - 32) / 2,
                               randomizeCell.getWidth() - 12, 32);

    soundNameButton.setBounds (descriptionArea);
    previousSoundButton.setBounds (getWidth() - previousFromRight, headerButtonY, stepButtonWidth, headerButtonHeight);
    nextSoundButton.setBounds (getWidth() - nextFromRight, headerButtonY, stepButtonWidth, headerButtonHeight);
    saveButton.setBounds (getWidth() - saveFromRight, headerButtonY, fileButtonWidth, headerButtonHeight);
    loadButton.setBounds (getWidth() - loadFromRight, headerButtonY, fileButtonWidth, headerButtonHeight);
}

void TovraKoltAudioProcessorEditor::updateControlsFromParameters()
{
    auto& parameters = processorRef.parameters;

    controls.forEachKnob ([&parameters] (auto placed)
    {
        placed.control.slider.setValue (parameters.getRawParameterValue (placed.parameter.id)->load(), juce::sendNotificationAsync);
    });
    controls.forEachComboBox ([&parameters] (auto placed)
    {
        placed.control.setSelectedItemIndex ((int) parameters.getRawParameterValue (placed.parameter.id)->load(),
                                             juce::sendNotificationAsync);
    });
}

void TovraKoltAudioProcessorEditor::completePresetSave (SafeEditor editor, const juce::File& chosen,
                                                        const PresetAlert& alert, const OverwriteQuestion& ask)
{
    if (editor == nullptr)
        return;
    if (! needsOverwriteQuestion (chosen))
        return savePreset (editor->processorRef, chosen, alert);

    ask (presetFileFor (chosen), [editor, chosen, alert]
         {
             if (editor != nullptr)
                 savePreset (editor->processorRef, chosen, alert);
         });
}

void TovraKoltAudioProcessorEditor::completePresetLoad (SafeEditor editor, const juce::File& chosen,
                                                        const PresetAlert& alert)
{
    if (editor != nullptr && loadPreset (editor->processorRef, chosen, alert))
        editor->updateControlsFromParameters();
}

void TovraKoltAudioProcessorEditor::choosePresetToSave()
{
    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
    chooseFile ("Save preset", proposedPresetFile(), "*.tkpreset", chooserFlags,
                [editor = SafeEditor (this)] (const juce::File& chosen) { completePresetSave (editor, chosen); });
}

void TovraKoltAudioProcessorEditor::choosePresetToLoad()
{
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooseFile ("Load preset", defaultPresetFolder(), "*.tkpreset", chooserFlags,
                [editor = SafeEditor (this)] (const juce::File& chosen) { completePresetLoad (editor, chosen); });
}

juce::File TovraKoltAudioProcessorEditor::proposedPresetFile() const
{
    const auto name = processorRef.getProgramName (processorRef.getCurrentProgram());
    return defaultPresetFolder().getChildFile (juce::File::createLegalFileName (name) + presetFileExtension);
}

juce::PopupMenu TovraKoltAudioProcessorEditor::createSoundMenu() const
{
    // The bank lists its sounds category by category; each category gets a heading where it begins.
    juce::PopupMenu menu;
    juce::String category;
    const auto current = processorRef.getCurrentProgram();

    for (int program = 0; program < processorRef.getNumPrograms(); ++program)
    {
        if (const auto next = processorRef.getProgramCategory (program); next != category)
        {
            category = next;
            menu.addSectionHeader (category);
        }
        menu.addItem (program + 1, processorRef.getProgramName (program), true, program == current);
    }
    menu.addSeparator();
    addTuningEntries (menu, processorRef);
    return menu;
}

void TovraKoltAudioProcessorEditor::showSoundMenu()
{
    createSoundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (soundNameButton),
                                     [editor = SafeEditor (this)] (int chosen)
                                     {
                                         if (editor != nullptr && chosen > 0 && chosen <= editor->processorRef.getNumPrograms())
                                             editor->chooseSound (chosen - 1);
                                     });
}

void TovraKoltAudioProcessorEditor::stepSound (int delta)
{
    const auto count = processorRef.getNumPrograms();
    chooseSound ((processorRef.getCurrentProgram() + delta + count) % count);
}

void TovraKoltAudioProcessorEditor::chooseSound (int program)
{
    processorRef.setCurrentProgram (program);
    updateControlsFromParameters();
    repaint (descriptionArea);
}

void TovraKoltAudioProcessorEditor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    triggerAsyncUpdate();
}

void TovraKoltAudioProcessorEditor::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    triggerAsyncUpdate();
}

void TovraKoltAudioProcessorEditor::handleAsyncUpdate()
{
    repaint (descriptionArea);
}
} // namespace tovrakolt
