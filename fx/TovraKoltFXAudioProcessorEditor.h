#pragma once

#include "fx/TovraKoltFXAudioProcessor.h"
#include "ui/FXLKnob.h"
#include "ui/FXTovraLAF.h"
#include "ui/ParameterControls.h"
#include "ui/SoundBrowser.h"
#include "ui/ZoomableEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tovrakolt
{
// The effect's editor: a dark header with the title and the sound browser above a light panel with
// six titled sections (drive, filter, chorus, the filter envelope and the filter LFO, output) holding
// one control per parameter, each attached to its parameter by ID.
class TovraKoltFXAudioProcessorEditor : public ZoomableEditor
{
public:
    explicit TovraKoltFXAudioProcessorEditor (TovraKoltFXAudioProcessor& owner);
    ~TovraKoltFXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Column widths of the layout grid; columns 1, 4, 8, 15 and 19 are gutters between the sections.
    static constexpr std::array<int, 21> columnWidths { 95, 22, 95, 95, 22, 95, 95, 95, 22, 80, 80, 80,
                                                        80, 80, 80, 22, 80, 80, 80, 22, 80 };
    static constexpr std::array<int, 5> gutterColumns { 1, 4, 8, 15, 19 };
    static constexpr int headerHeight = 34;
    static constexpr int titleHeight = 16; // the strip above the controls where the sections' titles are
    static constexpr int gridRowHeight = 95;
    static constexpr int numRows = gridRowsOf (effectParameterTable);

    struct Section
    {
        const char* title;
        int firstColumn, lastColumn;
        bool modulatesCutoff; // tinted green, as the envelope's switch
    };
    static constexpr std::array<Section, 6> sections { {
        { "DRIVE", 0, 0, false },
        { "FILTER", 2, 3, false },
        { "CHORUS", 5, 7, false },
        { "FILTER ENVELOPE", 9, 14, true },
        { "FILTER LFO", 16, 18, true },
        { "OUTPUT", 20, 20, false },
    } };

    // Where a section's title is written, above its controls.
    juce::Rectangle<int> titleArea (const Section&) const noexcept;

private:
    int columnX (int column) const noexcept;
    int rowHeight() const noexcept;
    juce::Rectangle<int> cell (int column, int row) const noexcept;
    void placeSwitches();

    TovraKoltFXAudioProcessor& effectProcessor;

    // Declared before the controls so that it is built first and destroyed last.
    FXTovraLAF laf;

    ParameterControls<FXLKnob> controls;

public:
    SoundBrowser soundBrowser;

private:
    // Tooltips show inside the editor, in the standalone window and in a plug-in host alike.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltFXAudioProcessorEditor)
};
} // namespace tovrakolt
