/*
 * Exercises the synth's editor together with its processor. A table gives each control's parameter
 * and grid cell, and the tests compute exact bounds from it to find the matching child component.
 * They then act on one side, such as a control, a button's handler, a parameter or a saved state,
 * and compare the other side with it. The fixture builds a fresh editor for every test, and its
 * lookup helpers rely on the editor's opening size. Handlers are called directly and notifications
 * sent synchronously, because no message loop runs to deliver them.
 */
#include "app/ParameterIds.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "tests/helpers/GuiTestSupport.h"
#include "tests/helpers/ScopedEnvironment.h"
#include "tests/synth/SynthTestSupport.h"
#include "ui/LKnob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace tovrakolt::test
{
namespace
{
// Left edges and widths of the grid's columns: each start is the previous start plus its width,
// and the last column ends at 709 + 95 = 804. The two 22-pixel columns, 4 and 7, are gaps that
// hold no control in the rows above the playing row.
constexpr int columnStarts[] = { 0, 95, 190, 285, 380, 402, 497, 592, 614, 709 };
constexpr int columnWidths[] = { 95, 95, 95, 95, 22, 95, 95, 22, 95, 95 };
constexpr int playingRow = 6; // below the grid: nine equal cells across the editor
constexpr int playingRowCells = 9;

juce::Rectangle<int> cellAt (int column, int row, int rowHeight, int editorWidth)
{
    if (row == playingRow)
    {
        // Both edges come from the same formula, so neighbouring cells meet exactly and the ninth
        // ends at the editor's right edge even when the width does not divide by nine. At 804
        // pixels, cell 1 runs from 89 to 178 and cell 2 from 178 to 268, one pixel wider.
        const auto left = column * editorWidth / playingRowCells, right = (column + 1) * editorWidth / playingRowCells;
        return { left, 34 + row * rowHeight, right - left, rowHeight };
    }
    return { columnStarts[column], 34 + row * rowHeight, columnWidths[column], rowHeight };
}

enum class Part { whole, upperHalf, lowerHalf }; // of the cell; two combo boxes can share one

struct ControlPlace
{
    const char* id;
    bool isKnob;
    int column, row;
    Part part = Part::whole;

    // A knob fills its cell. A combo box is 22 pixels high, inset 4 at each side and centred
    // vertically in its cell or half cell: o1_wave_a in a 92-pixel row gets { 4, 69, 87, 22 }, as
    // 34 + (92 - 22) / 2 = 69. In the shared playing cell, voice_mode lands at y 598 and lfo_shape
    // at y 644.
    juce::Rectangle<int> bounds (int rowHeight, int editorWidth = 804) const
    {
        auto c = cellAt (column, row, rowHeight, editorWidth);
        if (isKnob)
            return c;
        if (part == Part::upperHalf)
            c = c.withHeight (rowHeight / 2);
        else if (part == Part::lowerHalf)
            c = c.withTrimmedTop (rowHeight / 2);
        return { c.getX() + 4, c.getY() + (c.getHeight() - 22) / 2, c.getWidth() - 8, 22 };
    }
};

// Tests below pick o1_morph as controls[4] and f_cut as controls[16], so the order matters up to
// there, and one test expects exactly 47 entries.
const ControlPlace controls[] = {
    { "o1_wave_a", false, 0, 0 }, { "o1_oct_a", false, 1, 0 },  { "o1_wave_b", false, 0, 1 },
    { "o1_oct_b", false, 1, 1 },  { "o1_morph", true, 2, 0 },   { "o1_detune", true, 2, 1 },
    { "o2_wave_a", false, 0, 2 }, { "o2_oct_a", false, 1, 2 },  { "o2_wave_b", false, 0, 3 },
    { "o2_oct_b", false, 1, 3 },  { "o2_morph", true, 2, 2 },   { "o2_detune", true, 2, 3 },
    { "osc_mix", true, 3, 0 },    { "drive", true, 3, 1 },      { "fm", true, 3, 2 },
    { "spread", true, 3, 3 },     { "f_cut", true, 5, 0 },      { "f_res", true, 6, 0 },
    { "f_type", false, 5, 1 },    { "r_type", false, 6, 1 },    { "f_att", true, 5, 2 },
    { "f_dec", true, 6, 2 },      { "f_sus", true, 5, 3 },      { "f_rel", true, 6, 3 },
    { "f_fade", true, 5, 4 },     { "f_depth", true, 6, 4 },    { "a_vol", true, 8, 0 },
    { "a_vel", true, 9, 0 },      { "a_att", true, 8, 2 },      { "a_dec", true, 9, 2 },
    { "a_sus", true, 8, 3 },      { "a_rel", true, 9, 3 },      { "a_fade", true, 8, 4 },
    { "h_wet", true, 0, 5 },      { "h_time", true, 1, 5 },     { "h_rate", true, 2, 5 },
    { "glide", true, 3, 5 },
    { "voice_mode", false, 0, 6, Part::upperHalf }, { "lfo_shape", false, 0, 6, Part::lowerHalf },
    { "lfo_rate", true, 1, 6 },   { "lfo_pitch", true, 2, 6 },  { "lfo_cutoff", true, 3, 6 },
    { "lfo_morph", true, 4, 6 },  { "bend_range", true, 5, 6 }, { "wheel_vib", true, 6, 6 },
    { "press_cut", true, 7, 6 },  { "f_vel", true, 8, 6 },
};

// Looks at direct children only and wants position and size equal, so a control one pixel off
// counts as missing. Null when nothing matches.
juce::Component* childWithBounds (juce::Component& parent, juce::Rectangle<int> bounds)
{
    for (auto* child : parent.getChildren())
        if (child->getBounds() == bounds)
            return child;
    return nullptr;
}

juce::TextButton* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

class SynthEditorTest : public SynthFixture
{
protected:
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    // The 92 is the row height at the opening size of 804 by 678, so this finds nothing after a
    // change of height. It throws because an ASSERT macro cannot be used in a function that
    // returns a reference; GoogleTest reports the exception as a failure of the running test.
    juce::Slider& knobSlider (const ControlPlace& place)
    {
        auto* knob = dynamic_cast<LKnob*> (childWithBounds (editor, place.bounds (92)));
        if (knob == nullptr)
            throw std::runtime_error (std::string ("no knob for ") + place.id);
        return knob->slider;
    }

    juce::ComboBox& comboBox (const ControlPlace& place)
    {
        auto* box = dynamic_cast<juce::ComboBox*> (childWithBounds (editor, place.bounds (92)));
        if (box == nullptr)
            throw std::runtime_error (std::string ("no combo box for ") + place.id);
        return *box;
    }

    // Whether each control shows its parameter's current value.
    void expectControlsShowParameters()
    {
        for (const auto& place : controls)
        {
            SCOPED_TRACE (place.id);
            // The raw value is in the parameter's own units, or the item index for a choice, not
            // the normalised 0 to 1.
            const auto value = processor.parameters.getRawParameterValue (place.id)->load();
            // The tolerance grows with the value: about 0.09 for a cutoff of 900, 0.0001 near
            // zero.
            if (place.isKnob)
                EXPECT_NEAR (knobSlider (place).getValue(), value, 1.0e-4 * (1.0 + std::abs (value)));
            else
                EXPECT_EQ (comboBox (place).getSelectedItemIndex(), (int) value);
        }
    }

    // A member of the derived class, so it is built after the processor and destroyed before it.
    TovraKoltAudioProcessorEditor editor { processor };
};

TEST_F (SynthEditorTest, the_processor_creates_this_editor)
{
    const std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<TovraKoltAudioProcessorEditor*> (created.get()), nullptr);
}

TEST_F (SynthEditorTest, has_the_fixed_size_and_every_control_sits_in_its_grid_cell)
{
    // Six rows of 92 pixels below the header, and the playing row of the same height.
    EXPECT_EQ (editor.getWidth(), 804);
    EXPECT_EQ (editor.getHeight(), 678);
    EXPECT_TRUE (editor.isResizable()) << "a host resizes it by zooming it; its layout keeps this size";

    int found = 0;
    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        auto* child = childWithBounds (editor, place.bounds (92));
        ASSERT_NE (child, nullptr);
        EXPECT_TRUE (child->isVisible());
        EXPECT_EQ (dynamic_cast<LKnob*> (child) != nullptr, place.isKnob);
        EXPECT_EQ (dynamic_cast<juce::ComboBox*> (child) != nullptr, ! place.isKnob);
        ++found;
    }
    // A missing control has already ended the test, so this pins the length of the table: a
    // control added to it has to be counted here.
    EXPECT_EQ (found, 47);

    // At 804 pixels LOAD ends at 797, 7 short of the right edge, and the header buttons are 7
    // apart. Randomize is centred in row 4 of the first column: 34 + 4 * 92 + (92 - 32) / 2 = 432.
    const struct
    {
        const char* text;
        juce::Rectangle<int> bounds;
    } buttons[] = {
        { "Randomize", { 6, 432, 83, 32 } },
        { "<", { 624, 7, 24, 20 } },
        { ">", { 655, 7, 24, 20 } },
        { "SAVE", { 686, 7, 52, 20 } },
        { "LOAD", { 745, 7, 52, 20 } },
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.text);
        auto* button = buttonWithText (editor, b.text);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getBounds(), b.bounds);
        EXPECT_TRUE (button->isVisible());
    }
}

TEST_F (SynthEditorTest, a_new_size_moves_the_header_buttons_with_the_right_edge_and_the_rows_with_the_height)
{
    editor.setSize (900, 740);
    // Integer division: 706 / 7 is 100 with 6 pixels left over, so Randomize is expected at 34 +
    // 400 + 34 = 468. The 96 pixels of extra width move SAVE from 686 to 782 and LOAD from 745 to
    // 841.
    const auto rowHeight = (740 - 34) / 7;

    EXPECT_EQ (buttonWithText (editor, "SAVE")->getBounds(), juce::Rectangle<int> (782, 7, 52, 20));
    EXPECT_EQ (buttonWithText (editor, "LOAD")->getBounds(), juce::Rectangle<int> (841, 7, 52, 20));
    EXPECT_EQ (buttonWithText (editor, "Randomize")->getBounds(),
               juce::Rectangle<int> (6, 34 + 4 * rowHeight + (rowHeight - 32) / 2, 83, 32));
    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        // Searches by bounds directly, as the fixture's helpers assume the opening row height. At
        // width 900 the playing row's cells become 100 wide while the grid columns stay as they
        // were.
        EXPECT_NE (childWithBounds (editor, place.bounds (rowHeight, 900)), nullptr);
    }
}

TEST_F (SynthEditorTest, combo_box_items_are_the_parameter_choices_in_order)
{
    for (const auto& place : controls)
    {
        if (place.isKnob)
            continue;
        SCOPED_TRACE (place.id);
        auto& box = comboBox (place);
        const auto& choices = dynamic_cast<juce::AudioParameterChoice&> (parameter (place.id)).choices;

        ASSERT_EQ (box.getNumItems(), choices.size());
        for (int i = 0; i < choices.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), choices[i]);
            // JUCE keeps item id 0 for no selection, so ids run one ahead of the indices.
            EXPECT_EQ (box.getItemId (i), i + 1);
        }
    }
}

TEST_F (SynthEditorTest, moving_a_control_moves_its_parameter_and_the_reverse)
{
    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        auto& param = parameter (place.id);
        const auto raw = [&] { return processor.parameters.getRawParameterValue (place.id)->load(); };

        if (place.isKnob)
        {
            auto& slider = knobSlider (place);
            // A quarter of the knob's travel must mean a normalised 0.25, so a knob whose skew
            // differs from its parameter's fails here. The synchronous notification runs the
            // attachment before the next line. A stepped parameter passes only if a quarter of its
            // range falls on a step.
            slider.setValue (slider.proportionOfLengthToValue (0.25), juce::sendNotificationSync);
            EXPECT_NEAR (param.getValue(), 0.25f, 1.0e-5f);

            // A stepped parameter (the bend range) lands on its nearest step.
            param.setValueNotifyingHost (0.8f);
            // Half a step, expressed in normalised units: for a range 24 wide in steps of 1 it is
            // 0.5 / 24, about 0.021, and 0.8 would land on 19, which is 0.792.
            EXPECT_NEAR (param.getValue(), 0.8f, 0.5f * param.getNormalisableRange().interval
                                                     / (param.getNormalisableRange().end - param.getNormalisableRange().start));
            EXPECT_NEAR (slider.getValue(), raw(), 1.0e-4 * (1.0 + std::abs (raw())));
            EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), param.getValue(), 1.0e-4);
        }
        else
        {
            auto& box = comboBox (place);
            const auto last = box.getNumItems() - 1;
            // The last item comes first, so that the way back to item 0 below is a real change.
            box.setSelectedItemIndex (last, juce::sendNotificationSync);
            EXPECT_EQ (raw(), (float) last);

            param.setValueNotifyingHost (param.convertTo0to1 (0.0f));
            EXPECT_EQ (box.getSelectedItemIndex(), 0);
        }
    }
}

TEST_F (SynthEditorTest, a_loaded_state_moves_every_control)
{
    juce::MemoryBlock defaults;
    processor.getStateInformation (defaults);
    setDistinctSound (processor);
    // Without this, controls that never move would pass the final loop, as they start out at the
    // defaults.
    expectControlsShowParameters();

    processor.setStateInformation (defaults.getData(), (int) defaults.getSize());

    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        auto& param = parameter (place.id);
        const auto defaultValue = param.convertFrom0to1 (param.getDefaultValue());
        if (place.isKnob)
            EXPECT_NEAR (knobSlider (place).getValue(), defaultValue, 1.0e-4 * (1.0 + std::abs (defaultValue)));
        else
            EXPECT_EQ (comboBox (place).getSelectedItemIndex(), (int) defaultValue);
    }
}

TEST_F (SynthEditorTest, updating_from_parameters_moves_controls_before_the_attachments_deliver)
{
    // Changes made off the message thread reach the attachments only through the message loop,
    // which does not run here.
    std::thread ([this] { setDistinctSound (processor); }).join();
    // Shows that the knob, o1_morph, still lags behind; if it had moved already, the update below
    // would prove nothing.
    ASSERT_NE (knobSlider (controls[4]).getValue(),
               processor.parameters.getRawParameterValue (controls[4].id)->load());

    editor.updateControlsFromParameters();

    expectControlsShowParameters();
}

TEST_F (SynthEditorTest, randomize_moves_the_controls_spares_the_excluded_parameters_and_differs_per_click)
{
    auto* randomize = buttonWithText (editor, "Randomize");
    ASSERT_NE (randomize, nullptr);
    setDistinctSound (processor);
    const auto before = parameterValues (processor);

    randomize->onClick();
    const auto first = parameterValues (processor);
    expectControlsShowParameters();
    randomize->onClick();
    const auto second = parameterValues (processor);

    int differing = 0;
    // Excluded parameters must hold their earlier value through both clicks. The others are
    // compared between the two clicks, so a handler that produced the same sound each time would
    // score 0.
    for (const auto& [id, value] : second)
    {
        SCOPED_TRACE (id);
        if (randomizeExcludedIds().contains (id))
        {
            EXPECT_EQ (first.at (id), before.at (id));
            EXPECT_EQ (value, before.at (id));
        }
        else if (value != first.at (id))
        {
            ++differing;
        }
    }
    // Choices with few items may repeat by chance; most continuous values cannot.
    EXPECT_GT (differing, 20);
}

// Each control names itself in full and tells its value in units, in its tooltip and to screen readers.
TEST_F (SynthEditorTest, every_control_tells_its_full_name_and_value)
{
    const struct
    {
        const char* id;
        float value; // plain
        const char* tooltip;
    } rows[] = {
        { "f_cut", 1250.0f, "Cutoff: 1.25 kHz" },
        { "a_att", 0.035f, "Amp Attack: 35.0 ms" },
        { "fm", 2.4f, "FM: 2.40" },
        { "f_att", 1.5f, "Filter Attack: 1.50 s" },
        { "o2_detune", -12.0f, "OSC2 Detune: -12.0 ct" },
        { "f_depth", 0.25f, "Filter Depth: +25%" },
        { "h_rate", 0.2f, "Chorus Rate: 0.20 Hz" },
        { "o1_wave_b", 2.0f, "OSC1 Wave B: Saw" },
        { "o2_oct_a", 3.0f, "OSC2 Octave A: +1" },
        { "f_type", 3.0f, "Filter Type: BP" },
        { "r_type", 0.0f, "Resonance Curve: Quadratic" },
        { "bend_range", 12.0f, "Bend Range: 12 st" },
        { "lfo_pitch", 0.25f, "LFO Pitch: 0.25 st" },
        { "lfo_cutoff", 1.5f, "LFO Cutoff: 1.50 oct" },
        { "wheel_vib", 0.5f, "Wheel Vibrato: 0.50 st" },
        { "f_vel", 0.75f, "Filter Velocity: 75%" },
        { "voice_mode", 2.0f, "Voice Mode: Legato" },
        { "lfo_shape", 3.0f, "LFO Shape: Square" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& param = parameter (row.id);
        param.setValueNotifyingHost (param.convertTo0to1 (row.value));
        // Each id in rows must also stand in controls, as the result is dereferenced below.
        const auto place = std::find_if (std::begin (controls), std::end (controls),
                                         [&] (const auto& p) { return juce::String (p.id) == row.id; });
        juce::TooltipClient* control = place->isKnob ? static_cast<juce::TooltipClient*> (dynamic_cast<NamedSlider*> (&knobSlider (*place)))
                                                     : static_cast<juce::TooltipClient*> (dynamic_cast<NamedComboBox*> (&comboBox (*place)));
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getTooltip(), row.tooltip);
    }

    // Every control, whatever its value: a title of its own for screen readers, and a tooltip that
    // starts with it and goes on to the value; the mouse over a combo box's text finds the box.
    editor.setVisible (true);
    std::set<juce::String> titles;
    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        juce::Component& control = place.isKnob ? static_cast<juce::Component&> (knobSlider (place)) : comboBox (place);
        const auto title = control.getTitle();
        EXPECT_TRUE (titles.insert (title).second) << "title used twice: " << title;
        auto* client = dynamic_cast<juce::TooltipClient*> (&control);
        ASSERT_NE (client, nullptr);
        const auto tip = client->getTooltip();
        // The 2 counts the colon and space, so "Cutoff: " with nothing after it fails: 8 is not
        // more than 6 + 2.
        EXPECT_TRUE (tip.startsWith (title + ": ") && tip.length() > title.length() + 2) << tip;
        // The control's centre is converted to editor coordinates and looked up again.
        // getComponentAt passes over invisible components, which is why the editor was made
        // visible above. A child lying over the control would be returned in its place.
        EXPECT_EQ (editor.getComponentAt (editor.getLocalPoint (&control, control.getLocalBounds().getCentre())), &control);
    }
    for (const auto* text : { "Randomize", "SAVE", "LOAD", "<", ">" })
    {
        auto* button = buttonWithText (editor, text);
        ASSERT_NE (button, nullptr) << text;
        EXPECT_TRUE (button->getTooltip().isNotEmpty()) << text;
    }
}

// The header's description line names the current sound and marks it once it has been changed.
TEST_F (SynthEditorTest, header_names_the_sound_and_marks_it_modified)
{
    EXPECT_EQ (editor.soundBrowser.soundDescription(), "Init");
    const auto initHeader = renderOwnPaint (editor);

    processor.setCurrentProgram (1);
    const auto named = juce::String (factorySounds[1].category) + "  |  " + factorySounds[1].name;
    EXPECT_EQ (editor.soundBrowser.soundDescription(), named);

    // Has to differ from the sound's own decay, or nothing would count as modified.
    parameter (ids::ampDecay).setValueNotifyingHost (0.91f);
    EXPECT_EQ (editor.soundBrowser.soundDescription(), named + "  (modified)");
    EXPECT_EQ (editor.soundBrowser.proposedPresetFile(), synthPresetFormat.folder().getChildFile (juce::String (factorySounds[1].name) + ".tkpreset"));

    // The description is drawn in its own rectangle; the rest of the header stays as it was.
    const auto changedHeader = renderOwnPaint (editor);
    // One changed pixel between x 140 and 559 is enough, while a changed pixel outside that span
    // ends the test at once.
    bool descriptionChanged = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 804; ++x)
        {
            const bool inDescription = juce::Rectangle<int> (140, 0, 420, 34).contains (x, y);
            const bool same = initHeader.getPixelAt (x, y) == changedHeader.getPixelAt (x, y);
            if (inDescription)
                descriptionChanged = descriptionChanged || ! same;
            else
                ASSERT_TRUE (same) << "at " << x << ", " << y;
        }
    EXPECT_TRUE (descriptionChanged);
}

TEST_F (SynthEditorTest, previous_and_next_step_through_the_bank_and_wrap_around)
{
    // Without sounds of the player's, which the steppers would go on through.
    const juce::TemporaryFile noUserSounds;
    // TemporaryFile only picks a name and creates nothing, so the data folder named here does not
    // exist and can hold no sounds.
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", noUserSounds.getFile().getFullPathName().toStdString());
    auto* previous = buttonWithText (editor, "<");
    auto* next = buttonWithText (editor, ">");
    ASSERT_TRUE (previous != nullptr && next != nullptr);
    EXPECT_EQ (&previous->getLookAndFeel(), &next->getLookAndFeel());
    EXPECT_NE (dynamic_cast<TovraLAF*> (&previous->getLookAndFeel()), nullptr);

    // A sequence, each step starting where the one before it ended: from program 0 previous goes
    // to the last sound, and next returns from there to 0.
    const struct
    {
        juce::TextButton* button;
        int expected;
    } steps[] = {
        { next, 1 }, { next, 2 }, { previous, 1 }, { previous, 0 }, { previous, numFactorySounds - 1 }, { next, 0 },
    };
    for (const auto& step : steps)
    {
        step.button->onClick();
        EXPECT_EQ (processor.getCurrentProgram(), step.expected);
        EXPECT_FALSE (processor.programs.isCurrentModified());
        expectControlsShowParameters();
    }
}

TEST_F (SynthEditorTest, the_sound_menu_lists_the_bank_by_category_with_the_current_sound_ticked)
{
    processor.setCurrentProgram (5);
    const auto menu = editor.soundBrowser.createSoundMenu();

    std::vector<juce::String> headers;
    int program = 0;
    // The counter holds the number of sounds passed so far, so at a section header it already
    // points at the first sound below it, whose category the header must show.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            break; // the tuning entries follow
        if (item.isSectionHeader)
        {
            headers.push_back (item.text);
            EXPECT_EQ (item.text, juce::String (factorySounds[program].category));
            continue;
        }
        ASSERT_LT (program, numFactorySounds);
        // Ids start at 1 because a JUCE popup menu returns 0 when it is dismissed; program 5 has
        // id 6.
        EXPECT_EQ (item.itemID, program + 1);
        EXPECT_EQ (item.text, juce::String (factorySounds[program].name));
        EXPECT_EQ (item.isTicked, program == 5);
        ++program;
    }
    EXPECT_EQ (program, numFactorySounds);
    // A repeated header shrinks the set: headers A, B, A give 3 against 2.
    EXPECT_EQ (headers.size(), std::set<juce::String> (headers.begin(), headers.end()).size()) << "a category split in two";
    EXPECT_GE (headers.size(), 7u);
}

// The sound menu ends with the tuning entries; a loaded tuning is named in the header and marks the
// sound as changed, and "Equal temperament" takes it back.
TEST_F (SynthEditorTest, the_sound_menu_offers_tunings_and_the_header_names_a_loaded_one)
{
    // Builds the menu anew at each call, so ticks reflect the tuning of the moment. Items are
    // copied into the map and so outlive the menu. Entries after the second separator are left
    // out.
    const auto tuningEntries = [this]
    {
        // Between the bank and the Zoom menu, each after a separator.
        std::map<juce::String, juce::PopupMenu::Item> entries;
        int separators = 0;
        const auto menu = editor.soundBrowser.createSoundMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            separators += it.getItem().isSeparator ? 1 : 0;
            if (separators == 1 && ! it.getItem().isSeparator)
                entries[it.getItem().text] = it.getItem();
        }
        return entries;
    };

    auto entries = tuningEntries();
    ASSERT_EQ (entries.size(), 2u);
    ASSERT_TRUE (entries.count ("Tuning...") == 1 && entries.count ("Equal temperament") == 1);
    EXPECT_TRUE (entries["Tuning..."].isEnabled);
    EXPECT_TRUE (entries["Equal temperament"].isTicked);
    for (const auto& [text, item] : entries)
        EXPECT_GT (item.itemID, numFactorySounds) << text << " would choose a sound";

    // Scala text: a description, the number of notes, then the pitches, where a decimal point
    // means cents and 2/1 is the octave. The steps are equal, 1200 / 5 = 240 cents.
    TovraKoltAudioProcessor::NamedTuning fiveEqual { "five-equal", { { "5.scl", "Five\n5\n240.\n480.\n720.\n960.\n2/1\n" }, {} } };
    ASSERT_FALSE (processor.loadTuning (fiveEqual).has_value());
    EXPECT_EQ (editor.soundBrowser.soundDescription(), "Init  (modified)  |  Tuning: five-equal");

    entries = tuningEntries();
    EXPECT_FALSE (entries["Equal temperament"].isTicked);
    // Runs the entry's callback directly, as no menu is on screen to choose from.
    entries["Equal temperament"].action();
    EXPECT_EQ (processor.getTuningName(), "");
    EXPECT_EQ (editor.soundBrowser.soundDescription(), "Init");
}

// Dragging a knob shows its value, in the parameter's words, until the mouse is released.
TEST_F (SynthEditorTest, a_dragged_knob_shows_its_value_until_released)
{
    editor.setVisible (true);
    auto& slider = knobSlider (controls[16]); // f_cut
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds a left-button event on the slider by hand: at is the current position, downAt where
    // the press began, and dragged tells JUCE that the mouse has moved since the press.
    const auto event = [&] (juce::Point<float> at, juce::Point<float> downAt, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &slider, &slider, now, downAt, now, 1, dragged);
    };
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    const auto start = centre.translated (-20.0f, 10.0f);

    EXPECT_EQ (slider.getCurrentPopupDisplay(), nullptr);
    slider.mouseDown (event (start, start, false));
    slider.mouseDrag (event (centre.translated (20.0f, -15.0f), start, true));
    auto* bubble = slider.getCurrentPopupDisplay();
    ASSERT_NE (bubble, nullptr);
    // The bubble must be a child of the editor, not a window of its own on the desktop.
    EXPECT_EQ (bubble->getParentComponent(), &editor);
    EXPECT_TRUE (bubble->isVisible());

    // Released where the drag ended; the bubble must be gone as soon as this returns, with no
    // message loop to remove it later.
    slider.mouseUp (event (centre.translated (20.0f, -15.0f), start, true));
    EXPECT_EQ (slider.getCurrentPopupDisplay(), nullptr);
}
} // namespace
} // namespace tovrakolt::test
