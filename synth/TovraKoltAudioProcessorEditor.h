#pragma once

#include "synth/Presets.h"
#include "synth/SynthParameters.h"
#include "ui/LKnob.h"
#include "ui/ParameterControls.h"
#include "ui/SoundBrowser.h"
#include "ui/TovraLAF.h"
#include "ui/ZoomableEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tovrakolt
{
class TovraKoltAudioProcessor;

// The synthesizer's editor: a dark header with the title and the sound browser (the current sound's
// name and tuning, a menu of the factory bank, the player's own sounds and the tuning entries,
// buttons to step through the bank, SAVE and LOAD), above a light panel holding one
// control per parameter and the Randomize button, on a grid of ten columns and six rows, and below
// it the playing row (voice mode, LFO, wheels, pressure and velocity) in equal cells of its own.
// Every control is attached to its parameter, so the editor holds no sound state of its own.
class TovraKoltAudioProcessorEditor : public ZoomableEditor
{
public:
    static constexpr int headerHeight = 34;
    static constexpr int gridRowHeight = 92;
    static constexpr std::array<int, 10> columnWidths { 95, 95, 95, 95, 22, 95, 95, 22, 95, 95 };
    static constexpr int numRows = gridRowsOf (synthParameterTable); // the grid's rows and the playing row
    static constexpr int playingRow = numRows - 1;
    static constexpr int playingRowCells = columnsInRowOf (synthParameterTable, playingRow);

    explicit TovraKoltAudioProcessorEditor (TovraKoltAudioProcessor&);
    ~TovraKoltAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Sets every knob and combo box from its parameter's current value at once, without waiting for
    // the attachments to deliver changes.
    void updateControlsFromParameters();

    int rowHeight() const noexcept;
    // A cell of the grid, or of the playing row's own equal cells.
    juce::Rectangle<int> cell (int column, int row) const noexcept;

private:
    TovraKoltAudioProcessor& processorRef;

    TovraLAF laf;

    ParameterControls<LKnob> controls;

    juce::TextButton randomizeButton;

public:
    SoundBrowser soundBrowser;

private:
    // Tooltips show inside the editor, in the standalone window and in a plug-in host alike.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessorEditor)
};
} // namespace tovrakolt
