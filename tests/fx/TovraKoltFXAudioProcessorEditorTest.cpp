/*
 * Tests the effect's editor from the outside: it renders the editor to an image and compares
 * single pixels, or finds controls by their position, works them and reads the processor's
 * parameters back. A fixture gives each of its tests a new processor with its editor, so no
 * parameter change carries over to the next one. One table of points, one per parameter, drives
 * the checks of layout, of binding in both directions and of accessible titles. The last two tests
 * go through the sound browser: the factory bank, preset files and undo. The coordinates assume
 * the unzoomed size of 1480 x 240.
 */
#include "app/ParameterIds.h"
#include "app/StateBlock.h"
#include "app/UserFolders.h"
#include "fx/FactoryBank.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"
#include "tests/helpers/GuiTestSupport.h"
#include "tests/helpers/ScopedEnvironment.h"
#include "ui/NamedControls.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace tovrakolt
{
namespace
{
using test::over;

// Written out as numbers rather than taken from the palette, so that the pixel checks have an
// expectation of their own for these surfaces.
const juce::Colour panel { 0xFFCDD2DAu };
const juce::Colour gutter { 0xFFC5CAD5u };
const juce::Colour header { 0xFF141820u };
const juce::Colour trackGrey { 0xFF454A56u };
// The tint is the envelope green at alpha 0x0B, that is 11 / 255 or about 4 percent, laid over the
// panel. The sections that modulate the cutoff, envelope and LFO alike, are expected to have this
// background.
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

    // Takes the host's 0 .. 1 scale, not plain units, and notifies, so the editor's controls
    // follow as they would under automation. Tests with a plain value go through convertTo0to1
    // first.
    void setParameter (const char* id, float normalisedValue)
    {
        parameter (id).setValueNotifyingHost (normalisedValue);
    }

    // Declared before the editor because members are initialised in this order and destroyed in
    // reverse: createEditor() needs a finished processor, and the editor has to be gone before the
    // processor it refers to.
    TovraKoltFXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};

TEST_F (EffectEditor, isTheProcessorsFixedSizeEditor)
{
    ASSERT_NE (dynamic_cast<TovraKoltFXAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1480);
    EXPECT_EQ (editor->getHeight(), 240);
    EXPECT_TRUE (editor->isResizable()) << "a host resizes it by zooming it; its layout keeps this size";
}

TEST_F (EffectEditor, paintsHeaderPanelGuttersAndEnvelopeTint)
{
    const auto image = test::renderComponent (*editor);
    // Translucent lines are expected as the blend with what lies beneath them. The first gutter
    // has its edges at x 95 and 116, each accentDark at 0x40 (about 25 percent) over the gutter
    // colour, while the sample at x 105 between them must be the plain gutter.
    test::expectPixels (image, {
        { "header", 5, 5, header },
        { "header between the sound's name and its buttons", 1100, 10, header },
        { "header rule, left end", 1, 33, over (header, palette::accent.withAlpha ((juce::uint8) 0xE6)), 3 },
        { "header rule, right end", 1478, 32, over (header, palette::accentLight.withAlpha ((juce::uint8) 0x80)), 3 },
        { "panel under the drive knob", 50, 200, panel },
        { "first gutter", 105, 200, gutter },
        { "gutter before the envelope section", 620, 200, gutter },
        { "gutter edge at x 95", 95, 200, over (gutter, palette::accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "gutter edge at x 116", 116, 200, over (gutter, palette::accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "gutter edge at x 635", 635, 200, over (gutter, palette::accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "envelope tint, left", 650, 200, envelopePanel },
        { "envelope tint, right edge", 1115, 200, envelopePanel },
        { "gutter between envelope and LFO", 1127, 200, gutter },
        { "LFO tint in the title strip", 1145, 40, envelopePanel },
        { "LFO tint right of its switch", 1370, 230, envelopePanel },
        { "gutter before the output section", 1389, 200, gutter },
        { "output section in the title strip, plain", 1405, 40, panel },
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
        { "the sound's name", { 145, 4, 400, 26 }, header, over (header, palette::subtitleGrey.withAlpha ((juce::uint8) 0x99)), 24 },
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.what);
        const auto ink = test::strongestInk (image, text.area, text.background);
        EXPECT_LE (test::channelDifference (ink, text.ink), text.tolerance)
            << "expected " << text.ink.toDisplayString (true) << ", got " << ink.toDisplayString (true);
        // Closeness to the ink alone could pass for faint colours on an empty header, as the
        // tolerance may be wide. With no text the strongest ink equals the background, its
        // difference is 0, and 0 is never greater than half the expected difference.
        EXPECT_GT (test::channelDifference (ink, text.background), test::channelDifference (text.ink, text.background) / 2)
            << "the text is missing";
    }
}

TEST_F (EffectEditor, knobShowsItsValueArcOnlyAboveTheMinimum)
{
    // The drive knob (0, 50, 95, 95) passes 3 o'clock at (84.5, 91).
    setParameter (ids::drive, 0.0f);
    // Each state needs a rendering of its own, since an image doesn't follow later parameter
    // changes. The same pixel is read both times: at the minimum the arc has no length and leaves
    // the track visible, at the maximum it has swept past 3 o'clock and covers it.
    test::expectPixels (test::renderComponent (*editor), { { "drive at minimum: track", 84, 91, trackGrey } });
    setParameter (ids::drive, 1.0f);
    test::expectPixels (test::renderComponent (*editor), { { "drive at maximum: arc in accentLight", 84, 91, palette::accentLight } });
}

TEST_F (EffectEditor, comboBoxesSitCentredInTheLowerRowWithTheirArrow)
{
    // The boxes are (121, 181, 87, 22) and (216, 181, 87, 22); their arrows point down at x = width - 13.
    test::expectPixels (test::renderComponent (*editor), {
        { "filter type arrow", 195, 191, palette::accent },
        { "resonance curve arrow", 290, 191, palette::accent },
        { "above the filter type box", 160, 178, panel },
        { "below the resonance curve box", 260, 205, panel },
    });
}

TEST_F (EffectEditor, switchesShowTheirParameterState)
{
    // Switches at (780, 179) and (882, 179), 90 x 26: the dot sits at x + 13.16 when off and
    // x + 76.84 when on, at y + 13.
    const auto envelopeOn = over (palette::envGreen.brighter (0.5f), palette::envGreen.withAlpha ((juce::uint8) 0x33));
    const auto midiOn = over (palette::accent.brighter (0.5f), palette::accent.withAlpha ((juce::uint8) 0x44));
    const juce::Colour offDot { 0xFF505A6Au };

    setParameter (ids::envelopeOn, 0.0f);
    setParameter (ids::envelopeMidi, 0.0f);
    // Where the dot is absent, the switch's body shows. It is a gradient, and at half its height
    // the expected colour is the middle of its two ends, hence the interpolation by 0.5.
    test::expectPixels (test::renderComponent (*editor), {
        { "envelope off: dot at the left", 793, 191, offDot },
        { "envelope off: no dot at the right", 856, 191, juce::Colour (0xFF3A4050u).interpolatedWith (juce::Colour (0xFF252A38u), 0.5f), 3 },
        { "trigger AUTO: dot at the left", 895, 191, offDot },
    });

    // Only the envelope is switched here, with the trigger still at 0, so a switch that is bound
    // to the wrong parameter or repaints its neighbour's state shows up at x 895.
    setParameter (ids::envelopeOn, 1.0f);
    test::expectPixels (test::renderComponent (*editor), {
        { "envelope on: green dot at the right", 856, 191, envelopeOn, 3 },
        { "trigger still AUTO", 895, 191, offDot },
    });

    setParameter (ids::envelopeMidi, 1.0f);
    test::expectPixels (test::renderComponent (*editor), {
        { "trigger MIDI: blue dot at the right", 958, 191, midiOn, 3 },
        { "trigger MIDI: blue body", 940, 191, palette::accent.darker (0.1f).interpolatedWith (palette::accent.darker (0.4f), 0.5f), 3 },
    });
}

// Every parameter has a control at a place of the layout; each moves its parameter and follows it.
struct ControlPlace
{
    const char* id;
    int x, y; // a point inside the control
};

// Points are relative to the editor and lie well inside the control; the envelope switch at (780,
// 179, 90, 26), for example, is hit at 780 + 45, 179 + 13. A new parameter needs a row here, or
// the count in everyParameterHasOneControlInTheLayout no longer matches.
const ControlPlace controlPlaces[] = {
    { ids::drive, 47, 97 },
    { ids::filterCutoff, 164, 97 },
    { ids::filterResonance, 259, 97 },
    { ids::filterType, 150, 192 },
    { ids::resonanceCurve, 245, 192 },
    { ids::chorusWet, 376, 97 },
    { ids::chorusTime, 471, 97 },
    { ids::chorusRate, 566, 97 },
    { ids::envelopeAttack, 676, 97 },
    { ids::envelopeDecay, 756, 97 },
    { ids::envelopeSustain, 836, 97 },
    { ids::envelopeRelease, 916, 97 },
    { ids::envelopeAmount, 996, 97 },
    { ids::envelopeRetrigger, 1076, 97 },
    { ids::envelopeOn, 825, 192 },
    { ids::envelopeMidi, 927, 192 },
    { ids::mix, 1440, 97 },
    { ids::outputGain, 1440, 192 },
    { ids::lfoShape, 1320, 97 },
    { ids::lfoRate, 1178, 97 },
    { ids::lfoSync, 1298, 192 },
    { ids::lfoDivision, 1170, 192 },
    { ids::lfoDepth, 1258, 97 },
};

// getComponentAt() gives the innermost visible component, which may be just a part of the control:
// over a combo box's text it is the label inside the box. The walk goes up through the parents
// until one has the wanted type and stops at the editor, so a point on bare panel gives null. The
// tests use that null to try the next type of control.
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
    // The set drops duplicates, so equal sizes mean that no id is listed twice. Together with the
    // next line, and with parameter() finding each id in the test below, this shows that no
    // parameter is left out.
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

            // The notification is synchronous because the parameter is read on the very next line,
            // with no message loop running in between to deliver a delayed one.
            slider->setValue (param.convertFrom0to1 (0.73f), juce::sendNotificationSync);
            EXPECT_NEAR (param.getValue(), 0.73f, 1.0e-4f);

            // A value well away from 0.73, so that a slider which ignores the parameter can't pass
            // by standing still. The tolerance scales with the range: for a cutoff of 20 .. 20000
            // Hz it is about 2 Hz.
            param.setValueNotifyingHost (0.21f);
            EXPECT_NEAR (slider->getValue(), param.convertFrom0to1 (0.21f), 1.0e-4 * (slider->getMaximum() - slider->getMinimum()));
            // Equal ends don't prove an equal curve. The slider's own mapping must put the value
            // at the same 0.21 of its travel, or the knob would point somewhere else than the
            // host's normalised value.
            EXPECT_NEAR (slider->valueToProportionOfLength (slider->getValue()), 0.21, 1.0e-4) << "the knob's skew differs";
        }
        else if (auto* box = controlAt<juce::ComboBox> (*editor, place.x, place.y))
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (box->getNumItems(), choice->choices.size());
            // First the box moves the parameter, then in the second loop the parameter moves the
            // box. The first loop leaves both at the last item, so the second one starts with a
            // real change.
            for (int index = 0; index < box->getNumItems(); ++index)
            {
                EXPECT_EQ (box->getItemText (index), choice->choices[index]);
                box->setSelectedItemIndex (index, juce::sendNotificationSync);
                EXPECT_EQ (choice->getIndex(), index);
            }
            for (int index = 0; index < box->getNumItems(); ++index)
            {
                // A choice is spread evenly over 0 .. 1: the filter type has indices 0 to 4, so
                // index 2 is sent as 0.5 and index 4 as 1.0.
                param.setValueNotifyingHost (param.convertTo0to1 ((float) index));
                EXPECT_EQ (box->getSelectedItemIndex(), index);
                EXPECT_EQ (box->getText(), choice->choices[index]);
            }
        }
        else if (auto* toggle = controlAt<juce::ToggleButton> (*editor, place.x, place.y))
        {
            // The switch has to be known to be off first, whatever the parameter's default:
            // setToggleState() sends no notification when the state doesn't change, and the
            // parameter would then prove nothing.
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
    auto* envelopeSwitch = controlAt<juce::ToggleButton> (*editor, 825, 192);
    auto* midiSwitch = controlAt<juce::ToggleButton> (*editor, 927, 192);
    auto* syncSwitch = controlAt<juce::ToggleButton> (*editor, 1298, 192);
    ASSERT_NE (envelopeSwitch, nullptr);
    ASSERT_NE (midiSwitch, nullptr);
    ASSERT_NE (syncSwitch, nullptr);
    // The envelope's pair centred in its section's lower row; the LFO's switch centred over the two
    // cells its division box leaves free.
    EXPECT_EQ (envelopeSwitch->getBounds(), juce::Rectangle<int> (780, 179, 90, 26));
    EXPECT_EQ (midiSwitch->getBounds(), juce::Rectangle<int> (882, 179, 90, 26));
    EXPECT_EQ (syncSwitch->getBounds(), juce::Rectangle<int> (1253, 179, 90, 26));
    EXPECT_EQ (envelopeSwitch->getName(), "");
    EXPECT_EQ (midiSwitch->getName(), "midi");
    EXPECT_EQ (syncSwitch->getName(), "");
    EXPECT_EQ (envelopeSwitch->getButtonText(), "ENV");
    EXPECT_EQ (midiSwitch->getButtonText(), "MIDI");
    EXPECT_EQ (syncSwitch->getButtonText(), "SYNC");
}

// Stands outside the fixture because the parameters must be set before the editor exists. The
// controls then have to take their values on construction, without any change notification
// arriving afterwards.
TEST (EffectEditorState, aNewEditorShowsTheCurrentParameterValues)
{
    TovraKoltFXAudioProcessor processor;
    processor.parameters.getParameter (ids::filterType)->setValueNotifyingHost (1.0f); // "HP"
    processor.parameters.getParameter (ids::envelopeMidi)->setValueNotifyingHost (1.0f);
    processor.parameters.getParameter (ids::filterCutoff)->setValueNotifyingHost (0.5f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);
    auto* filterType = controlAt<juce::ComboBox> (*editor, 150, 192);
    auto* midiSwitch = controlAt<juce::ToggleButton> (*editor, 927, 192);
    auto* cutoff = controlAt<juce::Slider> (*editor, 164, 97);
    ASSERT_TRUE (filterType != nullptr && midiSwitch != nullptr && cutoff != nullptr);
    EXPECT_EQ (filterType->getText(), "HP");
    EXPECT_TRUE (midiSwitch->getToggleState());
    // Worked out: 20 + 19980 * 0.5 ^ (1 / 0.28) = 20 + 19980 * 0.0841 = 1700.7. A linear slider
    // would show 10010 instead.
    EXPECT_NEAR (cutoff->getValue(), 1700.7, 0.1); // skew 0.28 over 20 .. 20000 Hz at the middle
}

// Switches the envelope on and raises the drive so that a lit switch and a value arc are in the
// picture. The checks cover only that a file of plausible size was written; its look is left to
// the eye.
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

// Every section title has a strip of its own above the controls, where nothing else is drawn, in a
// colour that stands out from the panel behind it by WCAG's measure (4.5 : 1 for normal text).
TEST_F (EffectEditor, sectionTitlesStandClearOfTheControlsAndReadAtAGlance)
{
    auto& effectEditor = dynamic_cast<TovraKoltFXAudioProcessorEditor&> (*editor);
    const auto image = test::renderComponent (*editor);
    for (const auto& section : TovraKoltFXAudioProcessorEditor::sections)
    {
        SCOPED_TRACE (section.title);
        const auto area = effectEditor.titleArea (section);
        // The strip begins directly under the header, whose rule is sampled at y 32 and 33 in the
        // paint test.
        EXPECT_EQ (area.getY(), 34);
        for (auto* child : editor->getChildren())
            EXPECT_FALSE (child->isVisible() && child->getBounds().intersects (area)) << "a control covers the title";

        const auto background = section.modulatesCutoff ? envelopePanel : panel;
        const auto ink = test::strongestInk (image, area, background);
        EXPECT_GE (test::contrastRatio (ink, background), 4.5) << ink.toDisplayString (true);
        // The contrast check would accept any sufficiently dark colour, so the ink is also held to
        // the intended one of its section. As with the other small text, the strongest pixel only
        // approaches it, hence the 24.
        EXPECT_LE (test::channelDifference (ink, section.modulatesCutoff ? palette::envGreenDark : palette::sectionTitle), 24);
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
        { ids::drive, 0.6f, 47, 97, "Drive: 60%" },
        { ids::filterCutoff, 1250.0f, 164, 97, "Cutoff: 1.25 kHz" },
        { ids::filterType, 4.0f, 150, 192, "Filter Type: HP" },
        { ids::resonanceCurve, 0.0f, 245, 192, "Resonance Curve: Quadratic" },
        { ids::chorusTime, 15.0f, 471, 97, "Chorus Time: 15.0 ms" },
        { ids::envelopeAttack, 0.035f, 676, 97, "Envelope Attack: 35.0 ms" },
        { ids::envelopeAmount, -0.25f, 996, 97, "Envelope Amount: -25%" },
        { ids::envelopeRetrigger, 80.0f, 1076, 97, "Envelope Retrigger: 80.0 ms" },
        { ids::envelopeOn, 1.0f, 825, 192, "Envelope: On" },
        { ids::envelopeOn, 0.0f, 825, 192, "Envelope: Off" },
        { ids::envelopeMidi, 1.0f, 927, 192, "Envelope Trigger: MIDI" },
        { ids::envelopeMidi, 0.0f, 927, 192, "Envelope Trigger: Auto" },
        { ids::mix, 0.35f, 1440, 97, "Mix: 35%" },
        { ids::outputGain, -6.0f, 1440, 192, "Output: -6.0 dB" },
        { ids::lfoShape, 3.0f, 1320, 97, "LFO Shape: Square" },
        { ids::lfoRate, 2.5f, 1178, 97, "LFO Rate: 2.50 Hz" },
        { ids::lfoDivision, 8.0f, 1170, 192, "LFO Division: 1/8T" },
        { ids::lfoSync, 1.0f, 1298, 192, "LFO Sync: On" },
        { ids::lfoDepth, 1.5f, 1258, 97, "LFO Depth: 1.50 oct" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.tooltip);
        auto& param = parameter (row.id);
        // The rows hold plain values in each parameter's own unit, which differ: 0.035 for the
        // attack is in seconds and reads "35.0 ms", while 15.0 for the chorus time is in
        // milliseconds already. Choices are given by index. The tooltip is read right after the
        // change, so it must be made from the current value.
        param.setValueNotifyingHost (param.convertTo0to1 (row.value));
        // What the tooltip window asks: the component under the mouse (a combo box's text included).
        auto* hovered = editor->getComponentAt (row.x, row.y);
        // No walk up to the parent here, unlike controlAt(): the component that is hit must answer
        // itself, or hovering the text of a combo box would show nothing.
        auto* client = dynamic_cast<juce::TooltipClient*> (hovered);
        ASSERT_NE (client, nullptr);
        EXPECT_EQ (client->getTooltip(), row.tooltip);
    }

    for (const auto& place : controlPlaces)
    {
        SCOPED_TRACE (place.id);
        auto* control = editor->getComponentAt (place.x, place.y);
        // A part inside a control may lack a title as long as the control around it has one.
        // Reaching the editor means that only the window is named, which doesn't identify the
        // control, so that counts as a failure.
        while (control != nullptr && control->getTitle().isEmpty())
            control = control->getParentComponent();
        ASSERT_NE (control, nullptr);
        EXPECT_NE (control, editor.get()) << "no accessible title";
    }
}

// The header browses the effect's own bank: its name line, the menu by category, stepping through the
// sounds with the controls following, and presets as ".tkfxpreset" files in the user's TovraKoltFX
// folder, loaded back through the browser.
TEST_F (EffectEditor, theHeaderBrowsesTheEffectsOwnBankAndPresets)
{
    auto& browser = dynamic_cast<TovraKoltFXAudioProcessorEditor&> (*editor).soundBrowser;
    EXPECT_EQ (browser.soundDescription(), "Init");

    int items = 0;
    juce::StringArray headers;
    const auto menu = browser.createSoundMenu();
    // The running count doubles as the index into the bank, so this checks the order of the sounds
    // as well as their names. Headers are collected apart and don't advance it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            break; // the Zoom menu follows
        if (item.isSectionHeader)
            headers.add (item.text);
        else
            EXPECT_EQ (item.text, juce::String (effectFactorySounds[items++].name));
    }
    EXPECT_EQ (items, numEffectFactorySounds);
    EXPECT_EQ (headers, juce::StringArray ({ "Envelope", "Sweep", "Tone", "Space" }));

    auto* next = dynamic_cast<juce::Button*> (editor->getComponentAt (editor->getWidth() - 135, 17));
    ASSERT_NE (next, nullptr);
    // Calling the handler directly makes the step happen at once, with no mouse event or message
    // loop. From program 0 it leads to program 1, and the cutoff knob must have followed by the
    // time it is read below.
    next->onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (browser.soundDescription(), juce::String (effectFactorySounds[1].category) + "  |  " + effectFactorySounds[1].name);
    auto* cutoff = controlAt<juce::Slider> (*editor, 164, 97);
    ASSERT_NE (cutoff, nullptr);
    EXPECT_NEAR (cutoff->getValue(), processor.parameters.getRawParameterValue (ids::filterCutoff)->load(), 0.01);

    // An edit after the step adds "(modified)" to the description but must not get into the
    // proposed file name, which uses the bare name of the sound.
    setParameter (ids::mix, 0.4f);
    EXPECT_EQ (browser.soundDescription(), juce::String (effectFactorySounds[1].category) + "  |  " + effectFactorySounds[1].name + "  (modified)");
    EXPECT_EQ (browser.proposedPresetFile(),
               userPresetFolder ("TovraKoltFX").getChildFile (juce::String (effectFactorySounds[1].name) + ".tkfxpreset"));

    const juce::TemporaryFile preset (".tkfxpreset");
    const auto saved = [this]
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }();
    ASSERT_TRUE (preset.getFile().replaceWithData (saved.getData(), saved.getSize()));
    // Leaves the saved sound before loading it. Without this step the mix of 0.4 and program 1
    // would still be in place, and the checks below would pass even if the load did nothing.
    processor.setCurrentProgram (0);
    SoundBrowser::completePresetLoad (&browser, preset.getFile(), [] (const juce::String&, const juce::String&) { ADD_FAILURE() << "an alert"; });
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ids::mix)->load(), 0.4f, 1.0e-6f);
    EXPECT_EQ (processor.getCurrentProgram(), 1) << "the loaded sound names the program it came from";
}

// The player's own sounds follow the bank under "User", their folders as sub-menus; choosing one
// loads it as one undo step, and a file that is no sound of the effect changes nothing and says so.
TEST_F (EffectEditor, theSoundMenuListsThePlayersOwnSoundsAndLoadsThemAsOneUndoStep)
{
    const juce::TemporaryFile scratch;
    const auto dataHome = scratch.getFile();
    // Set before the menu is built but after the fixture has created the editor, so the browser
    // has to look for the user's folder when the menu is asked for, not once on construction.
    const test::ScopedEnvironment data ("XDG_DATA_HOME", dataHome.getFullPathName().toStdString());
    const auto folder = dataHome.getChildFile ("TovraKoltFX/Presets");

    // The sound is made in a second processor so that the one under test keeps its mix at 1.0, the
    // value the undo at the end has to bring back.
    TovraKoltFXAudioProcessor halfWet;
    halfWet.parameters.getParameter (ids::mix)->setValueNotifyingHost (0.25f);
    const auto sound = soundStateOf (halfWet);
    ASSERT_TRUE (folder.getChildFile ("Parallel").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Parallel/Half Wet.tkfxpreset").replaceWithData (sound.getData(), sound.getSize()));
    ASSERT_TRUE (folder.getChildFile ("Broken.tkfxpreset").replaceWithText ("no sound"));

    auto& browser = dynamic_cast<TovraKoltFXAudioProcessorEditor&> (*editor).soundBrowser;
    std::map<juce::String, int> userItems;
    juce::StringArray subMenus;
    bool inUserSection = false;
    const auto menu = browser.createSoundMenu();
    // The second argument makes the iterator enter sub-menus; otherwise "Half Wet", which lies in
    // the "Parallel" folder, would not be seen. Separators before the "User" header are passed
    // over, and the first one after it ends the search. Headers and folder entries have the item
    // ID 0, so only sounds that can be chosen get into the map.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (inUserSection && item.isSeparator)
            break; // the Zoom menu follows
        inUserSection = inUserSection || (item.isSectionHeader && item.text == "User");
        if (inUserSection && item.subMenu != nullptr)
            subMenus.add (item.text);
        if (inUserSection && item.itemID != 0)
            userItems[item.text] = item.itemID;
    }
    EXPECT_EQ (subMenus, juce::StringArray ({ "Parallel" }));
    ASSERT_EQ (userItems.size(), 2u);
    // Both names are checked before the map is used below, because operator[] would add a missing
    // one with ID 0 and run that instead. "Broken" has to be listed too: its content matters only
    // on loading.
    ASSERT_EQ (userItems.count ("Half Wet"), 1u);
    ASSERT_EQ (userItems.count ("Broken"), 1u);

    const auto mix = [this] { return processor.parameters.getRawParameterValue (ids::mix)->load(); };
    juce::StringArray alerts;
    const auto recordAlert = [&alerts] (const juce::String&, const juce::String& message) { alerts.add (message); };

    browser.runSoundMenuItem (userItems["Half Wet"], recordAlert);
    EXPECT_NEAR (mix(), 0.25f, 1.0e-6f);
    EXPECT_TRUE (alerts.isEmpty());

    browser.runSoundMenuItem (userItems["Broken"], recordAlert);
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_TRUE (alerts[0].startsWith ("Broken.tkfxpreset")) << alerts[0];
    EXPECT_NEAR (mix(), 0.25f, 1.0e-6f);

    // A single undo must go from 0.25 straight back to 1.0. That also shows that the failed load
    // left no step of its own, since undoing that one would have kept the mix at 0.25.
    ASSERT_TRUE (processor.getPlayerTools().undoHistory.undo());
    EXPECT_NEAR (mix(), 1.0f, 1.0e-6f) << "one undo step brings back the sound before";
    // The folder has files in it by now, so it needs a recursive delete; the TemporaryFile only
    // removes a single file or an empty folder.
    dataHome.deleteRecursively();
}
} // namespace
} // namespace tovrakolt
