#pragma once

#include "synth/Presets.h"
#include "ui/LKnob.h"
#include "ui/TovraLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tovrakolt
{
class TovraKoltAudioProcessor;

// The synthesizer's editor: a dark header with the title, SAVE and LOAD above a light panel holding
// one control per parameter and the Randomize button, on a grid of ten columns and six rows. Every
// control is attached to its parameter, so the editor holds no sound state of its own.
class TovraKoltAudioProcessorEditor : public juce::AudioProcessorEditor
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

    // What the SAVE and LOAD choosers do with the chosen file. A chooser can outlive the editor (the
    // standalone window's "Reset to default state" replaces editor and processor while it is open),
    // so the editor is held weakly: once it is gone, its processor may be gone too, and the chosen
    // file is left alone.
    using SafeEditor = juce::Component::SafePointer<TovraKoltAudioProcessorEditor>;
    static void completePresetSave (SafeEditor editor, const juce::File& chosen,
                                    const PresetAlert& alert = showPresetWarning);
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
        int column, row;
    };

    std::array<KnobSlot, 27> knobSlots() noexcept;
    std::array<ComboSlot, 10> comboSlots() noexcept;

    void choosePresetToSave();
    void choosePresetToLoad();

    TovraKoltAudioProcessor& processorRef;

    TovraLAF laf;

    juce::ComboBox o1WaveA, o1OctA, o1WaveB, o1OctB;
    LKnob o1Morph { "O1 Morph" }, o1Detune { "O1 Detune" };
    juce::ComboBox o2WaveA, o2OctA, o2WaveB, o2OctB;
    LKnob o2Morph { "O2 Morph" }, o2Detune { "O2 Detune" };
    LKnob oscMix { "OSC Mix" }, drive { "Drive" }, fm { "FM" }, spread { "Spread" };
    LKnob filterCutoff { "Cutoff" }, filterResonance { "Resonance" };
    juce::ComboBox filterType, resonanceCurve;
    LKnob filterAttack { "Flt Attack" }, filterDecay { "Flt Decay" };
    LKnob filterSustain { "Flt Sustain" }, filterRelease { "Flt Release" };
    LKnob filterFade { "Flt Fade" }, filterDepth { "Flt Depth" };
    LKnob ampVolume { "Volume" }, ampVelocity { "Velocity" };
    LKnob ampAttack { "Amp Attack" }, ampDecay { "Amp Decay" };
    LKnob ampSustain { "Amp Sustain" }, ampRelease { "Amp Release" };
    LKnob ampFade { "Amp Fade" };
    LKnob chorusWet { "Chorus Wet" }, chorusTime { "Chorus Time" }, chorusRate { "Chorus Rate" };
    LKnob glide { "Glide" };

    juce::TextButton randomizeButton, saveButton { "SAVE" }, loadButton { "LOAD" };

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 27> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 10> comboBoxAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltAudioProcessorEditor)
};
} // namespace tovrakolt
