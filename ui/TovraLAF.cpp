#include "ui/TovraLAF.h"

#include "ui/LookAndFeelDrawing.h"
#include "ui/Palette.h"

#include <algorithm>

namespace tovrakolt
{
using juce::Colour;

TovraLAF::TovraLAF()
{
    drawing::setSharedColours (*this);
}

void TovraLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto body = drawing::buttonBackground (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // A faint gloss line along the top edge, dimmer while pressed.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 0x0A : 0x14)));
    g.drawLine (7.0f, 2.5f, body.getWidth() - 5.0f, 2.5f, 1.0f);
}

void TovraLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                               bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (palette::monospacedFont (10.5f, juce::Font::bold));
    g.setColour (shouldDrawButtonAsHighlighted ? palette::accentLight : palette::accent);
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight()),
                juce::Justification::centred, false);
}

void TovraLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    drawing::textEditorBackground (g, width, height);
}

void TovraLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (Colour (0xFF1C2030u));
    g.fillRect (0, 0, width, height);
    g.setColour (palette::accentDark.withAlpha ((juce::uint8) 0x99));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void TovraLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                  bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool,
                                  const juce::String& text, const juce::String&,
                                  const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (Colour (0xFF454A56u));
        g.fillRect (area.getX(), area.getY() + area.getHeight() / 2, area.getWidth(), 1);
        return;
    }

    if (isHighlighted && isActive)
    {
        g.setGradientFill (juce::ColourGradient (palette::accentDark, (float) area.getX(), 0.0f,
                                                 palette::accentDark.darker (0.2f), (float) area.getRight(), 0.0f,
                                                 false));
        g.fillRect (area);
    }

    const Colour textColour = isHighlighted ? juce::Colours::white : Colour (0xFFCDD2DAu);
    g.setColour (isActive ? textColour : textColour.withAlpha ((juce::uint8) 0x59));
    g.setFont (palette::monospacedFont (10.5f));
    g.drawText (text,
                juce::Rectangle<float> ((float) area.getX() + 10.0f, (float) area.getY(),
                                        (float) std::max (area.getWidth() - 20, 0), (float) std::max (area.getHeight(), 0)),
                juce::Justification::centredLeft, true);

    // The tick dot sits at the menu's left edge, not the item's.
    if (isTicked)
    {
        g.setColour (palette::accent);
        g.fillEllipse (4.0f, (float) (area.getY() + area.getHeight() / 2 - 3), 6.0f, 6.0f);
    }
}

void TovraLAF::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                             int, int, int, int, juce::ComboBox& box)
{
    drawing::comboBox (g, width, height, isButtonDown, box.isPopupActive());
}

juce::Font TovraLAF::getComboBoxFont (juce::ComboBox&)
{
    return drawing::comboBoxFont();
}

void TovraLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    drawing::positionComboBoxText (box, label);
}

void TovraLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawing::label (g, label, getLabelFont (label));
}

juce::Font TovraLAF::getLabelFont (juce::Label&)
{
    return drawing::labelFont();
}

void TovraLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                 float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                 juce::Slider&)
{
    drawing::rotaryKnob (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
}
} // namespace tovrakolt
