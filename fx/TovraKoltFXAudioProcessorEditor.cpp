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
    : ZoomableEditor (owner), effectProcessor (owner), controls (owner.parameters, effectParameterTable)
{
    setLookAndFeel (&laf);
    setSize (std::accumulate (columnWidths.begin(), columnWidths.end(), 0), headerHeight + numRows * gridRowHeight);

    controls.addAndMakeVisibleIn (*this);
    // The look and feel draws the switch named "midi" as the MIDI/AUTO trigger switch.
    controls.toggleFor (ids::envelopeMidi).setName ("midi");
    enableZoom();
}

TovraKoltFXAudioProcessorEditor::~TovraKoltFXAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

int TovraKoltFXAudioProcessorEditor::rowHeight() const noexcept
{
    return (getHeight() - headerHeight) / numRows;
}

juce::Rectangle<int> TovraKoltFXAudioProcessorEditor::cell (int column, int row) const noexcept
{
    const int x = std::accumulate (columnWidths.begin(), columnWidths.begin() + column, 0);
    return { x, headerHeight + row * rowHeight(), columnWidths[(size_t) column], rowHeight() };
}

void TovraKoltFXAudioProcessorEditor::resized()
{
    controls.forEachKnob ([this] (auto placed) { placed.control.setBounds (cell (placed.parameter.slot.column, placed.parameter.slot.row)); });
    controls.forEachComboBox ([this] (auto placed)
    {
        const auto area = cell (placed.parameter.slot.column, placed.parameter.slot.row);
        placed.control.setBounds (area.getX() + 4, area.getY() + (area.getHeight() - comboHeight) / 2,
                                  area.getWidth() - 8, comboHeight);
    });

    // The switches form one row, centred in the envelope section's lower row.
    int numSwitches = 0;
    controls.forEachToggle ([&numSwitches] (auto) { ++numSwitches; });
    const int h = rowHeight();
    const int rowWidth = numSwitches * switchWidth + (numSwitches - 1) * switchGap;
    const int sectionWidth = getWidth() - envelopeSectionX;
    int switchX = envelopeSectionX + (sectionWidth - rowWidth) / 2;
    const int switchY = headerHeight + h + (h - switchHeight) / 2;
    controls.forEachToggle ([&switchX, switchY] (auto placed)
    {
        placed.control.setBounds (switchX, switchY, switchWidth, switchHeight);
        switchX += switchWidth + switchGap;
    });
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
