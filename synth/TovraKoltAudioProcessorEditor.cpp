#include "synth/TovraKoltAudioProcessorEditor.h"

#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "ui/Palette.h"

#include <numeric>

namespace tovrakolt
{
namespace
{
constexpr int editorWidth = 804;
constexpr int editorHeight = 586;

constexpr juce::uint32 headerColour = 0xFF141820;
constexpr juce::uint32 panelColour = 0xFFCDD2DA;
constexpr juce::uint32 gutterColour = 0xFFC5CAD5;

// The two narrow columns that separate the oscillator, filter and amplifier blocks.
constexpr std::array<int, 2> gutterXs { 380, 592 };
constexpr int gutterWidth = 22;

constexpr const char* description = "16-Voice Morphing Synth  |  2 OSC + FM  |  Multimode Filter  |  Chorus";

const juce::StringArray waveItems { "Sine", "Tri", "Saw", "Square", "Noise" };
const juce::StringArray octaveItems { "-2", "-1", "0", "+1", "+2" };
const juce::StringArray filterTypeItems { "LP12", "LP24", "LP24+", "BP", "HP" };
const juce::StringArray resonanceCurveItems { "Quadratic", "Cubic" };

// Item IDs count from 1 in the parameter's choice order, so item index == choice index.
void addItems (juce::ComboBox& box, const juce::StringArray& items)
{
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}
} // namespace

TovraKoltAudioProcessorEditor::TovraKoltAudioProcessorEditor (TovraKoltAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), processorRef (owner)
{
    setLookAndFeel (&laf);

    for (auto* box : { &o1WaveA, &o1WaveB, &o2WaveA, &o2WaveB })
        addItems (*box, waveItems);
    for (auto* box : { &o1OctA, &o1OctB, &o2OctA, &o2OctB })
        addItems (*box, octaveItems);
    addItems (filterType, filterTypeItems);
    addItems (resonanceCurve, resonanceCurveItems);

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

    setSize (editorWidth, editorHeight);
}

TovraKoltAudioProcessorEditor::~TovraKoltAudioProcessorEditor()
{
    saveButton.setLookAndFeel (nullptr);
    loadButton.setLookAndFeel (nullptr);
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
        { o1WaveA, ids::o1WaveA, 0, 0 },
        { o1OctA, ids::o1OctA, 1, 0 },
        { o1WaveB, ids::o1WaveB, 0, 1 },
        { o1OctB, ids::o1OctB, 1, 1 },
        { o2WaveA, ids::o2WaveA, 0, 2 },
        { o2OctA, ids::o2OctA, 1, 2 },
        { o2WaveB, ids::o2WaveB, 0, 3 },
        { o2OctB, ids::o2OctB, 1, 3 },
        { filterType, ids::filterType, 5, 1 },
        { resonanceCurve, ids::resonanceCurve, 6, 1 },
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
    using namespace palette;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto panelHeight = h - headerHeight;

    g.setColour (juce::Colour (panelColour));
    g.fillRect (0, headerHeight, w, panelHeight);

    g.setColour (juce::Colour (gutterColour));
    for (auto x : gutterXs)
        g.fillRect (x, headerHeight, gutterWidth, panelHeight);

    g.setColour (accentDark.withAlpha ((juce::uint8) 0x40));
    for (auto x : gutterXs)
    {
        g.fillRect (x, headerHeight, 1, panelHeight);
        g.fillRect (x + gutterWidth - 1, headerHeight, 1, panelHeight);
    }

    g.setColour (juce::Colour (headerColour));
    g.fillRect (0, 0, w, headerHeight);

    // The rule lies over the header's bottom two pixel rows.
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0xE6), 0.0f, (float) headerHeight,
                                             accentLight.withAlpha ((juce::uint8) 0x80), (float) w,
                                             (float) headerHeight, false));
    g.fillRect (0, headerHeight - 2, w, 2);

    g.setFont (monospacedFont (15.0f, juce::Font::bold));
    g.setColour (accent);
    g.drawText ("TOVRA", juce::Rectangle<float> (10.0f, 0.0f, 72.0f, 34.0f), juce::Justification::centredLeft, true);
    g.setColour (accentLight);
    g.drawText ("KOLT", juce::Rectangle<float> (57.0f, 0.0f, 55.0f, 34.0f), juce::Justification::centredLeft, true);

    g.setFont (monospacedFont (8.5f));
    g.setColour (subtitleGrey.withAlpha ((juce::uint8) 0x99));
    g.drawText (description, juce::Rectangle<float> (140.0f, 0.0f, 420.0f, 34.0f),
                juce::Justification::centredLeft, true);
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

    saveButton.setBounds (getWidth() - 118, 7, 52, 20);
    loadButton.setBounds (getWidth() - 59, 7, 52, 20);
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
                                                        const PresetAlert& alert)
{
    if (editor != nullptr)
        savePreset (editor->processorRef, chosen, alert);
}

void TovraKoltAudioProcessorEditor::completePresetLoad (SafeEditor editor, const juce::File& chosen,
                                                        const PresetAlert& alert)
{
    if (editor != nullptr && loadPreset (editor->processorRef, chosen, alert))
        editor->updateControlsFromParameters();
}

void TovraKoltAudioProcessorEditor::choosePresetToSave()
{
    // The chooser keeps itself alive through its own completion handler until that has run.
    auto chooser = std::make_shared<juce::FileChooser> ("Save preset", defaultPresetFolder(), "*.tkpreset", true);
    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (chooserFlags, [chooser, editor = SafeEditor (this)] (const juce::FileChooser& fc)
                          { completePresetSave (editor, fc.getResult()); });
}

void TovraKoltAudioProcessorEditor::choosePresetToLoad()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Load preset", defaultPresetFolder(), "*.tkpreset", true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (chooserFlags, [chooser, editor = SafeEditor (this)] (const juce::FileChooser& fc)
                          { completePresetLoad (editor, fc.getResult()); });
}
} // namespace tovrakolt
