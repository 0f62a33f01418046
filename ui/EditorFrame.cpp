/*
 * Paints the fixed parts of an editor window in plain fills and text, keeping no state between
 * calls. paintHeader() covers the top headerHeight rows and paintPanel() everything below, so
 * those two do not overlap. The fills are opaque, so paintDescription() and paintRowRule() have to
 * come after the part they lie on.
 */
#include "ui/EditorFrame.h"

#include "ui/Palette.h"

namespace tovrakolt::editorframe
{
using namespace palette;

void paintPanel (juce::Graphics& g, int width, int height, std::initializer_list<int> gutterXs, int gutterBottom)
{
    g.setColour (juce::Colour (0xFFCDD2DAu));
    g.fillRect (0, headerHeight, width, height - headerHeight);

    // gutterBottom is a y position in the window, not a height: 334 gives gutters 334 - 34 = 300
    // high.
    const auto gutterHeight = (gutterBottom > 0 ? gutterBottom : height) - headerHeight;
    g.setColour (juce::Colour (0xFFC5CAD5u));
    for (auto x : gutterXs)
        g.fillRect (x, headerHeight, gutterWidth, gutterHeight);

    // The edges are translucent and go over the gutter fill, so they must be painted after it.
    g.setColour (accentDark.withAlpha ((juce::uint8) 0x40));
    for (auto x : gutterXs)
    {
        g.fillRect (x, headerHeight, 1, gutterHeight);
        // A gutter at x = 100 covers columns 100 to 121, and its edges lie on those two.
        g.fillRect (x + gutterWidth - 1, headerHeight, 1, gutterHeight);
    }
}

void paintRowRule (juce::Graphics& g, int width, int y)
{
    g.setColour (accentDark.withAlpha ((juce::uint8) 0x40));
    g.fillRect (0, y, width, 1);
}

void paintHeader (juce::Graphics& g, int width, bool isEffect)
{
    g.setColour (juce::Colour (0xFF141820u));
    g.fillRect (0, 0, width, headerHeight);

    // The rule lies over the header's bottom two pixel rows.
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0xE6), 0.0f, (float) headerHeight,
                                             accentLight.withAlpha ((juce::uint8) 0x80), (float) width,
                                             (float) headerHeight, false));
    g.fillRect (0, headerHeight - 2, width, 2);

    g.setFont (monospacedFont (15.0f, juce::Font::bold));
    g.setColour (accent);
    g.drawText ("TOVRA", juce::Rectangle<float> (10.0f, 0.0f, 72.0f, 34.0f), juce::Justification::centredLeft, true);
    g.setColour (accentLight);
    // The second half of the title starts at a fixed x, inside the first half's area, so the
    // offsets depend on this font and size. Change them together.
    g.drawText ("KOLT", juce::Rectangle<float> (57.0f, 0.0f, 55.0f, 34.0f), juce::Justification::centredLeft, true);
    if (isEffect)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xB2));
        g.drawText ("FX", juce::Rectangle<float> (101.0f, 0.0f, 32.0f, 34.0f), juce::Justification::centredLeft, true);
    }
}

void paintDescription (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.setFont (monospacedFont (8.5f));
    g.setColour (subtitleGrey.withAlpha ((juce::uint8) 0x99));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}
} // namespace tovrakolt::editorframe
