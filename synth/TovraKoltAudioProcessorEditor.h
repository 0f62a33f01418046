#pragma once

#include "synth/Presets.h"
#include "ui/LKnob.h"
#include "ui/NamedControls.h"
#include "ui/TovraLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tovrakolt
{
class TovraKoltAudioProcessor;

// The synthesizer's editor: a dark header with the title, the current sound's name (a menu of the
// factory bank), buttons to step through the bank, SAVE and LOAD, above a light panel holding one
// control per parameter and the Randomize button, on a grid of ten columns and six rows. Every
// control is attached to its parameter, so the editor holds no sound state of its own.
class TovraKoltAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::AudioProcessorListener,
                                      private juce::AsyncUpdater
{
public:
    static constexpr int headerHeight = 34;
    static constexpr int numRows = 6;
    static constexpr std::array<int, 10> columnWidths { 95, 95, 95, 95, 22, 95, 95, 22, 95, 95 };

    explicit TovraKoltAudioProcessorEditor (TovraKoltAudioProcessor&);
    ~TovraKoltAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Sets every knob and combo box from its parameter's current value at once, without waiting for
    // the attachments to deliver changes.
    void updateControlsFromParameters();

    int rowHeight() const noexcept;
    juce::Rectangle<int> cell (int column, int row) const noexcept;

    // The header's description line: the current sound's category and name, marked once any
    // parameter has moved away from that sound.
    juce::String soundDescription() const;

    // Where SAVE's chooser starts: the current sound's name in the preset folder.
    juce::File proposedPresetFile() const;

    // The factory bank under a heading per category, the current sound ticked; item IDs are program + 1.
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
    struct KnobSlot
    {
        LKnob& knob;
        const char* parameterId;
        int column, row;
    };

    struct ComboSlot
    {
        juce::ComboBox& box;
        const char* parameterId;
        const char* fullName;
        int column, row;
    };

    std::array<KnobSlot, 27> knobSlots() noexcept;
    std::array<ComboSlot, 10> comboSlots() noexcept;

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

    NamedComboBox o1WaveA, o1OctA, o1WaveB, o1OctB;
    LKnob o1Morph { "O1 Morph", "OSC1 Morph" }, o1Detune { "O1 Detune", "OSC1 Detune" };
    NamedComboBox o2WaveA, o2OctA, o2WaveB, o2OctB;
    LKnob o2Morph { "O2 Morph", "OSC2 Morph" }, o2Detune { "O2 Detune", "OSC2 Detune" };
    LKnob oscMix { "OSC Mix" }, drive { "Drive" }, fm { "FM" }, spread { "Spread" };
    LKnob filterCutoff { "Cutoff" }, filterResonance { "Resonance" };
    NamedComboBox filterType, resonanceCurve;
    LKnob filterAttack { "Flt Attack", "Filter Attack" }, filterDecay { "Flt Decay", "Filter Decay" };
    LKnob filterSustain { "Flt Sustain", "Filter Sustain" }, filterRelease { "Flt Release", "Filter Release" };
    LKnob filterFade { "Flt Fade", "Filter Fade" }, filterDepth { "Flt Depth", "Filter Depth" };
    LKnob ampVolume { "Volume" }, ampVelocity { "Velocity" };
    LKnob ampAttack { "Amp Attack" }, ampDecay { "Amp Decay" };
    LKnob ampSustain { "Amp Sustain" }, ampRelease { "Amp Release" };
    LKnob ampFade { "Amp Fade" };
    LKnob chorusWet { "Chorus Wet" }, chorusTime { "Chorus Time" }, chorusRate { "Chorus Rate" };
    LKnob glide { "Glide" };

    juce::TextButton randomizeButton, saveButton { "SAVE" }, loadButton { "LOAD" };
    SoundNameButton soundNameButton;
    juce::TextButton previousSoundButton { "<" }, nextSoundButton { ">" };

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 27> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 10> comboBoxAttachments;

    // Tooltips show inside the editor, in the standalone window and in a plug-in host alike.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessorEditor)
};
} // namespace tovrakolt
