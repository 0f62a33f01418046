#include "synth/TovraKoltAudioProcessorEditor.h"

#include "app/FileDialog.h"
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "ui/EditorFrame.h"

#include <numeric>

namespace tovrakolt
{
namespace
{
constexpr int editorWidth = 804;
constexpr int editorHeight = 586;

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
    : juce::AudioProcessorEditor (owner), processorRef (owner)
{
    setLookAndFeel (&laf);

    for (const auto& slot : comboSlots())
    {
        addChoiceItems (slot.box, *processorRef.parameters.getParameter (slot.parameterId));
        slot.box.setTitle (slot.fullName);
    }

    for (auto* box : { &o1WaveA, &o1OctA, &o1WaveB, &o1OctB, &o2WaveA, &o2OctA, &o2WaveB, &o2OctB })
        addAndMakeVisible (*box);
    for (auto* knob : { &o1Morph, &o1Detune, &o2Morph, &o2Detune, &oscMix, &drive, &fm, &spread,
                        &filterCutoff, &filterResonance })
        addAndMakeVisible (*knob);
    addAndMakeVisible (filterType);
    addAndMakeVisible (resonanceCurve);
    for (auto* knob : { &filterAttack, &filterDecay, &filterSustain, &filterRelease, &filterFade, &filterDepth,
                        &ampVolume, &ampVelocity, &ampAttack, &ampDecay, &ampSustain, &ampRelease, &ampFade,
                        &chorusWet, &chorusTime, &chorusRate, &glide })
        addAndMakeVisible (*knob);

    randomizeButton.setButtonText ("Randomize");
    randomizeButton.setTooltip ("Randomize: a new random sound; resonance, volume, chorus and glide stay");
    randomizeButton.setLookAndFeel (&laf);
    addAndMakeVisible (randomizeButton);
    randomizeButton.onClick = [this, excludedIds = randomizeExcludedIds()]
    {
        juce::Random random; // freshly and differently started on every click
        randomizeParameters (processorRef.parameters, random, excludedIds);
    };

    const auto knobs = knobSlots();
    for (size_t i = 0; i < knobs.size(); ++i)
        sliderAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.parameters, knobs[i].parameterId, knobs[i].knob.slider);

    const auto boxes = comboSlots();
    for (size_t i = 0; i < boxes.size(); ++i)
        comboBoxAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processorRef.parameters, boxes[i].parameterId, boxes[i].box);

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
    setSize (editorWidth, editorHeight);
}

TovraKoltAudioProcessorEditor::~TovraKoltAudioProcessorEditor()
{
    processorRef.removeListener (this);
    for (auto* button : { &saveButton, &loadButton, &previousSoundButton, &nextSoundButton })
        button->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

std::array<TovraKoltAudioProcessorEditor::KnobSlot, 27> TovraKoltAudioProcessorEditor::knobSlots() noexcept
{
    return { {
        { o1Morph, ids::o1Morph, 2, 0 },
        { o1Detune, ids::o1Detune, 2, 1 },
        { o2Morph, ids::o2Morph, 2, 2 },
        { o2Detune, ids::o2Detune, 2, 3 },
        { oscMix, ids::oscMix, 3, 0 },
        { drive, ids::drive, 3, 1 },
        { fm, ids::fm, 3, 2 },
        { spread, ids::spread, 3, 3 },
        { filterCutoff, ids::filterCutoff, 5, 0 },
        { filterResonance, ids::filterResonance, 6, 0 },
        { filterAttack, ids::filterAttack, 5, 2 },
        { filterDecay, ids::filterDecay, 6, 2 },
        { filterSustain, ids::filterSustain, 5, 3 },
        { filterRelease, ids::filterRelease, 6, 3 },
        { filterFade, ids::filterFade, 5, 4 },
        { filterDepth, ids::filterDepth, 6, 4 },
        { ampVolume, ids::ampVolume, 8, 0 },
        { ampVelocity, ids::ampVelocity, 9, 0 },
        { ampAttack, ids::ampAttack, 8, 2 },
        { ampDecay, ids::ampDecay, 9, 2 },
        { ampSustain, ids::ampSustain, 8, 3 },
        { ampRelease, ids::ampRelease, 9, 3 },
        { ampFade, ids::ampFade, 8, 4 },
        { chorusWet, ids::chorusWet, 0, 5 },
        { chorusTime, ids::chorusTime, 1, 5 },
        { chorusRate, ids::chorusRate, 2, 5 },
        { glide, ids::glide, 3, 5 },
    } };
}

std::array<TovraKoltAudioProcessorEditor::ComboSlot, 10> TovraKoltAudioProcessorEditor::comboSlots() noexcept
{
    return { {
        { o1WaveA, ids::o1WaveA, "OSC1 Wave A", 0, 0 },
        { o1OctA, ids::o1OctA, "OSC1 Octave A", 1, 0 },
        { o1WaveB, ids::o1WaveB, "OSC1 Wave B", 0, 1 },
        { o1OctB, ids::o1OctB, "OSC1 Octave B", 1, 1 },
        { o2WaveA, ids::o2WaveA, "OSC2 Wave A", 0, 2 },
        { o2OctA, ids::o2OctA, "OSC2 Octave A", 1, 2 },
        { o2WaveB, ids::o2WaveB, "OSC2 Wave B", 0, 3 },
        { o2OctB, ids::o2OctB, "OSC2 Octave B", 1, 3 },
        { filterType, ids::filterType, "Filter Type", 5, 1 },
        { resonanceCurve, ids::resonanceCurve, "Resonance Curve", 6, 1 },
    } };
}

int TovraKoltAudioProcessorEditor::rowHeight() const noexcept
{
    return (getHeight() - headerHeight) / numRows;
}

juce::Rectangle<int> TovraKoltAudioProcessorEditor::cell (int column, int row) const noexcept
{
    const auto x = std::accumulate (columnWidths.begin(), columnWidths.begin() + column, 0);
    const auto h = rowHeight();
    return { x, headerHeight + row * h, columnWidths[(size_t) column], h };
}

void TovraKoltAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Gutters between the oscillator, filter and amplifier blocks.
    editorframe::paintPanel (g, getWidth(), getHeight(), { 380, 592 });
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
    return text;
}

void TovraKoltAudioProcessorEditor::resized()
{
    for (const auto& slot : knobSlots())
        slot.knob.setBounds (cell (slot.column, slot.row));

    for (const auto& slot : comboSlots())
    {
        const auto c = cell (slot.column, slot.row);
        slot.box.setBounds (c.getX() + 4, c.getY() + (c.getHeight() - 22) / 2, c.getWidth() - 8, 22);
    }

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

    for (const auto& slot : knobSlots())
        slot.knob.slider.setValue (parameters.getRawParameterValue (slot.parameterId)->load(),
                                   juce::sendNotificationAsync);

    for (const auto& slot : comboSlots())
        slot.box.setSelectedItemIndex ((int) parameters.getRawParameterValue (slot.parameterId)->load(),
                                       juce::sendNotificationAsync);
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
    return menu;
}

void TovraKoltAudioProcessorEditor::showSoundMenu()
{
    createSoundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (soundNameButton),
                                     [editor = SafeEditor (this)] (int chosen)
                                     {
                                         if (editor != nullptr && chosen > 0)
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
