#include "ui/NamedControls.h"

namespace tovrakolt
{
juce::String NamedSlider::getTooltip()
{
    return getTitle() + ": " + getTextFromValue (getValue()) + learning.tooltipSuffix();
}

void NamedSlider::mouseDown (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, true))
        juce::Slider::mouseDown (event);
}

void NamedSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, false))
        juce::Slider::mouseDrag (event);
}

void NamedSlider::mouseUp (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, false))
        juce::Slider::mouseUp (event);
}

void NamedSlider::paintOverChildren (juce::Graphics& g)
{
    learning.paintWaitingOutline (g);
}

juce::String NamedComboBox::getTooltip()
{
    return getTitle() + ": " + getText() + learning.tooltipSuffix();
}

void NamedComboBox::mouseDown (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, true))
        juce::ComboBox::mouseDown (event);
}

void NamedComboBox::mouseDrag (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, false))
        juce::ComboBox::mouseDrag (event);
}

void NamedComboBox::mouseUp (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, false))
        juce::ComboBox::mouseUp (event);
}

void NamedComboBox::paintOverChildren (juce::Graphics& g)
{
    learning.paintWaitingOutline (g);
}

void NamedComboBox::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    for (auto* child : getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child))
            text->setInterceptsMouseClicks (false, false);
}

NamedToggle::NamedToggle (const juce::String& onWord, const juce::String& offWord)
    : onText (onWord), offText (offWord)
{
}

juce::String NamedToggle::getTooltip()
{
    return getTitle() + ": " + (getToggleState() ? onText : offText) + learning.tooltipSuffix();
}

void NamedToggle::mouseDown (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, true))
        juce::ToggleButton::mouseDown (event);
}

void NamedToggle::mouseDrag (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, false))
        juce::ToggleButton::mouseDrag (event);
}

void NamedToggle::mouseUp (const juce::MouseEvent& event)
{
    if (! learning.takeMouseEvent (event, false))
        juce::ToggleButton::mouseUp (event);
}

void NamedToggle::paintOverChildren (juce::Graphics& g)
{
    learning.paintWaitingOutline (g);
}

void addChoiceItems (juce::ComboBox& box, const juce::RangedAudioParameter& parameter)
{
    const auto choices = parameter.getAllValueStrings();
    for (int i = 0; i < choices.size(); ++i)
        box.addItem (choices[i], i + 1);
}
} // namespace tovrakolt
