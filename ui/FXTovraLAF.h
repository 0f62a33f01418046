/*
 * Declares the drawing and layout hooks JUCE calls for components that use this look and feel. The
 * hooks are told the component and its state on each call, and the class adds no data members, so
 * one instance can serve many components. JUCE does not take ownership of it, so it must outlive
 * the components it is set on.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
// The effect's look and feel: the synthesizer's design with plainer buttons and popup menus, and
// on/off switches drawn as labelled pills with a sliding dot.
class FXTovraLAF : public juce::LookAndFeel_V4
{
public:
    FXTovraLAF();

    // The definition ignores backgroundColour, so a button's own colour settings have no effect on
    // its body.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // A button named "midi" gets its own colours and texts.
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // JUCE calls this when a combo box is resized, to place the label inside it.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // The position runs from 0 to 1 between the two angles, which are in radians clockwise from
    // the top: 0.5 lies halfway between them.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXTovraLAF)
};
} // namespace tovrakolt
