#pragma once

#include "fx/TovraKoltFXAudioProcessor.h"
#include "ui/FXLKnob.h"
#include "ui/FXTovraLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tovrakolt
{
// The effect's editor: a dark header above a light panel with four sections (drive, filter, chorus,
// filter envelope) holding one control per parameter, each attached to its parameter by ID.
class TovraKoltFXAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TovraKoltFXAudioProcessorEditor (TovraKoltFXAudioProcessor& owner);
    ~TovraKoltFXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Column widths of the layout grid; columns 1, 4 and 8 are gutters between the sections.
    static constexpr std::array<int, 15> columnWidths { 95, 22, 95, 95, 22, 95, 95, 95, 22, 80, 80, 80, 80, 80, 80 };
    static constexpr int headerHeight = 34;
    static constexpr int editorHeight = 224;

private:
    int rowHeight() const noexcept;
    juce::Rectangle<int> cell (int column, int row) const noexcept;

    TovraKoltFXAudioProcessor& effectProcessor;

    // Declared before the controls so that it is built first and destroyed last.
    FXTovraLAF laf;

    FXLKnob driveKnob { "Drive" };
    FXLKnob cutoffKnob { "Cutoff" };
    FXLKnob resonanceKnob { "Resonance" };
    juce::ComboBox filterTypeBox;
    juce::ComboBox resonanceCurveBox;
    FXLKnob chorusWetKnob { "Wet" };
    FXLKnob chorusTimeKnob { "Time" };
    FXLKnob chorusRateKnob { "Rate" };
    FXLKnob attackKnob { "Attack" };
    FXLKnob decayKnob { "Decay" };
    FXLKnob sustainKnob { "Sustain" };
    FXLKnob releaseKnob { "Release" };
    FXLKnob amountKnob { "Amount" };
    FXLKnob retriggerKnob { "Retrigger" };
    juce::ToggleButton envelopeSwitch;
    juce::ToggleButton midiSwitch;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::unique_ptr<SliderAttachment> driveAttachment, cutoffAttachment, resonanceAttachment,
        chorusWetAttachment, chorusTimeAttachment, chorusRateAttachment,
        attackAttachment, decayAttachment, sustainAttachment, releaseAttachment,
        amountAttachment, retriggerAttachment;
    std::unique_ptr<ComboBoxAttachment> filterTypeAttachment, resonanceCurveAttachment;
    std::unique_ptr<ButtonAttachment> envelopeOnAttachment, envelopeMidiAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltFXAudioProcessorEditor)
};
} // namespace tovrakolt
