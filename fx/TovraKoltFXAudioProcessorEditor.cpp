#include "fx/TovraKoltFXAudioProcessorEditor.h"

#include "app/ParameterIds.h"
#include "ui/EditorFrame.h"
#include "ui/Palette.h"

#include <numeric>

namespace tovrakolt
{
namespace
{
constexpr int comboHeight = 22;
constexpr int switchWidth = 90;
constexpr int switchHeight = 26;
constexpr int switchGap = 12;
constexpr int envelopeSectionX = 636; // the envelope section runs from column 9 to the right edge
} // namespace

TovraKoltFXAudioProcessorEditor::TovraKoltFXAudioProcessorEditor (TovraKoltFXAudioProcessor& owner)
    : AudioProcessorEditor (owner), effectProcessor (owner)
{
    setLookAndFeel (&laf);
    setSize (std::accumulate (columnWidths.begin(), columnWidths.end(), 0), editorHeight);

    for (auto* knob : { &driveKnob, &cutoffKnob, &resonanceKnob, &chorusWetKnob, &chorusTimeKnob, &chorusRateKnob,
                        &attackKnob, &decayKnob, &sustainKnob, &releaseKnob, &amountKnob, &retriggerKnob })
        addAndMakeVisible (*knob);

    auto& state = effectProcessor.parameters;

    addChoiceItems (filterTypeBox, *state.getParameter (ids::filterType));
    filterTypeBox.setTitle ("Filter Type");
    addAndMakeVisible (filterTypeBox);
    addChoiceItems (resonanceCurveBox, *state.getParameter (ids::resonanceCurve));
    resonanceCurveBox.setTitle ("Resonance Curve");
    addAndMakeVisible (resonanceCurveBox);

    envelopeSwitch.setButtonText ("ENV");
    envelopeSwitch.setTitle ("Envelope");
    addAndMakeVisible (envelopeSwitch);
    // The look and feel draws the switch named "midi" as the MIDI/AUTO trigger switch.
    midiSwitch.setName ("midi");
    midiSwitch.setButtonText ("MIDI");
    midiSwitch.setTitle ("Envelope Trigger");
    addAndMakeVisible (midiSwitch);

    driveAttachment = std::make_unique<SliderAttachment> (state, ids::drive, driveKnob.slider);
    cutoffAttachment = std::make_unique<SliderAttachment> (state, ids::filterCutoff, cutoffKnob.slider);
    resonanceAttachment = std::make_unique<SliderAttachment> (state, ids::filterResonance, resonanceKnob.slider);
    chorusWetAttachment = std::make_unique<SliderAttachment> (state, ids::chorusWet, chorusWetKnob.slider);
    chorusTimeAttachment = std::make_unique<SliderAttachment> (state, ids::chorusTime, chorusTimeKnob.slider);
    chorusRateAttachment = std::make_unique<SliderAttachment> (state, ids::chorusRate, chorusRateKnob.slider);
    attackAttachment = std::make_unique<SliderAttachment> (state, ids::envelopeAttack, attackKnob.slider);
    decayAttachment = std::make_unique<SliderAttachment> (state, ids::envelopeDecay, decayKnob.slider);
    sustainAttachment = std::make_unique<SliderAttachment> (state, ids::envelopeSustain, sustainKnob.slider);
    releaseAttachment = std::make_unique<SliderAttachment> (state, ids::envelopeRelease, releaseKnob.slider);
    amountAttachment = std::make_unique<SliderAttachment> (state, ids::envelopeAmount, amountKnob.slider);
    retriggerAttachment = std::make_unique<SliderAttachment> (state, ids::envelopeRetrigger, retriggerKnob.slider);
    filterTypeAttachment = std::make_unique<ComboBoxAttachment> (state, ids::filterType, filterTypeBox);
    resonanceCurveAttachment = std::make_unique<ComboBoxAttachment> (state, ids::resonanceCurve, resonanceCurveBox);
    envelopeOnAttachment = std::make_unique<ButtonAttachment> (state, ids::envelopeOn, envelopeSwitch);
    envelopeMidiAttachment = std::make_unique<ButtonAttachment> (state, ids::envelopeMidi, midiSwitch);
}

TovraKoltFXAudioProcessorEditor::~TovraKoltFXAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

int TovraKoltFXAudioProcessorEditor::rowHeight() const noexcept
{
    return (getHeight() - headerHeight) / 2;
}

juce::Rectangle<int> TovraKoltFXAudioProcessorEditor::cell (int column, int row) const noexcept
{
    const int x = std::accumulate (columnWidths.begin(), columnWidths.begin() + column, 0);
    return { x, headerHeight + row * rowHeight(), columnWidths[(size_t) column], rowHeight() };
}

void TovraKoltFXAudioProcessorEditor::resized()
{
    driveKnob.setBounds (cell (0, 0));
    cutoffKnob.setBounds (cell (2, 0));
    resonanceKnob.setBounds (cell (3, 0));
    chorusWetKnob.setBounds (cell (5, 0));
    chorusTimeKnob.setBounds (cell (6, 0));
    chorusRateKnob.setBounds (cell (7, 0));
    attackKnob.setBounds (cell (9, 0));
    decayKnob.setBounds (cell (10, 0));
    sustainKnob.setBounds (cell (11, 0));
    releaseKnob.setBounds (cell (12, 0));
    amountKnob.setBounds (cell (13, 0));
    retriggerKnob.setBounds (cell (14, 0));

    const auto placeCombo = [] (juce::ComboBox& box, juce::Rectangle<int> area)
    {
        box.setBounds (area.getX() + 4, area.getY() + (area.getHeight() - comboHeight) / 2,
                       area.getWidth() - 8, comboHeight);
    };
    placeCombo (filterTypeBox, cell (2, 1));
    placeCombo (resonanceCurveBox, cell (3, 1));

    // The two switches form one pair, centred in the envelope section's lower row.
    const int h = rowHeight();
    const int pairWidth = switchWidth + switchGap + switchWidth;
    const int sectionWidth = getWidth() - envelopeSectionX;
    const int switchX = envelopeSectionX + (sectionWidth - pairWidth) / 2;
    const int switchY = headerHeight + h + (h - switchHeight) / 2;
    envelopeSwitch.setBounds (switchX, switchY, switchWidth, switchHeight);
    midiSwitch.setBounds (switchX + switchWidth + switchGap, switchY, switchWidth, switchHeight);
}

void TovraKoltFXAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();

    // Gutters after the drive, filter and chorus sections.
    editorframe::paintPanel (g, width, getHeight(), { 95, 307, 614 });
    g.setColour (palette::envGreen.withAlpha ((juce::uint8) 0x0B));
    g.fillRect (envelopeSectionX, headerHeight, width - envelopeSectionX, getHeight() - headerHeight);

    editorframe::paintHeader (g, width, true);
    editorframe::paintDescription (g, "Stereo Drive + Filter + Chorus  |  Filter Envelope",
                                   juce::Rectangle<float> (145.0f, 0.0f, (float) (width - 155), 34.0f));
}

void TovraKoltFXAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    g.setFont (palette::monospacedFont (8.5f));
    g.setColour (palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C));
    g.drawText ("DRIVE", juce::Rectangle<float> (0.0f, 36.0f, 95.0f, 12.0f), juce::Justification::centred, false);
    g.drawText ("FILTER", juce::Rectangle<float> (117.0f, 36.0f, 190.0f, 12.0f), juce::Justification::centred, false);
    g.drawText ("CHORUS", juce::Rectangle<float> (329.0f, 36.0f, 285.0f, 12.0f), juce::Justification::centred, false);
    g.setColour (palette::envGreen.withAlpha ((juce::uint8) 0xB2));
    g.drawText ("FILTER ENVELOPE", juce::Rectangle<float> ((float) envelopeSectionX, 36.0f, width - (float) envelopeSectionX, 12.0f),
                juce::Justification::centred, false);
}
} // namespace tovrakolt
