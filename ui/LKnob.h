#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
// A rotary knob of the synthesizer: the slider follows the mouse's angle around its centre and
// leaves a 13-pixel strip at the bottom for the caption.
class LKnob : public juce::Component
{
public:
    explicit LKnob (const juce::String& captionText);
    ~LKnob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Public so that the editor can attach it to a parameter.
    juce::Slider slider;

private:
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LKnob)
};
} // namespace tovrakolt
