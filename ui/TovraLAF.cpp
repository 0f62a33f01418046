/*
 * Paints buttons and popup menus for the synthesizer, leaving the shared shapes and text placement
 * to helpers inherited from TovraLAFBase. Each callback sets the font and colour on the Graphics
 * before it calls a text helper, because those helpers draw with whatever is set. A menu item is
 * built up in layers: highlight, then text, then tick dot, each over the last.
 */
#include "ui/TovraLAF.h"

#include "ui/Palette.h"

namespace tovrakolt
{
using juce::Colour;

void TovraLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto body = drawButtonBody (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // A faint gloss line along the top edge, dimmer while pressed.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 0x0A : 0x14)));
    // The line ends 7 pixels in from both sides of the button, clear of the rounded corners: a
    // button 60 wide has a body 58 wide, so it runs from 7 to 53.
    g.drawLine (7.0f, 2.5f, body.getWidth() - 5.0f, 2.5f, 1.0f);
}

void TovraLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                               bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (palette::monospacedFont (10.5f, juce::Font::bold));
    // The colour has to be set before the helper runs, since the helper fades the current colour
    // for a disabled button.
    g.setColour (shouldDrawButtonAsHighlighted ? palette::accentLight : palette::accent);
    drawCentredButtonText (g, button, false);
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
    // A separator is a single line at half the item's height and returns early, so it gets no
    // highlight, text or dot.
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
    // An inactive item under the mouse gets white text at about 35 % opacity (0x59 of 255) but no
    // highlight bar.
    g.setColour (isActive ? textColour : textColour.withAlpha ((juce::uint8) 0x59));
    g.setFont (palette::monospacedFont (10.5f));
    drawPopupMenuItemText (g, area, text);

    // The tick dot sits at the menu's left edge, not the item's.
    if (isTicked)
    {
        g.setColour (palette::accent);
        // The 6-pixel dot is centred on the row: for an item at y 40 and 20 high it spans 47 to
        // 53.
        g.fillEllipse (4.0f, (float) (area.getY() + area.getHeight() / 2 - 3), 6.0f, 6.0f);
    }
}
} // namespace tovrakolt
