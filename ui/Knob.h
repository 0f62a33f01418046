#pragma once

#include "ui/NamedControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
// What the knobs of both programs share: a rotary slider without a text box, named for tooltips and
// screen readers and showing its value while it is dragged, with a short caption painted under it.
// LKnob and FXLKnob differ only in their Style.
class Knob : public juce::Component
{
public:
    ~Knob() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // The value bubble shown while dragging lives in the knob's window, not on the desktop.
    void parentHierarchyChanged() override;
    // A right-click on the caption opens the knob's learn menu, as one on the knob does.
    void mouseDown (const juce::MouseEvent&) override;

    // Public so that the editor can attach it to a parameter.
    NamedSlider slider;

protected:
    struct Style
    {
        juce::Slider::SliderStyle sliderStyle;
        // true: the slider ends above a caption strip of 13 (or the whole height, if lower);
        // false: the slider covers the knob and the caption strip is 13 high even in a lower knob.
        bool sliderAboveCaption;
        float captionFontHeight;
    };

    // An empty full name means the caption says it all.
    Knob (const juce::String& captionText, const juce::String& fullName, Style);

private:
    static constexpr int captionStrip = 13;

    juce::String caption;
    Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tovrakolt
