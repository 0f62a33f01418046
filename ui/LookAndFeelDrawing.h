#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing that TovraLAF and FXTovraLAF have in common. Each look-and-feel class overrides the
// framework method and calls the function here, so the two programs draw these parts identically.
namespace tovrakolt::drawing
{
// Sets the combo box and popup menu colour identifiers of both look-and-feel classes.
void setSharedColours (juce::LookAndFeel_V4& lookAndFeel);

void rotaryKnob (juce::Graphics& g, int x, int y, int width, int height,
                 float sliderPos, float rotaryStartAngle, float rotaryEndAngle);

void comboBox (juce::Graphics& g, int width, int height, bool isButtonDown, bool isPopupActive);
juce::Font comboBoxFont();
void positionComboBoxText (juce::ComboBox& box, juce::Label& label);

void label (juce::Graphics& g, const juce::Label& label, const juce::Font& font);
juce::Font labelFont();

void textEditorBackground (juce::Graphics& g, int width, int height);

// The body and outline of a text button; returns the body rectangle for any further decoration.
juce::Rectangle<float> buttonBackground (juce::Graphics& g, const juce::Button& button,
                                         bool isHighlighted, bool isDown);

// The caption under a knob, in the knob's own font height.
void knobCaption (juce::Graphics& g, const juce::String& caption,
                  juce::Rectangle<float> area, float fontHeight);
} // namespace tovrakolt::drawing
