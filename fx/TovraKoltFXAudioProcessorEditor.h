#pragma once

#include "fx/TovraKoltFXAudioProcessor.h"
#include "ui/FXLKnob.h"
#include "ui/FXTovraLAF.h"
#include "ui/ParameterControls.h"
#include "ui/ZoomableEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tovrakolt
{
// The effect's editor: a dark header above a light panel with four sections (drive, filter, chorus,
// filter envelope) holding one control per parameter, each attached to its parameter by ID.
class TovraKoltFXAudioProcessorEditor : public ZoomableEditor
{
public:
    explicit TovraKoltFXAudioProcessorEditor (TovraKoltFXAudioProcessor& owner);
    ~TovraKoltFXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    // The section titles lie over the tops of the knobs, so they are painted after them.
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Column widths of the layout grid; columns 1, 4 and 8 are gutters between the sections.
    static constexpr std::array<int, 15> columnWidths { 95, 22, 95, 95, 22, 95, 95, 95, 22, 80, 80, 80, 80, 80, 80 };
    static constexpr int headerHeight = 34;
    static constexpr int gridRowHeight = 95;
    static constexpr int numRows = gridRowsOf (effectParameterTable);

private:
    int rowHeight() const noexcept;
    juce::Rectangle<int> cell (int column, int row) const noexcept;

    TovraKoltFXAudioProcessor& effectProcessor;

    // Declared before the controls so that it is built first and destroyed last.
    FXTovraLAF laf;

    ParameterControls<FXLKnob> controls;

    // Tooltips show inside the editor, in the standalone window and in a plug-in host alike.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltFXAudioProcessorEditor)
};
} // namespace tovrakolt
