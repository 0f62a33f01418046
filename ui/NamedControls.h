#pragma once

#include "ui/MidiLearnMenus.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// A control with its part in MIDI learn: a right-click opens its learn menu instead of reaching
// the control, and it is outlined while it waits for a controller.
template <typename Control>
class LearningControl : public Control
{
public:
    using Control::Control;

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (! learning.takeMouseEvent (event, true))
            Control::mouseDown (event);
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (! learning.takeMouseEvent (event, false))
            Control::mouseDrag (event);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (! learning.takeMouseEvent (event, false))
            Control::mouseUp (event);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        learning.paintWaitingOutline (g);
    }

    ControllerLearning learning { *this };
};

// Controls that tell their full name and current value, as "Cutoff: 1.25 kHz", in their tooltip.
// The name is the component's title, which screen readers announce as well; the value text is the
// one the attached parameter gives, units included. Once attached to MIDI learn, each also opens
// its learn menu on a right-click and names its controller after that text, "Cutoff: 1.25 kHz — CC 74".
class NamedSlider : public LearningControl<juce::Slider>
{
public:
    juce::String getTooltip() override;
};

class NamedComboBox : public LearningControl<juce::ComboBox>
{
public:
    juce::String getTooltip() override;
    // The box's text label lets the mouse through to the box, so hovering over the text finds the
    // box's own tooltip; the box opens its menu on a click as before.
    void lookAndFeelChanged() override;
};

// An on/off switch whose tooltip reads its state with the words given, e.g. "Trigger: MIDI".
class NamedToggle : public LearningControl<juce::ToggleButton>
{
public:
    NamedToggle (const juce::String& onWord, const juce::String& offWord);
    juce::String getTooltip() override;

private:
    juce::String onText, offText;
};

// Fills a combo box with the parameter's own choices; item IDs count from 1 in choice order, so
// item index == choice index, as the combo box attachment expects.
void addChoiceItems (juce::ComboBox& box, const juce::RangedAudioParameter& parameter);
} // namespace tovrakolt
