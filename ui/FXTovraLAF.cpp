/*
 * Draws the effect's buttons, switches and popup menus, deriving shapes from the size of the
 * component or area it is given. Push buttons and menu items leave part of their drawing to shared
 * helpers, while a switch is drawn here in full. Nothing is stored between calls: each one reads
 * the state it needs from its arguments.
 */
#include "ui/FXTovraLAF.h"

#include "ui/Palette.h"

#include <algorithm>

namespace tovrakolt
{
using juce::Colour;

void FXTovraLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawButtonBody (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void FXTovraLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (palette::monospacedFont (10.5f));
    g.setColour (palette::accentLight);
    drawCentredButtonText (g, button, true);
}

// Paints back to front: body, outline, dot, glow, label. The pressed state is ignored, so only the
// toggle state and hovering change the look.
void FXTovraLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                   bool shouldDrawButtonAsHighlighted, bool)
{
    // The switch named "midi" is the trigger-source switch (MIDI or AUTO); any other reads its button
    // text with ON or OFF.
    const bool isMidiSwitch = button.getName() == "midi";
    // The component's name, not its visible text, selects the variant; renaming the component
    // changes its colours and its label.
    const Colour colour = isMidiSwitch ? palette::accent : palette::envGreen;
    const Colour glow = colour.withAlpha ((juce::uint8) (isMidiSwitch ? 0x44 : 0x33));
    const bool on = button.getToggleState();

    // Leaves a margin of 2 pixels on each side, which keeps the outline inside the component. A
    // button narrower than 4 pixels gets an empty body, not a negative one.
    const float w = (float) std::max (button.getWidth() - 4, 0);
    const float h = (float) std::max (button.getHeight() - 4, 0);
    const juce::Rectangle<float> body (2.0f, 2.0f, w, h);
    const float corner = h * 0.5f;

    g.setGradientFill (juce::ColourGradient (on ? colour.darker (0.1f) : Colour (0xFF3A4050u), 2.0f, 2.0f,
                                             on ? colour.darker (0.4f) : Colour (0xFF252A38u), 2.0f, h + 2.0f,
                                             false));
    g.fillRoundedRectangle (body, corner);

    if (on)
        g.setColour (colour.withAlpha ((juce::uint8) (shouldDrawButtonAsHighlighted ? 0xFF : 0xCC)));
    else
        g.setColour (Colour (0xFF555F70u).withAlpha ((juce::uint8) (shouldDrawButtonAsHighlighted ? 0xE6 : 0x99)));
    g.drawRoundedRectangle (body, corner, on ? 1.5f : 1.0f);

    const float dotRadius = h * 0.28f;
    const float dotY = h * 0.5f + 2.0f;
    // The dot keeps 5 pixels from the end of the pill. A 64 by 24 button has w = 60 and h = 20, so
    // the radius is 5.6 and the centre lies at 51.4 when on and 12.6 when off.
    const float dotX = on ? w + 2.0f - dotRadius - 5.0f : dotRadius + 2.0f + 5.0f;
    g.setColour (on ? colour.brighter (0.5f) : Colour (0xFF505A6Au));
    g.fillEllipse (dotX - dotRadius, dotY - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
    if (on)
    {
        // The glow goes over the dot, which still shows because the glow's alpha is low.
        const float glowRadius = 2.2f * dotRadius;
        g.setColour (glow);
        g.fillEllipse (dotX - glowRadius, dotY - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius);
    }

    // The label lies beside the dot, never under it: left of it when on, right of it when off.
    const juce::String text = isMidiSwitch ? (on ? "MIDI" : "AUTO") : button.getButtonText() + (on ? "  ON" : "  OFF");
    const float textLeft = on ? 10.0f : dotX + dotRadius + 4.0f;
    // In the same 64 by 24 button the label runs from 10 to 42.8 when on and from 22.2 to 56 when
    // off.
    const float textRight = on ? dotX - dotRadius - 3.0f : w - 4.0f;
    g.setFont (palette::monospacedFont (9.5f, juce::Font::bold));
    g.setColour (on ? juce::Colours::white.withAlpha ((juce::uint8) 0xEB) : Colour (0xFF7A8494u));
    // On a very small button the right edge can fall left of the left one, so the width is held at
    // zero. Text that is too long gets no ellipsis.
    g.drawText (text, juce::Rectangle<float> (textLeft, 2.0f, std::max (textRight - textLeft, 0.0f), h),
                juce::Justification::centredLeft, false);
}

void FXTovraLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (Colour (0xFF1C2030u));
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 6.0f);
    g.setColour (palette::accentDark.withAlpha ((juce::uint8) 0x80));
    // The half-pixel inset puts the 1-pixel stroke on whole pixels, inside the menu's bounds.
    g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 6.0f, 1.0f);
}

// Separator, tick, submenu, shortcut, icon and text colour are ignored: rows differ only by their
// text and by being active or highlighted.
void FXTovraLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                    bool, bool isActive, bool isHighlighted, bool, bool,
                                    const juce::String& text, const juce::String&,
                                    const juce::Drawable*, const juce::Colour*)
{
    // A disabled item gets no highlight, so it does not look selectable.
    if (isHighlighted && isActive)
    {
        g.setColour (palette::accentDark.withAlpha ((juce::uint8) 0xB2));
        g.fillRoundedRectangle (juce::Rectangle<float> ((float) area.getX() + 2.0f, (float) area.getY() + 1.0f,
                                                        (float) std::max (area.getWidth() - 4, 0),
                                                        (float) std::max (area.getHeight() - 2, 0)),
                                3.0f);
    }

    g.setFont (palette::monospacedFont (11.0f));
    g.setColour (isActive ? Colour (0xFFCDD2DAu) : Colour (0xFF505A6Au));
    drawPopupMenuItemText (g, area, text);
}
} // namespace tovrakolt
