/*
 * Builds the synthesizer's window and binds it to the processor's parameters, then places
 * everything on a grid measured in pixels. The constructor wires the controls, the sound browser
 * and the random button, and only then sets the size, which makes the framework call the layout
 * code. That layout and the painting both take their positions from the same cell calculation, so
 * controls and background stay aligned. Sound changes go straight to the processor's parameters,
 * and the browser gets a callback that refreshes the controls from them.
 */
#include "synth/TovraKoltAudioProcessorEditor.h"

#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningMenu.h"
#include "ui/EditorFrame.h"

#include <numeric>

namespace tovrakolt
{
namespace
{
// The header's name line of the sound browser; it names the current sound and opens its menu.
const juce::Rectangle<int> soundNameArea { 140, 0, 420, 34 };

// The tuning is part of the sound: its entries end the sound menu, and the name line names it
// unless it is equal temperament.
SoundBrowser::ProgramEntries tuningEntriesOf (TovraKoltAudioProcessor& processor)
{
    // Both functions keep a reference to the processor, so it must outlive the browser. The name
    // is fetched on each call, so a changed tuning shows at the next one.
    return { [&processor] (juce::PopupMenu& menu) { addTuningEntries (menu, processor); },
             [&processor]
             {
                 const auto tuning = processor.getTuningName();
                 return tuning.isNotEmpty() ? "  |  Tuning: " + tuning : juce::String();
             } };
}
} // namespace

TovraKoltAudioProcessorEditor::TovraKoltAudioProcessorEditor (TovraKoltAudioProcessor& owner)
    : ZoomableEditor (owner), processorRef (owner), controls (owner.parameters, synthParameterTable, owner.getPlayerTools().midiLearn),
      soundBrowser (*this, owner.programs, synthPresetFormat, soundNameArea, [this] { updateControlsFromParameters(); },
                    tuningEntriesOf (owner))
{
    setLookAndFeel (&laf);

    controls.addAndMakeVisibleIn (*this);

    randomizeButton.setButtonText ("Randomize");
    randomizeButton.setTooltip ("Randomize: a new random sound; resonance, volume, chorus and glide stay");
    randomizeButton.setLookAndFeel (&laf);
    addAndMakeVisible (randomizeButton);
    // The excluded ids are gathered once, here, and the handler keeps them for every click.
    randomizeButton.onClick = [this, excludedIds = randomizeExcludedIds()]
    {
        juce::Random random; // freshly and differently started on every click
        randomizeParameters (processorRef.parameters, random, excludedIds);
    };

    setSize (std::accumulate (columnWidths.begin(), columnWidths.end(), 0), headerHeight + numRows * gridRowHeight);
    enableZoom();
}

TovraKoltAudioProcessorEditor::~TovraKoltAudioProcessorEditor()
{
    // The base component outlives the laf member, so the pointers to it are cleared while it still
    // exists.
    randomizeButton.setLookAndFeel (nullptr);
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
        // Both edges are rounded down from the same formula, so neighbouring cells meet without
        // gaps and the last ends at the full width.
        const auto left = column * getWidth() / playingRowCells;
        const auto right = (column + 1) * getWidth() / playingRowCells;
        return { left, headerHeight + row * h, right - left, h };
    }
    // Sums the widths to the left: column 5 starts at 4 * 95 + 22 = 402. The column must be a
    // valid index of columnWidths.
    const auto x = std::accumulate (columnWidths.begin(), columnWidths.begin() + column, 0);
    return { x, headerHeight + row * h, columnWidths[(size_t) column], h };
}

void TovraKoltAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Gutters between the oscillator, filter and amplifier blocks; the playing row runs across them.
    const auto playingRowTop = cell (0, playingRow).getY();
    // 380 and 592 are the left edges of the two 22-pixel columns, so they must change along with
    // columnWidths.
    editorframe::paintPanel (g, getWidth(), getHeight(), { 380, 592 }, playingRowTop);
    editorframe::paintRowRule (g, getWidth(), playingRowTop);
    editorframe::paintHeader (g, getWidth(), false);
    soundBrowser.paint (g);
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
        // Centres a 22-pixel box: in a 92-pixel row, halves of 46 put the two boxes 12 and 58
        // pixels below the cell's top.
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
