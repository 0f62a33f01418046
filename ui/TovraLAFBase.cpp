/*
 * Turns the framework's drawing callbacks into shapes measured from the component's size, in
 * literal colours and those of the shared palette. Nothing is remembered between calls; the only
 * lasting setup is the colour identifiers set in the constructor. Derived classes compose their
 * buttons and menu items from the protected helpers: drawButtonBody picks its own colours, while
 * the two text helpers rely on the font and colour the caller has set on the Graphics. The knob
 * caption is a free function, so it can be drawn without a look and feel object.
 */
#include "ui/TovraLAFBase.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt
{
using juce::Colour;

TovraLAFBase::TovraLAFBase()
{
    // Only the framework's own combo box and popup menu code reads these; the drawing below uses
    // fixed colours.
    setColour (juce::ComboBox::backgroundColourId, Colour (0xFFCDD2DAu));
    setColour (juce::ComboBox::textColourId, Colour (0xFF1E2230u));
    setColour (juce::ComboBox::arrowColourId, palette::accent);
    setColour (juce::ComboBox::outlineColourId, Colour (0xFF454A56u));
    setColour (juce::ComboBox::focusedOutlineColourId, palette::accent);
    // These repeat the colours TovraLAF uses for its own menu drawing, so a change to either place
    // needs the same change in the other.
    setColour (juce::PopupMenu::backgroundColourId, Colour (0xFF1C2030u));
    setColour (juce::PopupMenu::textColourId, Colour (0xFFCDD2DAu));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::accentDark);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

void TovraLAFBase::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                     juce::Slider&)
{
    // The bottom 13 pixels stay free for the knob's caption.
    const float w = std::max ((float) width - 16.0f, 0.0f);
    // The 8-pixel margin on each side makes room for the value arc, which reaches 5.9 beyond the
    // knob (4 to its centre line plus half the 3.8 stroke). A 60 by 73 area gives w = h = 44, a
    // radius of 22 and a centre 30 in from the left and top. The clamps to zero keep the radius
    // from going negative in an area too small for the margins.
    const float h = std::max (((float) height - 13.0f) - 16.0f, 0.0f);
    const float r = std::min (w, h) * 0.5f;
    const float cx = (float) x + 8.0f + w * 0.5f;
    const float cy = (float) y + 8.0f + h * 0.5f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The shadow goes first, shifted right and down, so that the body drawn next leaves only its
    // lower right rim showing.
    g.setColour (Colour (0x50000000u));
    g.fillEllipse (cx - r + 1.5f, cy - r + 2.5f, 2.0f * r, 2.0f * r);

    // A linear gradient from upper left to lower right, its end points scaled with the radius so
    // the metal looks the same at any knob size.
    juce::ColourGradient body (Colour (0xFFD8DCE6u), cx - 0.4f * r, cy - 0.5f * r,
                               Colour (0xFF5E6570u), cx + 0.5f * r, cy + 0.6f * r, false);
    body.addColour (0.45, Colour (0xFFB0B8C4u));
    body.addColour (0.7, Colour (0xFF747D8Au));
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    g.fillEllipse (cx - 0.7f * r, cy - 0.75f * r, 0.9f * r, 0.65f * r);

    g.setColour (Colour (0xFF3A3E4Au));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.4f);

    const float arcRadius = r + 4.0f;
    const juce::PathStrokeType arcStroke (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Colour (0xFF454A56u));
    g.strokePath (track, arcStroke);

    // Near zero the value arc and its dot are left out, because the rounded stroke ends would show
    // a coloured blob at the start even for an empty arc.
    if (sliderPos > 0.001f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        // The gradient spans the whole ring from left to right, so a spot on the arc keeps its
        // colour while the value changes, and a longer arc just uncovers more of it.
        juce::ColourGradient arcFill (palette::accentDark, cx - arcRadius, cy,
                                      palette::accentLight, cx + arcRadius, cy, false);
        arcFill.addColour (0.4, palette::accent);
        arcFill.addColour (0.75, palette::accentBright);
        g.setGradientFill (arcFill);
        g.strokePath (valueArc, arcStroke);

        // JUCE measures rotary angles clockwise from the top, hence sine for x and minus cosine
        // for y: angle 0 puts the dot straight above the centre, a quarter turn puts it to the
        // right.
        const float dotX = cx + arcRadius * std::sin (angle);
        const float dotY = cy - arcRadius * std::cos (angle);
        g.setColour (palette::accentLight);
        g.fillEllipse (dotX - 2.8f, dotY - 2.8f, 5.6f, 5.6f);
        g.setColour (palette::accent.withAlpha ((juce::uint8) 0x44));
        // The translucent halo is twice as wide as the dot and lies over it, tinting it as well.
        g.fillEllipse (dotX - 5.5f, dotY - 5.5f, 11.0f, 11.0f);
    }

    const float sinA = std::sin (angle);
    const float cosA = std::cos (angle);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
    // The pointer uses the same angle as the dot and runs from a quarter to four fifths of the
    // radius: 5.5 to 17.6 for a radius of 22.
    g.drawLine (cx + 0.25f * r * sinA, cy - 0.25f * r * cosA,
                cx + 0.8f * r * sinA, cy - 0.8f * r * cosA, 2.0f);

    g.setColour (palette::accent);
    g.fillEllipse (cx - 2.2f, cy - 2.2f, 4.4f, 4.4f);
}

void TovraLAFBase::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                 int, int, int, int, juce::ComboBox& box)
{
    // The outline and arrow follow the open menu while the fill follows the mouse button, so the
    // box stays marked after the button is released for as long as its menu is open.
    const bool isPopupActive = box.isPopupActive();
    const juce::Rectangle<float> bodyArea (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);

    g.setGradientFill (juce::ColourGradient (Colour (isButtonDown ? 0xFFC8CDDAu : 0xFFD6DAE4u), 0.0f, 0.0f,
                                             Colour (isButtonDown ? 0xFFB8BDC8u : 0xFFC0C5D0u), 0.0f, (float) height,
                                             false));
    g.fillRoundedRectangle (bodyArea, 4.0f);

    g.setColour (isPopupActive ? palette::accent : Colour (0xFF7A8090u));
    g.drawRoundedRectangle (bodyArea, 4.0f, isPopupActive ? 1.8f : 1.1f);

    const float arrowX = (float) width - 13.0f;
    const float middleY = (float) height * 0.5f;
    juce::Path arrow;
    // The arrow is placed from the right edge alone, not from the button area passed in, and
    // positionComboBoxText leaves room for it: both must change together.
    arrow.addTriangle (arrowX - 4.0f, middleY - 2.5f, arrowX + 4.0f, middleY - 2.5f, arrowX, middleY + 3.5f);
    g.setColour (isPopupActive ? palette::accentLight : palette::accent);
    g.fillPath (arrow);
}

juce::Font TovraLAFBase::getComboBoxFont (juce::ComboBox&)
{
    return palette::monospacedFont (10.5f);
}

void TovraLAFBase::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a box 100 wide the text ends at 81 and the arrow begins at 83.
    label.setBounds (5, 0, box.getWidth() - 24, box.getHeight());
    // drawLabel reads this justification back from the label when it draws the text.
    label.setJustificationType (juce::Justification::centredLeft);
}

void TovraLAFBase::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The label's own font and colour identifiers are deliberately not consulted, and the text is
    // drawn the same while the label is being edited.
    g.setFont (getLabelFont (label));
    g.setColour (Colour (0xFF606A7Au));
    g.drawText (label.getText(), juce::Rectangle<float> (0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight()),
                label.getJustificationType(), true);
}

juce::Font TovraLAFBase::getLabelFont (juce::Label&)
{
    return palette::monospacedFont (10.0f);
}

void TovraLAFBase::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Colour (0xFFCDD2DAu));
    g.fillRect (0, 0, width, height);
}

juce::Rectangle<float> TovraLAFBase::drawButtonBody (juce::Graphics& g, const juce::Button& button,
                                                    bool isHighlighted, bool isDown)
{
    // The inset of 1 pixel leaves room for the outline, which is centred on the body's edge:
    // pressed, it is 2 wide and reaches exactly 1 outwards. The clamps give a button under 2
    // pixels wide or high an empty body, not a negative size.
    const juce::Rectangle<float> body (1.0f, 1.0f,
                                       (float) std::max (button.getWidth() - 2, 0),
                                       (float) std::max (button.getHeight() - 2, 0));

    // Pressed wins over mouse-over.
    Colour top (0xFF3A4050u), bottom (0xFF252A38u);
    if (isDown)
    {
        top = palette::accentDark;
        bottom = palette::accent.darker (0.3f);
    }
    else if (isHighlighted)
    {
        top = palette::accent;
        bottom = palette::accentBright;
    }

    // The gradient's end is the body's bottom edge: a button 20 high has a body 18 high, running
    // from 1 to 19.
    g.setGradientFill (juce::ColourGradient (top, 1.0f, 1.0f, bottom, 1.0f, body.getHeight() + 1.0f, false));
    g.fillRoundedRectangle (body, 5.0f);

    g.setColour (isDown || isHighlighted ? palette::accent : palette::accentDark.withAlpha ((juce::uint8) 0xCC));
    g.drawRoundedRectangle (body, 5.0f, isDown ? 2.0f : 1.3f);
    return body;
}

// setOpacity alters the colour currently set, so callers must choose their colour before this
// call; a colour set afterwards would be opaque again.
void TovraLAFBase::drawCentredButtonText (juce::Graphics& g, const juce::TextButton& button, bool useEllipsis)
{
    // A button that cannot be used now (undo with nothing to undo) reads faintly.
    if (! button.isEnabled())
        g.setOpacity (0.35f);
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight()),
                juce::Justification::centred, useEllipsis);
}

void TovraLAFBase::drawPopupMenuItemText (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& text)
{
    // An item 200 wide gives its text 180, shortened with an ellipsis if needed; one narrower than
    // 20 gives it no width.
    g.drawText (text,
                juce::Rectangle<float> ((float) area.getX() + 10.0f, (float) area.getY(),
                                        (float) std::max (area.getWidth() - 20, 0), (float) std::max (area.getHeight(), 0)),
                juce::Justification::centredLeft, true);
}

// Uses the same grey as drawLabel, and does not shorten a caption that is too long with an
// ellipsis.
void drawKnobCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<float> area, float fontHeight)
{
    g.setFont (palette::monospacedFont (fontHeight));
    g.setColour (Colour (0xFF606A7Au));
    g.drawText (caption, area, juce::Justification::centred, false);
}
} // namespace tovrakolt
