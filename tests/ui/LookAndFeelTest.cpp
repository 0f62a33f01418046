/*
 * Renders the widgets of the synthesizer's and the effect's look and feel into in-memory images
 * and checks single pixels of the result. Whole components go through Backdrop, which gives them a
 * parent with a solid colour and the look and feel, while separate drawing methods are called
 * directly on an image by drawInto. Typed tests run the same expectations against both look and
 * feels; the plain tests after them set out where the two differ. Expected colours are computed
 * from gradient ends and alpha values at pixel centres, so moving or resizing a drawing means
 * working out the probe coordinates again.
 */
#include "tests/helpers/GuiTestSupport.h"
#include "ui/FXLKnob.h"
#include "ui/FXTovraLAF.h"
#include "ui/LKnob.h"
#include "ui/Palette.h"
#include "ui/TovraLAF.h"

#include <gtest/gtest.h>

namespace tovrakolt
{
namespace
{
using test::over;
using test::PixelProbe;

const juce::Colour panel { 0xFFCDD2DAu };
// The knob's unlit track. It is opaque, so a probe on it expects exactly this colour without
// blending it with panel.
const juce::Colour trackGrey { 0xFF454A56u };

// A solid background with one child, so that translucent drawing has something to blend with.
class Backdrop : public juce::Component
{
public:
    // Neither the look and feel nor the child is owned: both must outlive the backdrop. Only the
    // backdrop is given the look and feel, since a JUCE component without one of its own uses its
    // parent's. The size reaches to the child's right and bottom edges, so a child at { 0, 0, 90,
    // 26 } covers the backdrop exactly and child coordinates equal image coordinates.
    Backdrop (juce::LookAndFeel& drawingStyle, juce::Component& child, juce::Rectangle<int> childBounds)
    {
        setLookAndFeel (&drawingStyle);
        setSize (childBounds.getRight(), childBounds.getBottom());
        addAndMakeVisible (child);
        child.setBounds (childBounds);
    }
    // JUCE asserts if a LookAndFeel is destroyed while a component still refers to it, so the
    // reference is dropped here.
    ~Backdrop() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (panel); }
};

// Calls a drawing method without any component painting around it. The image starts out
// transparent and is filled before draw runs; without the fill, translucent drawing would have
// nothing opaque to blend with and the results of over() would not match.
juce::Image drawInto (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

juce::Image renderKnob (juce::LookAndFeel& lookAndFeel, double proportion, juce::Rectangle<int> bounds = { 0, 0, 95, 95 })
{
    // Declared before the backdrop, so it is destroyed after it and the backdrop never holds a
    // dead child.
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Must come before setValue: a JUCE slider starts with the range 0 to 10, in which 1.0 would
    // be a tenth of the travel instead of the maximum.
    slider.setRange (0.0, 1.0);
    slider.setValue (proportion, juce::dontSendNotification);
    Backdrop backdrop (lookAndFeel, slider, bounds);
    return test::renderComponent (backdrop);
}

// The drawing both programs share must come out the same from either look and feel.
template <typename LookAndFeelType>
class SharedLookAndFeelDrawing : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so nothing carries over between tests, and
    // this member outlives every backdrop a test body creates. The tests reach it through this->
    // because the base class depends on the type parameter.
    LookAndFeelType lookAndFeel;
};

using BothLookAndFeels = ::testing::Types<TovraLAF, FXTovraLAF>;
// Every TYPED_TEST of this suite runs once per listed type, with TypeParam naming the current one.
TYPED_TEST_SUITE (SharedLookAndFeelDrawing, BothLookAndFeels);

// In a 95 x 95 slider the body has radius 33 around (47.5, 41) and the arc radius 37; the arc runs
// clockwise from 216 to 504 degrees: from (25.75, 70.93) past 3 o'clock at (84.5, 41) to (69.25, 70.93).
TYPED_TEST (SharedLookAndFeelDrawing, knobAtMinimumShowsTrackButNoValueArcOrGlow)
{
    const auto image = renderKnob (this->lookAndFeel, 0.0);
    test::expectPixels (image, {
        { "track at 3 o'clock", 84, 41, trackGrey },
        { "track at the arc start, no value dot", 25, 70, trackGrey },
        { "no glow beside the arc start", 23, 74, panel },
        { "track at the arc end", 69, 70, trackGrey },
        { "centre cap", 47, 41, palette::accent },
    });
}

TYPED_TEST (SharedLookAndFeelDrawing, knobAtMaximumShowsValueArcDotAndGlow)
{
    // The glow is drawn last, so it tints the dot as well as the panel: alpha 0x44 is 68 / 255,
    // about 27 % accent over either. The probe at (71, 74) mirrors the one at (23, 74) in the
    // minimum test: their pixel centres, 71.5 and 23.5, both lie 24 from the knob's middle at
    // 47.5.
    const auto image = renderKnob (this->lookAndFeel, 1.0);
    test::expectPixels (image, {
        { "value arc at its right edge in accentLight", 84, 41, palette::accentLight },
        { "value dot under its glow", 69, 70, over (palette::accentLight, palette::accent.withAlpha ((juce::uint8) 0x44)), 3 },
        { "glow beside the arc end", 71, 74, over (panel, palette::accent.withAlpha ((juce::uint8) 0x44)), 3 },
        { "centre cap", 47, 41, palette::accent },
    });
}

TYPED_TEST (SharedLookAndFeelDrawing, tinySliderStillDrawsTrackAndCapAtTheMargins)
{
    // Below 16 x 29 the body radius is 0: the cap sits at (8, 8) and the track has radius 4.
    const auto image = renderKnob (this->lookAndFeel, 0.0, { 0, 0, 14, 20 });
    // The arc stays 4 outside the body: 33 + 4 = 37 in the large knob, 0 + 4 = 4 here. It
    // therefore crosses 3 o'clock at (8 + 4, 8), the lower left corner of pixel (12, 7).
    test::expectPixels (image, {
        { "centre cap", 7, 7, palette::accent },
        { "track at 3 o'clock", 12, 7, trackGrey },
    });
}

TYPED_TEST (SharedLookAndFeelDrawing, comboBoxArrowAndBodyFollowTheMouseButton)
{
    juce::ComboBox box;
    box.setSize (87, 22);
    for (const bool isButtonDown : { false, true })
    {
        SCOPED_TRACE (isButtonDown ? "button down" : "button up");
        // The button rectangle is passed as four zeros, yet the arrow is expected at (74, 10), so
        // its position has to come from the width and height alone.
        const auto image = drawInto (87, 22, panel, [&] (juce::Graphics& g)
                                     { this->lookAndFeel.drawComboBox (g, 87, 22, isButtonDown, 0, 0, 0, 0, box); });
        // The body gradient spans the full height of 22, and row 11 has its centre at 11.5. With
        // the button up, red falls from 214 to 192, so the probe expects about 214 - 22 * 11.5 /
        // 22 = 202.5.
        const juce::Colour top (isButtonDown ? 0xFFC8CDDAu : 0xFFD6DAE4u);
        const juce::Colour bottom (isButtonDown ? 0xFFB8BDC8u : 0xFFC0C5D0u);
        test::expectPixels (image, {
            { "arrow", 74, 10, palette::accent },
            { "body halfway down", 40, 11, top.interpolatedWith (bottom, 11.5f / 22.0f) },
        });
    }
}

TYPED_TEST (SharedLookAndFeelDrawing, comboBoxTextIgnoresTheBoxTextColour)
{
    juce::ComboBox box;
    box.addItem ("Quadratic", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // A colour that would stand out at once if the drawing took its text colour from the box.
    box.setColour (juce::ComboBox::textColourId, juce::Colours::red);
    Backdrop backdrop (this->lookAndFeel, box, { 0, 0, 87, 22 });
    const auto image = test::renderComponent (backdrop);

    // The strongest ink of the text is the label grey: never red, never darker than the grey.
    const auto ink = test::strongestInk (image, { 5, 0, 63, 22 }, juce::Colour (0xFFD6DAE4u).interpolatedWith (juce::Colour (0xFFC0C5D0u), 0.5f));
    EXPECT_LE (test::channelDifference (ink, juce::Colour (0xFF606A7Au)), 24) << ink.toDisplayString (true);
    // Text darker than the label grey would have less red than 0x60; the 2 allows for rounding.
    EXPECT_GE (ink.getRed(), 0x60 - 2);
    // Both the grey (0x60 against 0x6A) and the body behind it have less red than green, so any
    // mix of them at a glyph's edge does too. Red text would turn this around.
    EXPECT_LE ((int) ink.getRed() - (int) ink.getGreen(), 0);
}

TYPED_TEST (SharedLookAndFeelDrawing, buttonBodyShowsPressedOverHighlighted)
{
    struct Row
    {
        bool highlighted, down;
        juce::Colour top, bottom;
    };
    // The last two rows expect the same colours: once the button is down, being highlighted
    // changes nothing.
    const Row rows[] = {
        { false, false, juce::Colour (0xFF3A4050u), juce::Colour (0xFF252A38u) },
        { true, false, palette::accent, palette::accentBright },
        { false, true, palette::accentDark, juce::Colour (0xFF2C87C4u) },
        { true, true, palette::accentDark, juce::Colour (0xFF2C87C4u) },
    };
    // The one difference between the two types in this test: the synthesizer's button has a light
    // line in row 2, while the effect's must show the bare gradient there.
    const bool hasGlossLine = std::is_same_v<TypeParam, TovraLAF>;

    juce::TextButton button ("SAVE");
    button.setSize (60, 24);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("highlighted ") + (row.highlighted ? "yes" : "no") + ", down " + (row.down ? "yes" : "no"));
        // Red is passed as the background colour and appears in no expectation, so a drawing that
        // used the argument would fail every row.
        const auto image = drawInto (60, 24, panel, [&] (juce::Graphics& g)
                                     { this->lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, row.highlighted, row.down); });

        // The body gradient runs from y = 1 to y = 23.
        const auto glossRowBody = row.top.interpolatedWith (row.bottom, 1.5f / 22.0f);
        // Row 2 has its centre at 2.5, which is 1.5 into the gradient. For a resting button red is
        // there about 58 - 21 * 1.5 / 22 = 57, and white at 0x14 (20 / 255) lifts it to about 72,
        // far beyond the tolerance of 1. A pressed button gets half that alpha.
        const auto gloss = juce::Colours::white.withAlpha ((juce::uint8) (row.down ? 0x0A : 0x14));
        test::expectPixels (image, {
            { "body halfway down", 30, 12, row.top.interpolatedWith (row.bottom, 11.5f / 22.0f) },
            { "gloss line row", 20, 2, hasGlossLine ? over (glossRowBody, gloss) : glossRowBody, 1 },
        });
    }
}

TEST (PopupMenuItems, synthesizerAndEffectMarkHighlightTickAndSeparatorTheirOwnWay)
{
    const juce::Colour menu { 0xFF1C2030u };
    struct Row
    {
        const char* what;
        bool isSeparator, isActive, isHighlighted, isTicked;
        std::vector<PixelProbe> synthProbes, effectProbes;
    };
    // An item (10, 0, 110, 24), indented from the menu's left edge; the tick dot belongs at (7, 12)
    // of the menu whatever the item's x.
    const Row rows[] = {
        { "highlighted", false, true, true, false,
          { { "gradient fill from the item's left edge", 10, 12, palette::accentDark }, { "nothing left of the item", 9, 12, menu } },
          { { "inset left edge stays menu", 11, 12, menu },
            { "rounded fill inside", 14, 12, over (menu, palette::accentDark.withAlpha ((juce::uint8) 0xB2)) } } },
        { "highlighted but inactive", false, false, true, false,
          { { "no fill", 10, 12, menu } },
          { { "no fill", 14, 12, menu } } },
        { "ticked", false, true, false, true,
          { { "tick dot", 6, 11, palette::accent } },
          { { "no tick dot", 6, 11, menu } } },
        { "separator", true, true, false, false,
          { { "line at half height", 50, 12, juce::Colour (0xFF454A56u) }, { "nothing above it", 50, 11, menu } },
          { { "no line", 50, 12, menu } } },
    };

    // Both are kept for the whole loop, as the table row's probes are paired with pointers to
    // them.
    TovraLAF synthLookAndFeel;
    FXTovraLAF effectLookAndFeel;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Pointers keep the pairs cheap, since elements of an initializer list are copied; the
        // vectors they point to live in rows.
        for (auto [lookAndFeel, probes] : { std::pair<juce::LookAndFeel*, const std::vector<PixelProbe>*> { &synthLookAndFeel, &row.synthProbes },
                                            std::pair<juce::LookAndFeel*, const std::vector<PixelProbe>*> { &effectLookAndFeel, &row.effectProbes } })
        {
            SCOPED_TRACE (lookAndFeel == &synthLookAndFeel ? "synthesizer" : "effect");
            const auto image = drawInto (120, 24, menu, [&] (juce::Graphics& g)
                                         { lookAndFeel->drawPopupMenuItem (g, { 10, 0, 110, 24 }, row.isSeparator, row.isActive,
                                                                           row.isHighlighted, row.isTicked, false, "", "", nullptr, nullptr); });
            test::expectPixels (image, *probes);
        }
    }
}

TEST (PopupMenuBackgrounds, synthesizerMenuIsSquareWithAStrongerBorderThanTheRoundedEffectMenu)
{
    // Fills the inside of both menus. Only the alpha of the border differs: 0x99 is 60 %
    // accentDark over this colour, 0x80 about 50 %.
    const juce::Colour menu { 0xFF1C2030u };
    const auto synthBorder = over (menu, palette::accentDark.withAlpha ((juce::uint8) 0x99));
    const auto effectBorder = over (menu, palette::accentDark.withAlpha ((juce::uint8) 0x80));

    TovraLAF synthLookAndFeel;
    FXTovraLAF effectLookAndFeel;
    const struct
    {
        const char* what;
        // A reference, so that the non-const drawing methods can be called although the rows
        // themselves are const.
        juce::LookAndFeel& lookAndFeel;
        std::vector<PixelProbe> probes;
    } rows[] = {
        { "synthesizer", synthLookAndFeel,
          { { "square corner carries the border", 0, 0, synthBorder }, { "left border", 0, 30, synthBorder },
            { "bottom border", 60, 59, synthBorder }, { "inside", 1, 30, menu } } },
        { "effect", effectLookAndFeel,
          { { "rounded corner leaves the backdrop", 0, 0, panel }, { "left border", 0, 30, effectBorder },
            { "bottom border", 60, 59, effectBorder }, { "inside", 1, 30, menu } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Starts from the panel colour and not the menu's, so that a corner left out by the
        // rounding can be told from a filled one.
        const auto image = drawInto (120, 60, panel, [&] (juce::Graphics& g) { row.lookAndFeel.drawPopupMenuBackground (g, 120, 60); });
        test::expectPixels (image, row.probes);
    }
}

TEST (ButtonTexts, synthesizerTextLightensOnMouseOverWhileTheEffectTextIsAlwaysPale)
{
    // The middle of a resting button's gradient: red (0x3A + 0x25) / 2 is 47, or 0x2F. One flat
    // colour gives strongestInk a single background to measure against.
    const juce::Colour body { 0xFF2F3544u };
    TovraLAF synthLookAndFeel;
    FXTovraLAF effectLookAndFeel;
    const struct
    {
        const char* what;
        juce::LookAndFeel& lookAndFeel;
        bool highlighted;
        juce::Colour ink;
    } rows[] = {
        { "synthesizer", synthLookAndFeel, false, palette::accent },
        { "synthesizer under the mouse", synthLookAndFeel, true, palette::accentLight },
        { "effect", effectLookAndFeel, false, palette::accentLight },
        { "effect under the mouse", effectLookAndFeel, true, palette::accentLight },
    };

    juce::TextButton button ("LOAD");
    button.setSize (52, 20);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto image = drawInto (52, 20, body, [&] (juce::Graphics& g)
                                     { row.lookAndFeel.drawButtonText (g, button, row.highlighted, false); });
        // Small text is never fully inked, so its strongest pixel only approaches the colour.
        const auto ink = test::strongestInk (image, { 0, 0, 52, 20 }, body);
        EXPECT_LE (test::channelDifference (ink, row.ink), 24) << ink.toDisplayString (true);
        EXPECT_EQ (test::strongestInk (image, { 0, 0, 8, 20 }, body), body) << "the text is centred";
    }
}

TEST (FXToggleSwitch, onlyTheExactNameMidiDrawsTheTriggerSwitch)
{
    struct Row
    {
        const char* name;
        juce::Colour colour;
        juce::uint8 glowAlpha;
    };
    // The component's name selects the switch, and the comparison is case-sensitive: each name
    // other than "midi" gets the green switch with the weaker glow, 0x33 being 20 % against about
    // 27 % for 0x44.
    const Row rows[] = {
        { "midi", palette::accent, 0x44 },
        { "MIDI", palette::envGreen, 0x33 },
        { "Midi", palette::envGreen, 0x33 },
        { "", palette::envGreen, 0x33 },
    };

    FXTovraLAF lookAndFeel;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string ("name \"") + row.name + "\"");
        juce::ToggleButton toggle;
        toggle.setName (row.name);
        Backdrop backdrop (lookAndFeel, toggle, { 0, 0, 90, 26 });

        // The dot (radius 6.16) sits at x 13.16 when off and at x 76.84 when on, at y 13.
        toggle.setToggleState (false, juce::dontSendNotification);
        auto image = test::renderComponent (backdrop);
        test::expectPixels (image, {
            { "off: grey dot at the left", 13, 12, juce::Colour (0xFF505A6Au) },
            { "off: dark body at the right", 76, 12, juce::Colour (0xFF3A4050u).interpolatedWith (juce::Colour (0xFF252A38u), 11.0f / 22.0f), 3 },
        });

        // The same toggle is switched and rendered again, so the dot has to leave the left side
        // and the body has to change colour with the state.
        toggle.setToggleState (true, juce::dontSendNotification);
        image = test::renderComponent (backdrop);
        test::expectPixels (image, {
            { "on: bright dot at the right under its glow", 76, 12, over (row.colour.brighter (0.5f), row.colour.withAlpha (row.glowAlpha)), 3 },
            { "on: coloured body between text and glow", 60, 12, row.colour.darker (0.1f).interpolatedWith (row.colour.darker (0.4f), 11.0f / 22.0f), 3 },
        });
    }
}

// A switch's label sits beside its dot, never under it: every fully inked pixel of the label lies
// inside the body and clear of the dot, whichever side the dot is on.
TEST (FXToggleSwitch, labelsAreNotCoveredByTheDot)
{
    // The field label only names the row in failure messages; the checks measure where ink lies,
    // not which words it forms.
    struct Row
    {
        const char* name;
        const char* buttonText;
        bool on;
        const char* label;
    };
    const Row rows[] = {
        { "", "ENV", false, "ENV  OFF" }, { "", "ENV", true, "ENV  ON" },
        { "midi", "MIDI", false, "AUTO" }, { "midi", "MIDI", true, "MIDI" },
        { "", "SYNC", false, "SYNC  OFF" }, { "", "SYNC", true, "SYNC  ON" },
    };

    FXTovraLAF lookAndFeel;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        juce::ToggleButton toggle;
        toggle.setName (row.name);
        toggle.setButtonText (row.buttonText);
        toggle.setToggleState (row.on, juce::dontSendNotification);
        Backdrop backdrop (lookAndFeel, toggle, { 0, 0, 90, 26 });
        const auto image = test::renderComponent (backdrop);

        // The dot (radius 6.16) at x 13.16 when off and 76.84 when on. A fully inked label pixel is
        // near white when on (every channel above 0xE0, which neither the body, the dot nor its glow
        // reach) and the label's grey when off (the dot's grey is darker). The band searched lies
        // inside the rounded body.
        const float dotX = row.on ? 76.84f : 13.16f;
        // The tolerance of 16 separates the label from the dot when off: 0x7A8494 and 0x505A6A are
        // 42 apart in each channel.
        const auto isLabel = [on = row.on] (juce::Colour c)
        {
            if (on)
                return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) >= 0xE0;
            return test::channelDifference (c, juce::Colour (0xFF7A8494u)) <= 16;
        };
        // Both extremes start outside the searched columns 6 to 84, so the first hit replaces
        // them. With no hit, left would stay 90 and pass the check for an uncovered label, which
        // is why the ink is counted as well.
        int inked = 0, left = 90, right = 0;
        for (int y = 8; y <= 18; ++y)
            for (int x = 6; x <= 84; ++x)
                if (isLabel (image.getPixelAt (x, y)))
                {
                    ++inked;
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        EXPECT_GT (inked, 10) << "no label drawn";
        EXPECT_LT (right, 84) << "the label runs to the body's end";
        // The extra 1 leaves room for the dot's smoothed edge. When on, the label must end before
        // 76.84 - 6.16 - 1 = 69.68, so at column 69 at the latest; when off, it must start after
        // 13.16 + 6.16 + 1 = 20.32, so at column 21 or later.
        if (row.on)
            EXPECT_LT ((float) right, dotX - 6.16f - 1.0f) << "the label runs under the dot";
        else
            EXPECT_GT ((float) left, dotX + 6.16f + 1.0f) << "the dot covers the label's start";
    }
}

TEST (Knobs, synthesizerSliderLeavesTheCaptionStripWhileTheEffectSliderCoversTheKnob)
{
    struct Row
    {
        int width, height;
        juce::Rectangle<int> synthSlider, effectSlider;
    };
    // The synthesizer's caption strip is 13 high: 92 - 13 = 79. At a height of 10 the strip takes
    // everything, and the slider must end up with height 0, not -3.
    const Row rows[] = {
        { 95, 92, { 0, 0, 95, 79 }, { 0, 0, 95, 92 } },
        { 80, 10, { 0, 0, 80, 0 }, { 0, 0, 80, 10 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        LKnob synthKnob ("Cutoff");
        FXLKnob effectKnob ("Cutoff");
        // setSize calls resized() at once when the size changes, so the slider bounds can be read
        // without showing a window.
        synthKnob.setSize (row.width, row.height);
        effectKnob.setSize (row.width, row.height);
        EXPECT_EQ (synthKnob.slider.getBounds(), row.synthSlider);
        EXPECT_EQ (effectKnob.slider.getBounds(), row.effectSlider);
        // Both styles are drawn as rotary knobs but follow the mouse differently: Rotary is turned
        // in a circle, the other is dragged sideways or up and down.
        EXPECT_EQ (synthKnob.slider.getSliderStyle(), juce::Slider::Rotary);
        EXPECT_EQ (effectKnob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (synthKnob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (effectKnob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    }
}

TEST (Knobs, captionIsDrawnInTheBottomStripOnly)
{
    TovraLAF synthLookAndFeel;
    FXTovraLAF effectLookAndFeel;
    LKnob synthKnob ("Resonance");
    FXLKnob effectKnob ("Resonance");
    // Each knob is paired with its own program's look and feel. All four objects are declared
    // outside the loop, so they outlive the backdrop made in each pass.
    for (auto [knob, lookAndFeel] : { std::pair<juce::Component*, juce::LookAndFeel*> { &synthKnob, &synthLookAndFeel },
                                      std::pair<juce::Component*, juce::LookAndFeel*> { &effectKnob, &effectLookAndFeel } })
    {
        SCOPED_TRACE (knob == &synthKnob ? "synthesizer knob" : "effect knob");
        Backdrop backdrop (*lookAndFeel, *knob, { 0, 0, 95, 92 });
        const auto image = test::renderComponent (backdrop);
        // Between the knob's lowest drawing (the shadow, to y 73.5) and the caption strip (from y 79) lies only panel.
        EXPECT_EQ (test::strongestInk (image, { 0, 75, 95, 4 }, panel), panel);
        // Rows 79 to 91, the last 13 of 92. The effect's slider covers this strip too, so the
        // caption can be measured here only because the knob's drawing ends above it.
        const auto ink = test::strongestInk (image, { 0, 79, 95, 13 }, panel);
        EXPECT_LE (test::channelDifference (ink, juce::Colour (0xFF606A7Au)), 24) << ink.toDisplayString (true);
    }
}
} // namespace
} // namespace tovrakolt
