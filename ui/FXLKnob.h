#pragma once

#include "ui/Knob.h"

namespace tovrakolt
{
// A rotary knob of the effect: dragging up or right raises the value; the slider covers the whole
// knob and the look and feel keeps its bottom 13 pixels free for the caption.
class FXLKnob : public Knob
{
public:
    explicit FXLKnob (const juce::String& captionText, const juce::String& fullName = {})
        : Knob (captionText, fullName, { juce::Slider::RotaryHorizontalVerticalDrag, false, 9.5f })
    {
    }
};
} // namespace tovrakolt
