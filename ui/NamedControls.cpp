/*
 * Composes the tooltips from title, current value and learned controller each time they are asked
 * for, so they need no updating when a value changes.
 */
#include "ui/NamedControls.h"

namespace tovrakolt
{
juce::String NamedSlider::getTooltip()
{
    return getTitle() + ": " + getTextFromValue (getValue()) + learning.tooltipSuffix();
}

juce::String NamedComboBox::getTooltip()
{
    return getTitle() + ": " + getText() + learning.tooltipSuffix();
}

void NamedComboBox::lookAndFeelChanged()
{
    // The base class makes a new label for the new look, so the mouse setting has to follow this
    // call each time.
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

void addChoiceItems (juce::ComboBox& box, const juce::RangedAudioParameter& parameter)
{
    const auto choices = parameter.getAllValueStrings();
    // JUCE keeps item ID 0 for "nothing selected".
    for (int i = 0; i < choices.size(); ++i)
        box.addItem (choices[i], i + 1);
}
} // namespace tovrakolt
