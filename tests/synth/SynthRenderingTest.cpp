/*
 * Draws the synth's editor into an image and compares single pixels and small areas with the
 * intended colours. Parameters are set on the fixture's processor first, then render() builds an
 * editor on it, so knobs show those values. Positions are absolute pixels and apply only to an 804
 * by 678 editor. Flat areas must match exactly, while blended or antialiased spots get a
 * tolerance.
 */
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "tests/helpers/GuiTestSupport.h"
#include "tests/synth/SynthTestSupport.h"

#include <gtest/gtest.h>

namespace tovrakolt::test
{
namespace
{
// The palette is written out here as opaque ARGB values, so a change of colour in the editor makes
// these tests fail until it is repeated here.
const juce::Colour header { 0xFF141820u };
const juce::Colour panel { 0xFFCDD2DAu };
const juce::Colour gutter { 0xFFC5CAD5u };
const juce::Colour track { 0xFF454A56u };
const juce::Colour accent { 0xFF3AB0FFu };
const juce::Colour accentDark { 0xFF1A70CCu };
const juce::Colour accentLight { 0xFFAAEAFFu };

// Counts the pixels of an area whose channel difference from the colour is within the tolerance.
// Right and bottom edges are excluded, and the area has to lie inside the image.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += channelDifference (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;
    return count;
}

class SynthRenderingTest : public SynthFixture
{
protected:
    juce::Image render()
    {
        // A new editor for each call picks up the parameters as they stand, so they must be set
        // before rendering.
        TovraKoltAudioProcessorEditor editor (processor);
        return renderComponent (editor);
    }
};

TEST_F (SynthRenderingTest, header_panel_gutters_knobs_and_combo_arrow_are_drawn_as_designed)
{
    // o1_morph's knob (cell 2, 0) at its minimum, o2_morph's (cell 2, 2) at its maximum. Each knob's
    // value arc has radius 29 around (237.5, 67 + 184 r); its end at 144 degrees lies at x 254.55,
    // y 23.46 below the centre, its start at 216 degrees at x 220.45.
    processor.parameters.getParameter (ids::o1Morph)->setValueNotifyingHost (0.0f);
    processor.parameters.getParameter (ids::o2Morph)->setValueNotifyingHost (1.0f);
    const auto image = render();
    // Checked first because the positions below mean nothing at another size.
    ASSERT_EQ (image.getWidth(), 804);
    ASSERT_EQ (image.getHeight(), 678);

    // 0x40 of 255 is about a quarter: accentDark over the gutter gives roughly (154, 179, 211).
    // The cast selects the byte overload of withAlpha, as a plain int would be ambiguous between
    // byte and float.
    const auto edge = over (gutter, accentDark.withAlpha ((juce::uint8) 0x40));
    // The last number in a row is its tolerance. The gutter rows pin both edges: the first spans x
    // 380 to 401, so 379 and 402 must already be plain panel, and the second spans 592 to 613 in
    // the same way.
    expectPixels (image, {
        { "header, top left", 2, 2, header, 0 },
        { "header, right of the description", 620, 20, header, 0 },
        { "header, row above the rule", 400, 31, header, 0 },
        { "header rule, left end", 0, 33, over (header, accent.withAlpha ((juce::uint8) 0xE6)), 3 },
        { "header rule, right end", 803, 32, over (header, accentLight.withAlpha ((juce::uint8) 0x80)), 3 },
        { "panel, first row", 500, 34, panel, 0 },
        { "panel, bottom right", 700, 585, panel, 0 },
        { "first gutter", 390, 300, gutter, 0 },
        { "second gutter", 602, 100, gutter, 0 },
        { "first gutter, left edge", 380, 300, edge, 1 },
        { "first gutter, right edge", 401, 300, edge, 1 },
        { "second gutter, left edge", 592, 300, edge, 1 },
        { "second gutter, right edge", 613, 300, edge, 1 },
        { "panel left of the first gutter", 379, 300, panel, 0 },
        { "panel right of the first gutter", 402, 300, panel, 0 },
        { "panel left of the second gutter", 591, 300, panel, 0 },
        { "panel right of the second gutter", 614, 300, panel, 0 },
        { "knob at minimum: track at the arc's end", 254, 90, track, 2 },
        { "knob at minimum: track at the arc's start", 220, 90, track, 2 },
        { "knob at maximum: end dot under its glow", 254, 274, over (accentLight, accent.withAlpha ((juce::uint8) 0x44)), 4 },
        { "knob at maximum: value arc start, between accentDark and accent", 220, 274, juce::Colour (42, 145, 230), 12 },
        { "combo box arrow", 78, 79, accent, 2 },
        // The playing row below the grid: a rule across, no gutters, its lower combo box in the cell's lower half.
        { "first gutter down to the playing row", 390, 585, gutter, 0 },
        { "rule over the playing row, under the first gutter", 390, 586, over (panel, accentDark.withAlpha ((juce::uint8) 0x40)), 1 },
        { "rule over the playing row, left", 40, 586, over (panel, accentDark.withAlpha ((juce::uint8) 0x40)), 1 },
        { "panel under the first gutter", 390, 587, panel, 0 },
        { "panel between the playing row's knobs", 357, 620, panel, 0 },
        { "lower combo box arrow in the playing row", 72, 654, accent, 2 },
    });
}

TEST_F (SynthRenderingTest, the_title_is_TOVRA_in_accent_then_KOLT_in_accentLight)
{
    const auto image = render();
    // Column 56 between the words belongs to neither area, so an edge pixel there cannot upset the
    // counts.
    const juce::Rectangle<int> tovra { 10, 0, 46, 32 }, kolt { 57, 0, 55, 32 };

    // Antialiasing blends the rims of the letters, so only their solid parts match and 20 pixels
    // are enough. The zero counts keep each colour out of the other word; the two differ by 112 in
    // red alone, far beyond the tolerance of 8.
    EXPECT_GT (countPixelsNear (image, tovra, accent, 8), 20);
    EXPECT_EQ (countPixelsNear (image, tovra, accentLight, 8), 0);
    EXPECT_GT (countPixelsNear (image, kolt, accentLight, 8), 20);
    EXPECT_EQ (countPixelsNear (image, kolt, accent, 8), 0);
}
} // namespace
} // namespace tovrakolt::test
