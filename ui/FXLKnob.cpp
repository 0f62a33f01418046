#include "ui/FXLKnob.h"

#include "ui/TovraLAFBase.h"

namespace tovrakolt
{
FXLKnob::FXLKnob (const juce::String& captionText)
    : caption (captionText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    addAndMakeVisible (slider);
}

FXLKnob::~FXLKnob() = default;

void FXLKnob::paint (juce::Graphics& g)
{
    // The caption strip is 13 high even for a lower knob; only its part inside the knob shows.
    drawKnobCaption (g, caption,
                     juce::Rectangle<float> (0.0f, (float) getHeight() - 13.0f, (float) getWidth(), 13.0f),
                     9.5f);
}

void FXLKnob::resized()
{
    slider.setBounds (getLocalBounds());
}
} // namespace tovrakolt
