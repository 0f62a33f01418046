/*
 * Lays out and paints a slider with a caption strip at the bottom, both governed by the Style
 * given at construction. A press that lands on the knob outside its slider is passed to the
 * slider's learn menu.
 */
#include "ui/Knob.h"

#include "ui/TovraLAFBase.h"

#include <algorithm>

namespace tovrakolt
{
Knob::Knob (const juce::String& captionText, const juce::String& fullName, Style knobStyle)
    : caption (captionText), style (knobStyle)
{
    slider.setSliderStyle (style.sliderStyle);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setTitle (fullName.isNotEmpty() ? fullName : captionText);
    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // In a knob 10 high, the style with the slider above gets a strip of 10 from y = 0; the other
    // keeps 13, starting at y = -3.
    const auto strip = style.sliderAboveCaption ? std::min (height, (float) captionStrip) : (float) captionStrip;
    drawKnobCaption (g, caption, { 0.0f, height - strip, width, strip }, style.captionFontHeight);
}

void Knob::parentHierarchyChanged()
{
    slider.setPopupDisplayEnabled (true, false, getTopLevelComponent());
}

void Knob::mouseDown (const juce::MouseEvent& event)
{
    slider.learning.takeMouseEvent (event, true);
}

void Knob::resized()
{
    slider.setBounds (style.sliderAboveCaption ? getLocalBounds().withTrimmedBottom (captionStrip) : getLocalBounds());
}
} // namespace tovrakolt
