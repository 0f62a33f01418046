/*
 * Checks an effect's editor in two ways: by the pixels it draws and by the behaviour of its
 * controls. The drawing tests set parameters, render the editor to an image and compare chosen
 * points with colours mixed from the palette. The behaviour tests find a control by a point inside
 * it, move it and read the parameter, then do the reverse. A table of ids and points drives them,
 * and one test compares its size with the processor's parameter count. Finding controls by
 * position needs a visible editor, so it is made visible before any lookup.
 */
#include "app/ParameterIds.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tovrakolt
{
namespace
{
using test::over;

const juce::Colour panel { 0xFFCDD2DAu };
const juce::Colour gutter { 0xFFC5CAD5u };
const juce::Colour header { 0xFF141820u };
const juce::Colour trackGrey { 0xFF454A56u };
// The tint's alpha is 11 of 255, about 4 percent, so this area is barely different from the plain
// panel. The cast picks the 8-bit overload of withAlpha; a bare integer would be ambiguous with
// the float one.
const juce::Colour envelopePanel = over (panel, palette::envGreen.withAlpha ((juce::uint8) 0x0B));

class EffectEditor : public ::testing::Test
{
protected:
    // Visible like in its window, so that its children can be found by position.
    void SetUp() override { editor->setVisible (true); }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Takes a value from 0 to 1, not a plain one. The tests call it on the message thread, so the
    // controls have followed by the time the next image is rendered.
    void setParameter (const char* id, float normalisedValue)
    {
        parameter (id).setValueNotifyingHost (normalisedValue);
    }

    // Must stay above the editor: members are constructed in this order, and the editor's
    // initialiser calls the processor. Destruction runs the other way, so the editor goes first.
    TovraKoltFXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};

TEST_F (EffectEditor, isTheProcessorsFixedSizeEditor)
{
    ASSERT_NE (dynamic_cast<TovraKoltFXAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1116);
    EXPECT_EQ (editor->getHeight(), 224);
    EXPECT_FALSE (editor->isResizable());
}

TEST_F (EffectEditor, paintsHeaderPanelGuttersAndEnvelopeTint)
{
    const auto image = test::renderComponent (*editor);
    // Row 200 lies below the combo boxes, which end at 187, and the switches, which end at 189, so
    // the background is bare there. Columns 95 and 116 are the outer edges of a 22-pixel gutter
    // with 105 inside it, and 1115 is the last column of the 1116-pixel width.
    test::expectPixels (image, {
        { "header", 5, 5, header },
        { "header right of the description", 1100, 10, header },
        { "header rule, left end", 1, 33, over (header, palette::accent.withAlpha ((juce::uint8) 0xE6)), 3 },
        { "header rule, right end", 1114, 32, over (header, palette::accentLight.withAlpha ((juce::uint8) 0x80)), 3 },
        { "panel under the drive knob", 50, 200, panel },
        { "first gutter", 105, 200, gutter },
        { "gutter before the envelope section", 620, 200, gutter },
        { "gutter edge at x 95", 95, 200, over (gutter, palette::accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "gutter edge at x 116", 116, 200, over (gutter, palette::accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "gutter edge at x 635", 635, 200, over (gutter, palette::accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "envelope tint, left", 650, 200, envelopePanel },
        { "envelope tint, right edge", 1115, 200, envelopePanel },
    });
}

TEST_F (EffectEditor, paintsTitleSectionTitlesAndDescriptionInTheirColours)
{
    // The section titles lie under the tops of the knobs, so only the editor's own drawing is read.
    const auto image = test::renderOwnPaint (*editor);
    // One piece of text: the area to search, the colour behind it, the colour it would have if
    // fully inked, and how far the strongest pixel may stay from that.
    struct Text
    {
        const char* what;
        juce::Rectangle<int> area;
        juce::Colour background, ink;
        int tolerance;
    };
    // Small text is never fully inked, so its strongest pixel only approaches the colour.
    const Text texts[] = {
        { "TOVRA", { 10, 4, 46, 26 }, header, palette::accent, 6 },
        { "KOLT", { 57, 4, 40, 26 }, header, palette::accentLight, 6 },
        { "FX", { 101, 4, 30, 26 }, header, over (header, palette::accent.withAlpha ((juce::uint8) 0xB2)), 6 },
        { "description", { 145, 4, 400, 26 }, header, over (header, palette::subtitleGrey.withAlpha ((juce::uint8) 0x99)), 24 },
        { "DRIVE", { 0, 36, 95, 12 }, panel, over (panel, palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C)), 24 },
        { "FILTER", { 117, 36, 190, 12 }, panel, over (panel, palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C)), 24 },
        { "CHORUS", { 329, 36, 285, 12 }, panel, over (panel, palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C)), 24 },
        { "FILTER ENVELOPE", { 636, 36, 480, 12 }, envelopePanel, over (envelopePanel, palette::envGreen.withAlpha ((juce::uint8) 0xB2)), 24 },
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.what);
        const auto ink = test::strongestInk (image, text.area, text.background);
        EXPECT_LE (test::channelDifference (ink, text.ink), text.tolerance)
            << "expected " << text.ink.toDisplayString (true) << ", got " << ink.toDisplayString (true);
        // With low contrast an empty area could lie within the tolerance above, so the ink must
        // also stand out by more than half of the expected contrast. Where the two colours differ
        // by 40, the pixel found has to differ from the background by more than 20.
        EXPECT_GT (test::channelDifference (ink, text.background), test::channelDifference (text.ink, text.background) / 2)
            << "the text is missing";
    }
}

TEST_F (EffectEditor, knobShowsItsValueArcOnlyAboveTheMinimum)
{
    // The drive knob (0, 34, 95, 95) passes 3 o'clock at (84.5, 75).
    setParameter (ids::drive, 0.0f);
    // Pixel column 84 covers 84 to 85, so its middle is the 84.5 at which the ring passes. At the
    // minimum the arc has no length and the track shows through.
    test::expectPixels (test::renderComponent (*editor), { { "drive at minimum: track", 84, 75, trackGrey } });
    setParameter (ids::drive, 1.0f);
    test::expectPixels (test::renderComponent (*editor), { { "drive at maximum: arc in accentLight", 84, 75, palette::accentLight } });
}

// The arrow columns follow from the boxes: 121 + 87 - 13 = 195 and 216 + 87 - 13 = 290. The last
// two points lie just outside, at y 162 above the top edge of 165 and at y 189 below the bottom
// edge of 187, so a box that is shifted or too tall would cover one of them.
TEST_F (EffectEditor, comboBoxesSitCentredInTheLowerRowWithTheirArrow)
{
    // The boxes are (121, 165, 87, 22) and (216, 165, 87, 22); their arrows point down at x = width - 13.
    test::expectPixels (test::renderComponent (*editor), {
        { "filter type arrow", 195, 175, palette::accent },
        { "resonance curve arrow", 290, 175, palette::accent },
        { "above the filter type box", 160, 162, panel },
        { "below the resonance curve box", 260, 189, panel },
    });
}

TEST_F (EffectEditor, switchesShowTheirParameterState)
{
    // Switches at (780, 163) and (882, 163), 90 x 26: the dot sits at x + 13.16 when off and
    // x + 76.84 when on, at y + 13.
    const auto envelopeOn = over (palette::envGreen.brighter (0.5f), palette::envGreen.withAlpha ((juce::uint8) 0x33));
    const auto midiOn = over (palette::accent.brighter (0.5f), palette::accent.withAlpha ((juce::uint8) 0x44));
    const juce::Colour offDot { 0xFF505A6Au };

    // Both switches are set explicitly, so the test does not depend on the parameters' defaults.
    setParameter (ids::envelopeOn, 0.0f);
    setParameter (ids::envelopeMidi, 0.0f);
    // The sampled columns are the dot centres rounded down: 780 + 13.16 gives 793, 780 + 76.84
    // gives 856, and 882 + 13.16 gives 895.
    test::expectPixels (test::renderComponent (*editor), {
        { "envelope off: dot at the left", 793, 175, offDot },
        { "envelope off: no dot at the right", 856, 175, juce::Colour (0xFF3A4050u).interpolatedWith (juce::Colour (0xFF252A38u), 0.5f), 3 },
        { "trigger AUTO: dot at the left", 895, 175, offDot },
    });

    // Only one switch is turned on here, and the other is checked again, so two switches wired to
    // each other's parameters would be noticed.
    setParameter (ids::envelopeOn, 1.0f);
    test::expectPixels (test::renderComponent (*editor), {
        { "envelope on: green dot at the right", 856, 175, envelopeOn, 3 },
        { "trigger still AUTO", 895, 175, offDot },
    });

    // Column 940 lies between the dot's two positions, 895 and 958, so it shows the body of the
    // switch and not the dot.
    setParameter (ids::envelopeMidi, 1.0f);
    test::expectPixels (test::renderComponent (*editor), {
        { "trigger MIDI: blue dot at the right", 958, 175, midiOn, 3 },
        { "trigger MIDI: blue body", 940, 175, palette::accent.darker (0.1f).interpolatedWith (palette::accent.darker (0.4f), 0.5f), 3 },
    });
}

// Every parameter has a control at a place of the layout; each moves its parameter and follows it.
struct ControlPlace
{
    const char* id;
    int x, y; // a point inside the control
};

// The upper row is sampled at y 81, the middle of the knobs that span 34 to 129, and the lower row
// at 176, the middle of both boxes and switches. A new parameter needs an entry here, or the count
// in the next test no longer matches.
const ControlPlace controlPlaces[] = {
    { ids::drive, 47, 81 },
    { ids::filterCutoff, 164, 81 },
    { ids::filterResonance, 259, 81 },
    { ids::filterType, 150, 176 },
    { ids::resonanceCurve, 245, 176 },
    { ids::chorusWet, 376, 81 },
    { ids::chorusTime, 471, 81 },
    { ids::chorusRate, 566, 81 },
    { ids::envelopeAttack, 676, 81 },
    { ids::envelopeDecay, 756, 81 },
    { ids::envelopeSustain, 836, 81 },
    { ids::envelopeRelease, 916, 81 },
    { ids::envelopeAmount, 996, 81 },
    { ids::envelopeRetrigger, 1076, 81 },
    { ids::envelopeOn, 825, 176 },
    { ids::envelopeMidi, 927, 176 },
};

template <typename ControlType>
ControlType* controlAt (juce::Component& editor, int x, int y)
{
    // getComponentAt returns the innermost component, which may be a part of the control, such as
    // the label inside a combo box. The loop therefore climbs through the parents until the type
    // fits, and gives up with null on reaching the editor.
    for (auto* c = editor.getComponentAt (x, y); c != nullptr && c != &editor; c = c->getParentComponent())
        if (auto* control = dynamic_cast<ControlType*> (c))
            return control;
    return nullptr;
}

TEST_F (EffectEditor, everyParameterHasOneControlInTheLayout)
{
    // A set drops duplicates, so a size equal to the table's shows that no id is listed twice. The
    // second comparison then shows that the table has as many ids as the processor has parameters.
    std::set<juce::String> placed;
    for (const auto& place : controlPlaces)
        placed.insert (place.id);
    EXPECT_EQ (placed.size(), std::size (controlPlaces));
    EXPECT_EQ ((int) placed.size(), processor.getParameters().size());
}

TEST_F (EffectEditor, controlsMoveTheirParametersAndFollowThem)
{
    for (const auto& place : controlPlaces)
    {
        SCOPED_TRACE (place.id);
        auto& param = parameter (place.id);

        // The type of control found at the point decides which checks run. A point with no known
        // control adds a failure, and the loop goes on to the next place.
        if (auto* slider = controlAt<juce::Slider> (*editor, place.x, place.y))
        {
            EXPECT_DOUBLE_EQ (slider->getMinimum(), param.getNormalisableRange().start);
            EXPECT_DOUBLE_EQ (slider->getMaximum(), param.getNormalisableRange().end);

            slider->setValue (param.convertFrom0to1 (0.73f), juce::sendNotificationSync);
            EXPECT_NEAR (param.getValue(), 0.73f, 1.0e-4f);

            param.setValueNotifyingHost (0.21f);
            // The tolerance is a ten-thousandth of the slider's range, so for a range of 20 to
            // 20000 it is about 2.
            EXPECT_NEAR (slider->getValue(), param.convertFrom0to1 (0.21f), 1.0e-4 * (slider->getMaximum() - slider->getMinimum()));
            EXPECT_NEAR (slider->valueToProportionOfLength (slider->getValue()), 0.21, 1.0e-4) << "the knob's skew differs";
        }
        else if (auto* box = controlAt<juce::ComboBox> (*editor, place.x, place.y))
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (box->getNumItems(), choice->choices.size());
            // First the box drives the parameter through every item; the loop after it goes the
            // other way.
            for (int index = 0; index < box->getNumItems(); ++index)
            {
                EXPECT_EQ (box->getItemText (index), choice->choices[index]);
                box->setSelectedItemIndex (index, juce::sendNotificationSync);
                EXPECT_EQ (choice->getIndex(), index);
            }
            for (int index = 0; index < box->getNumItems(); ++index)
            {
                // The index has to be normalised first: with three choices, index 1 becomes 0.5.
                param.setValueNotifyingHost (param.convertTo0to1 ((float) index));
                EXPECT_EQ (box->getSelectedItemIndex(), index);
                EXPECT_EQ (box->getText(), choice->choices[index]);
            }
        }
        else if (auto* toggle = controlAt<juce::ToggleButton> (*editor, place.x, place.y))
        {
            // Starts from off, because setToggleState sends a notification only when the state
            // changes. If the switch were already on, the next steps would not test the
            // attachment.
            param.setValueNotifyingHost (0.0f);
            EXPECT_FALSE (toggle->getToggleState());
            toggle->setToggleState (true, juce::sendNotificationSync);
            EXPECT_EQ (param.getValue(), 1.0f);
            param.setValueNotifyingHost (0.0f);
            EXPECT_FALSE (toggle->getToggleState());
        }
        else
        {
            ADD_FAILURE() << "no control at (" << place.x << ", " << place.y << ")";
        }
    }
}

TEST_F (EffectEditor, switchesAreToldApartByName)
{
    auto* envelopeSwitch = controlAt<juce::ToggleButton> (*editor, 825, 176);
    auto* midiSwitch = controlAt<juce::ToggleButton> (*editor, 927, 176);
    ASSERT_NE (envelopeSwitch, nullptr);
    ASSERT_NE (midiSwitch, nullptr);
    // The bounds confirm that the two lookups reached two different switches, each at its own
    // place.
    EXPECT_EQ (envelopeSwitch->getBounds(), juce::Rectangle<int> (780, 163, 90, 26));
    EXPECT_EQ (midiSwitch->getBounds(), juce::Rectangle<int> (882, 163, 90, 26));
    EXPECT_EQ (envelopeSwitch->getName(), "");
    EXPECT_EQ (midiSwitch->getName(), "midi");
    EXPECT_EQ (envelopeSwitch->getButtonText(), "ENV");
    EXPECT_EQ (midiSwitch->getButtonText(), "MIDI");
}

// Does not use the fixture, which creates its editor before a test body can touch a parameter.
// Here the values have to be set first, so that the editor reads them while it is being built.
TEST (EffectEditorState, aNewEditorShowsTheCurrentParameterValues)
{
    TovraKoltFXAudioProcessor processor;
    processor.parameters.getParameter (ids::filterType)->setValueNotifyingHost (1.0f); // "HP"
    processor.parameters.getParameter (ids::envelopeMidi)->setValueNotifyingHost (1.0f);
    processor.parameters.getParameter (ids::filterCutoff)->setValueNotifyingHost (0.5f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);
    auto* filterType = controlAt<juce::ComboBox> (*editor, 150, 176);
    auto* midiSwitch = controlAt<juce::ToggleButton> (*editor, 927, 176);
    auto* cutoff = controlAt<juce::Slider> (*editor, 164, 81);
    ASSERT_TRUE (filterType != nullptr && midiSwitch != nullptr && cutoff != nullptr);
    EXPECT_EQ (filterType->getText(), "HP");
    EXPECT_TRUE (midiSwitch->getToggleState());
    // With skew 0.28 the middle is 20 + 19980 * 0.5^(1 / 0.28), and 0.5^3.571 is about 0.0841,
    // which gives 1700.7. A linear knob would show 10010.
    EXPECT_NEAR (cutoff->getValue(), 1700.7, 0.1); // skew 0.28 over 20 .. 20000 Hz at the middle
}

TEST (EffectEditorScreenshot, rendersToAPngForPeopleToLookAt)
{
    TovraKoltFXAudioProcessor processor;
    processor.parameters.getParameter (ids::envelopeOn)->setValueNotifyingHost (1.0f);
    processor.parameters.getParameter (ids::drive)->setValueNotifyingHost (0.6f);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // No pixel is compared here; the checks only make sure that a file was written and that it is
    // larger than 1000 bytes.
    const auto file = test::savePng (test::renderComponent (*editor), "TovraKoltFX-editor");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 1000);
}
} // namespace
} // namespace tovrakolt
