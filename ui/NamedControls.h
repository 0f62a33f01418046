#pragma once

#include "ui/MidiLearnMenus.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// Controls that tell their full name and current value, as "Cutoff: 1.25 kHz", in their tooltip.
// The name is the component's title, which screen readers announce as well; the value text is the
// one the attached parameter gives, units included. Once attached to MIDI learn, each also opens
// its learn menu on a right-click and names its controller after that text, "Cutoff: 1.25 kHz — CC 74".
class NamedSlider : public juce::Slider
{
public:
    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;

    ControllerLearning learning { *this };
};

class NamedComboBox : public juce::ComboBox
{
public:
    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    // The box's text label lets the mouse through to the box, so hovering over the text finds the
    // box's own tooltip; the box opens its menu on a click as before.
    void lookAndFeelChanged() override;

    ControllerLearning learning { *this };
};

// An on/off switch whose tooltip reads its state with the words given, e.g. "Trigger: MIDI".
class NamedToggle : public juce::ToggleButton
{
public:
    NamedToggle (const juce::String& onWord, const juce::String& offWord);
    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;

    ControllerLearning learning { *this };

private:
    juce::String onText, offText;
};

// Fills a combo box with the parameter's own choices; item IDs count from 1 in choice order, so
// item index == choice index, as the combo box attachment expects.
void addChoiceItems (juce::ComboBox& box, const juce::RangedAudioParameter& parameter);
} // namespace tovrakolt
