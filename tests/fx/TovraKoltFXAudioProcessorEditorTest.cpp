#include "app/ParameterIds.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"
#include "tests/helpers/GuiTestSupport.h"
#include "ui/NamedControls.h"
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

    void setParameter (const char* id, float normalisedValue)
    {
        parameter (id).setValueNotifyingHost (normalisedValue);
    }

    TovraKoltFXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};

TEST_F (EffectEditor, isTheProcessorsFixedSizeEditor)
{
    ASSERT_NE (dynamic_cast<TovraKoltFXAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1116);
    EXPECT_EQ (editor->getHeight(), 224);
    EXPECT_TRUE (editor->isResizable()) << "a host resizes it by zooming it; its layout keeps this size";
}

TEST_F (EffectEditor, paintsHeaderPanelGuttersAndEnvelopeTint)
{
    const auto image = test::renderComponent (*editor);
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
    // Only the editor's own drawing, without the knobs and what is painted over them.
    const auto image = test::renderOwnPaint (*editor);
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
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.what);
        const auto ink = test::strongestInk (image, text.area, text.background);
        EXPECT_LE (test::channelDifference (ink, text.ink), text.tolerance)
            << "expected " << text.ink.toDisplayString (true) << ", got " << ink.toDisplayString (true);
        EXPECT_GT (test::channelDifference (ink, text.background), test::channelDifference (text.ink, text.background) / 2)
            << "the text is missing";
    }
}

TEST_F (EffectEditor, knobShowsItsValueArcOnlyAboveTheMinimum)
{
    // The drive knob (0, 34, 95, 95) passes 3 o'clock at (84.5, 75).
    setParameter (ids::drive, 0.0f);
    test::expectPixels (test::renderComponent (*editor), { { "drive at minimum: track", 84, 75, trackGrey } });
    setParameter (ids::drive, 1.0f);
    test::expectPixels (test::renderComponent (*editor), { { "drive at maximum: arc in accentLight", 84, 75, palette::accentLight } });
}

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

    setParameter (ids::envelopeOn, 0.0f);
    setParameter (ids::envelopeMidi, 0.0f);
    test::expectPixels (test::renderComponent (*editor), {
        { "envelope off: dot at the left", 793, 175, offDot },
        { "envelope off: no dot at the right", 856, 175, juce::Colour (0xFF3A4050u).interpolatedWith (juce::Colour (0xFF252A38u), 0.5f), 3 },
        { "trigger AUTO: dot at the left", 895, 175, offDot },
    });

    setParameter (ids::envelopeOn, 1.0f);
    test::expectPixels (test::renderComponent (*editor), {
        { "envelope on: green dot at the right", 856, 175, envelopeOn, 3 },
        { "trigger still AUTO", 895, 175, offDot },
    });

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
    for (auto* c = editor.getComponentAt (x, y); c != nullptr && c != &editor; c = c->getParentComponent())
        if (auto* control = dynamic_cast<ControlType*> (c))
            return control;
    return nullptr;
}

TEST_F (EffectEditor, everyParameterHasOneControlInTheLayout)
{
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

        if (auto* slider = controlAt<juce::Slider> (*editor, place.x, place.y))
        {
            EXPECT_DOUBLE_EQ (slider->getMinimum(), param.getNormalisableRange().start);
            EXPECT_DOUBLE_EQ (slider->getMaximum(), param.getNormalisableRange().end);

            slider->setValue (param.convertFrom0to1 (0.73f), juce::sendNotificationSync);
            EXPECT_NEAR (param.getValue(), 0.73f, 1.0e-4f);

            param.setValueNotifyingHost (0.21f);
            EXPECT_NEAR (slider->getValue(), param.convertFrom0to1 (0.21f), 1.0e-4 * (slider->getMaximum() - slider->getMinimum()));
            EXPECT_NEAR (slider->valueToProportionOfLength (slider->getValue()), 0.21, 1.0e-4) << "the knob's skew differs";
        }
        else if (auto* box = controlAt<juce::ComboBox> (*editor, place.x, place.y))
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (box->getNumItems(), choice->choices.size());
            for (int index = 0; index < box->getNumItems(); ++index)
            {
                EXPECT_EQ (box->getItemText (index), choice->choices[index]);
                box->setSelectedItemIndex (index, juce::sendNotificationSync);
                EXPECT_EQ (choice->getIndex(), index);
            }
            for (int index = 0; index < box->getNumItems(); ++index)
            {
                param.setValueNotifyingHost (param.convertTo0to1 ((float) index));
                EXPECT_EQ (box->getSelectedItemIndex(), index);
                EXPECT_EQ (box->getText(), choice->choices[index]);
            }
        }
        else if (auto* toggle = controlAt<juce::ToggleButton> (*editor, place.x, place.y))
        {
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
    EXPECT_EQ (envelopeSwitch->getBounds(), juce::Rectangle<int> (780, 163, 90, 26));
    EXPECT_EQ (midiSwitch->getBounds(), juce::Rectangle<int> (882, 163, 90, 26));
    EXPECT_EQ (envelopeSwitch->getName(), "");
    EXPECT_EQ (midiSwitch->getName(), "midi");
    EXPECT_EQ (envelopeSwitch->getButtonText(), "ENV");
    EXPECT_EQ (midiSwitch->getButtonText(), "MIDI");
}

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
    EXPECT_NEAR (cutoff->getValue(), 1700.7, 0.1); // skew 0.28 over 20 .. 20000 Hz at the middle
}

TEST (EffectEditorScreenshot, rendersToAPngForPeopleToLookAt)
{
    TovraKoltFXAudioProcessor processor;
    processor.parameters.getParameter (ids::envelopeOn)->setValueNotifyingHost (1.0f);
    processor.parameters.getParameter (ids::drive)->setValueNotifyingHost (0.6f);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto file = test::savePng (test::renderComponent (*editor), "TovraKoltFX-editor");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 1000);
}

// The section titles lie over the tops of the knobs. Each of their pixels must show the title's ink
// laid over whatever the panel and the knobs drew there, so no knob hides any part of a title.
TEST_F (EffectEditor, sectionTitlesArePaintedOverTheKnobs)
{
    auto& effectEditor = dynamic_cast<TovraKoltFXAudioProcessorEditor&> (*editor);
    const auto full = test::renderComponent (*editor);

    // The same editor without what is painted over the children: its own paint, then each child.
    const auto ownPaint = test::renderOwnPaint (*editor);
    auto beneath = ownPaint.createCopy();
    {
        juce::Graphics g (beneath);
        for (auto* child : editor->getChildren())
            if (child->isVisible())
                g.drawImageAt (test::renderComponent (*child), child->getX(), child->getY());
    }

    // The titles alone, on a clear image: their coverage tells where each title has ink.
    juce::Image titles (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (titles);
        effectEditor.paintOverChildren (g);
    }

    const struct
    {
        const char* title;
        juce::Rectangle<int> area;
        juce::Colour ink;
        int knobPixelsAtLeast; // covered title pixels that lie over a knob
    } rows[] = {
        { "DRIVE", { 0, 36, 95, 12 }, palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C), 1 },
        { "FILTER", { 117, 36, 190, 12 }, palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C), 0 },
        { "CHORUS", { 329, 36, 285, 12 }, palette::subtitleGrey.withAlpha ((juce::uint8) 0x8C), 1 },
        { "FILTER ENVELOPE", { 636, 36, 480, 12 }, palette::envGreen.withAlpha ((juce::uint8) 0xB2), 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        int inked = 0, overKnobs = 0;
        for (int y = row.area.getY(); y < row.area.getBottom(); ++y)
            for (int x = row.area.getX(); x < row.area.getRight(); ++x)
            {
                const auto title = titles.getPixelAt (x, y);
                if (title.getFloatAlpha() < 0.5f * row.ink.getFloatAlpha())
                    continue;
                EXPECT_LE (test::channelDifference (title.withAlpha (1.0f), row.ink.withAlpha (1.0f)), 8) << "title colour";
                ++inked;
                const auto under = beneath.getPixelAt (x, y);
                if (test::channelDifference (under, ownPaint.getPixelAt (x, y)) > 2)
                    ++overKnobs;
                ASSERT_LE (test::channelDifference (full.getPixelAt (x, y), test::over (under, title)), 3)
                    << "title pixel hidden at " << x << ", " << y;
            }
        EXPECT_GT (inked, 10) << "no title drawn";
        EXPECT_GE (overKnobs, row.knobPixelsAtLeast);
    }
}

TEST_F (EffectEditor, everyControlTellsItsFullNameAndValue)
{
    const struct
    {
        const char* id;
        float value; // plain
        int x, y;    // a point inside the control
        const char* tooltip;
    } rows[] = {
        { ids::drive, 0.6f, 47, 81, "Drive: 60%" },
        { ids::filterCutoff, 1250.0f, 164, 81, "Cutoff: 1.25 kHz" },
        { ids::filterType, 4.0f, 150, 176, "Filter Type: HP" },
        { ids::resonanceCurve, 0.0f, 245, 176, "Resonance Curve: Quadratic" },
        { ids::chorusTime, 15.0f, 471, 81, "Chorus Time: 15.0 ms" },
        { ids::envelopeAttack, 0.035f, 676, 81, "Envelope Attack: 35.0 ms" },
        { ids::envelopeAmount, -0.25f, 996, 81, "Envelope Amount: -25%" },
        { ids::envelopeRetrigger, 80.0f, 1076, 81, "Envelope Retrigger: 80.0 ms" },
        { ids::envelopeOn, 1.0f, 825, 176, "Envelope: On" },
        { ids::envelopeOn, 0.0f, 825, 176, "Envelope: Off" },
        { ids::envelopeMidi, 1.0f, 927, 176, "Envelope Trigger: MIDI" },
        { ids::envelopeMidi, 0.0f, 927, 176, "Envelope Trigger: Auto" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.tooltip);
        auto& param = parameter (row.id);
        param.setValueNotifyingHost (param.convertTo0to1 (row.value));
        // What the tooltip window asks: the component under the mouse (a combo box's text included).
        auto* hovered = editor->getComponentAt (row.x, row.y);
        auto* client = dynamic_cast<juce::TooltipClient*> (hovered);
        ASSERT_NE (client, nullptr);
        EXPECT_EQ (client->getTooltip(), row.tooltip);
    }

    for (const auto& place : controlPlaces)
    {
        SCOPED_TRACE (place.id);
        auto* control = editor->getComponentAt (place.x, place.y);
        while (control != nullptr && control->getTitle().isEmpty())
            control = control->getParentComponent();
        ASSERT_NE (control, nullptr);
        EXPECT_NE (control, editor.get()) << "no accessible title";
    }
}
} // namespace
} // namespace tovrakolt
