#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
// A rotary knob of the effect: dragging up or right raises the value; the slider covers the whole
// knob and the look and feel keeps its bottom 13 pixels free for the caption.
class FXLKnob : public juce::Component
{
public:
    explicit FXLKnob (const juce::String& captionText);
    ~FXLKnob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Public so that the editor can attach it to a parameter.
    juce::Slider slider;

private:
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXLKnob)
};
} // namespace tovrakolt
