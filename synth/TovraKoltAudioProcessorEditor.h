#pragma once

#include "synth/Presets.h"
#include "synth/SynthParameters.h"
#include "ui/LKnob.h"
#include "ui/ParameterControls.h"
#include "ui/TovraLAF.h"
#include "ui/ZoomableEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tovrakolt
{
class TovraKoltAudioProcessor;

// The synthesizer's editor: a dark header with the title, the current sound's name (a menu of the
// factory bank), buttons to step through the bank, SAVE and LOAD, above a light panel holding one
// control per parameter and the Randomize button, on a grid of ten columns and six rows, and below
// it the playing row (voice mode, LFO, wheels, pressure and velocity) in equal cells of its own.
// Every control is attached to its parameter, so the editor holds no sound state of its own.
class TovraKoltAudioProcessorEditor : public ZoomableEditor,
                                      private juce::AudioProcessorListener,
                                      private juce::AsyncUpdater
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

    // The header's description line: the current sound's category and name, marked once any
    // parameter or the tuning has moved away from that sound, and the tuning unless it is equal
    // temperament.
    juce::String soundDescription() const;

    // Where SAVE's chooser starts: the current sound's name in the preset folder.
    juce::File proposedPresetFile() const;

    // The factory bank under a heading per category, the current sound ticked, then the tuning
    // entries; the bank's item IDs are program + 1.
    juce::PopupMenu createSoundMenu() const;

    // What the SAVE and LOAD choosers do with the chosen file. A chooser can outlive the editor (the
    // standalone window's "Reset to default state" replaces editor and processor while it is open),
    // so the editor is held weakly: once it is gone, its processor may be gone too, and the chosen
    // file is left alone.
    using SafeEditor = juce::Component::SafePointer<TovraKoltAudioProcessorEditor>;
    // Saving asks first when the preset file is not the file chosen (a name typed without the
    // extension) and exists already; the chooser asked about the chosen one itself.
    static void completePresetSave (SafeEditor editor, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning,
                                    const OverwriteQuestion& ask = askBeforeOverwriting);
    static void completePresetLoad (SafeEditor editor, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning);

private:
    void choosePresetToSave();
    void choosePresetToLoad();
    void showSoundMenu();
    void stepSound (int delta);
    void chooseSound (int program);

    // Any parameter or program change may change the description; it is repainted on the message thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void handleAsyncUpdate() override;

    // Clickable and focusable, but drawn by the editor's own header painting.
    struct SoundNameButton : public juce::Button
    {
        SoundNameButton() : juce::Button ("Sound") {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    TovraKoltAudioProcessor& processorRef;

    TovraLAF laf;

    ParameterControls<LKnob> controls;

    juce::TextButton randomizeButton, saveButton { "SAVE" }, loadButton { "LOAD" };
    SoundNameButton soundNameButton;
    juce::TextButton previousSoundButton { "<" }, nextSoundButton { ">" };

    // Tooltips show inside the editor, in the standalone window and in a plug-in host alike.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessorEditor)
};
} // namespace tovrakolt
