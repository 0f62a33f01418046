#pragma once

#include "ui/Knob.h"

namespace tovrakolt
{
// A rotary knob of the synthesizer: the slider follows the mouse's angle around its centre and
// leaves a 13-pixel strip at the bottom for the caption.
class LKnob : public Knob
{
public:
    explicit LKnob (const juce::String& captionText, const juce::String& fullName = {})
        : Knob (captionText, fullName, { juce::Slider::Rotary, true, 9.0f })
    {
    }
};
} // namespace tovrakolt
