#include "synth/TovraKoltAudioProcessorEditor.h"

#include "synth/TovraKoltAudioProcessor.h"
#include "ui/EditorFrame.h"

#include <numeric>

namespace tovrakolt
{
namespace
{
// The header's name line of the sound browser; it names the current sound and opens the bank's menu.
const juce::Rectangle<int> soundNameArea { 140, 0, 420, 34 };
} // namespace

TovraKoltAudioProcessorEditor::TovraKoltAudioProcessorEditor (TovraKoltAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), processorRef (owner), controls (owner.parameters, synthParameterTable),
      soundBrowser (*this, owner.programs, synthPresetFormat, soundNameArea, [this] { updateControlsFromParameters(); })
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

    setSize (std::accumulate (columnWidths.begin(), columnWidths.end(), 0), headerHeight + numRows * gridRowHeight);
}

TovraKoltAudioProcessorEditor::~TovraKoltAudioProcessorEditor()
{
    randomizeButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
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
    soundBrowser.paint (g);
}

void TovraKoltAudioProcessorEditor::resized()
{
    controls.forEachKnob ([this] (auto placed) { placed.control.setBounds (cell (placed.parameter.slot.column, placed.parameter.slot.row)); });
    controls.forEachComboBox ([this] (auto placed)
    {
        const auto c = cell (placed.parameter.slot.column, placed.parameter.slot.row);
        placed.control.setBounds (c.getX() + 4, c.getY() + (c.getHeight() - 22) / 2, c.getWidth() - 8, 22);
    });

    const auto randomizeCell = cell (0, 4);
    randomizeButton.setBounds (randomizeCell.getX() + 6, randomizeCell.getY() + (randomizeCell.getHeight() - 32) / 2,
                               randomizeCell.getWidth() - 12, 32);

    soundBrowser.layOut();
}

void TovraKoltAudioProcessorEditor::updateControlsFromParameters()
{
    controls.showParameterValues (processorRef.parameters);
}
} // namespace tovrakolt
