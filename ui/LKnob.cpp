/*
 * Shows a rotary slider without a text box above a painted caption, both placed from the current
 * height.
 */
#include "ui/LKnob.h"

#include "ui/TovraLAFBase.h"

#include <algorithm>

namespace tovrakolt
{
LKnob::LKnob (const juce::String& captionText)
    : caption (captionText)
{
    slider.setSliderStyle (juce::Slider::Rotary);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    addAndMakeVisible (slider);
}

LKnob::~LKnob() = default;

void LKnob::paint (juce::Graphics& g)
{
    // At a height of 10 the caption takes all 10 pixels and resized() leaves the slider a height
    // of 0.
    const int strip = std::min (getHeight(), 13);
    drawKnobCaption (g, caption,
                     juce::Rectangle<float> (0.0f, (float) (getHeight() - strip), (float) getWidth(), (float) strip),
                     9.0f);
}

void LKnob::resized()
{
    slider.setBounds (0, 0, getWidth(), std::max (getHeight() - 13, 0));
}
} // namespace tovrakolt
