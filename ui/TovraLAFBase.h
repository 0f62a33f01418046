#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
// What both programs draw identically: metallic knobs with a blue value arc, silver-grey combo
// boxes with a blue arrow, grey monospaced labels, the text editor background, and the colours the
// framework's own combo box and popup menu code reads. TovraLAF and FXTovraLAF derive from it and
// add their own buttons and popup menus.
class TovraLAFBase : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

protected:
    TovraLAFBase();

    // The body and outline of a text button; returns the body rectangle for any further decoration.
    static juce::Rectangle<float> drawButtonBody (juce::Graphics&, const juce::Button&,
                                                  bool isHighlighted, bool isDown);

    // The button's text over the whole button, centred, in the font and colour already set (faint
    // while the button is disabled).
    static void drawCentredButtonText (juce::Graphics&, const juce::TextButton&, bool useEllipsis);

    // A popup menu item's text, 10 in from both sides of the item, in the font and colour already set.
    static void drawPopupMenuItemText (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraLAFBase)
};

// The caption under a knob of either program, in the knob's own font height.
void drawKnobCaption (juce::Graphics&, const juce::String& caption, juce::Rectangle<float> area, float fontHeight);
} // namespace tovrakolt
