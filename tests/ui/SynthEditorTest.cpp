/*
 * Builds a synthesizer editor on a live processor and checks that the two agree on layout and
 * values. A table pairs parameter ids with grid cells; the tests turn a cell into bounds and
 * search the editor's direct children for a component with exactly those bounds. From there they
 * move a control or a parameter and read the other side, without a running message loop. The
 * fixture's lookups assume the 92-pixel rows of the initial size, so a test that resizes the
 * editor has to compute bounds with its own row height.
 */
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "tests/ui/SynthTestSupport.h"
#include "ui/LKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace tovrakolt::test
{
namespace
{
// Each start is the sum of the widths before it, so both arrays must change together: 380 + 22 =
// 402, and 709 + 95 = 804, the editor's width. Columns 4 and 7 are 22 pixels wide and hold no
// control of the table below.
constexpr int columnStarts[] = { 0, 95, 190, 285, 380, 402, 497, 592, 614, 709 };
constexpr int columnWidths[] = { 95, 95, 95, 95, 22, 95, 95, 22, 95, 95 };

// Rows begin under a 34-pixel header. At a row height of 92, row 5 starts at 34 + 5 * 92 = 494 and
// ends at 586, the editor's height.
juce::Rectangle<int> cellAt (int column, int row, int rowHeight)
{
    return { columnStarts[column], 34 + row * rowHeight, columnWidths[column], rowHeight };
}

struct ControlPlace
{
    const char* id;
    bool isKnob;
    int column, row;

    // A knob fills its cell; a combo box is 87 x 22, inset by 4 and centred vertically. In row 0
    // at height 92 its y is 34 + 35 = 69. An odd remainder is rounded down, so at height 101 the
    // offset is 39.
    juce::Rectangle<int> bounds (int rowHeight) const
    {
        const auto c = cellAt (column, row, rowHeight);
        return isKnob ? c : juce::Rectangle<int> (c.getX() + 4, c.getY() + (rowHeight - 22) / 2, 87, 22);
    }
};

// The order matters in one place: a later test takes entry 4 as a knob. A new entry also changes
// the count of 37 that the layout test expects.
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
};

// Compares position and size exactly, in the parent's coordinates, and looks at direct children
// only. The first match wins, and null means that nothing sits there.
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

    // Throws instead of asserting, because a fatal GoogleTest assertion cannot be used in a
    // function that returns a value. The exception fails the running test and names the control.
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
            // For a choice parameter the raw value is the item's index as a float, which is why it
            // can be compared with the selected index. Knobs get a tolerance that grows with the
            // value: 0.0001 at 0, about 0.1 at 1000.
            const auto value = processor.parameters.getRawParameterValue (place.id)->load();
            if (place.isKnob)
                EXPECT_NEAR (knobSlider (place).getValue(), value, 1.0e-4 * (1.0 + std::abs (value)));
            else
                EXPECT_EQ (comboBox (place).getSelectedItemIndex(), (int) value);
        }
    }

    // The base fixture is constructed first and destroyed last, so the processor is there for the
    // editor's whole life.
    TovraKoltAudioProcessorEditor editor { processor };
};

TEST_F (SynthEditorTest, the_processor_creates_this_editor)
{
    const std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<TovraKoltAudioProcessorEditor*> (created.get()), nullptr);
}

TEST_F (SynthEditorTest, has_the_fixed_size_and_every_control_sits_in_its_grid_cell)
{
    EXPECT_EQ (editor.getWidth(), 804);
    EXPECT_EQ (editor.getHeight(), 586);
    EXPECT_FALSE (editor.isResizable());

    // A missing child ends the test at the ASSERT, so the final count is reached only when every
    // entry was found. It then pins the length of the table.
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
    EXPECT_EQ (found, 37);

    // Randomize is centred in column 0 of row 4, a cell without a table entry: 34 + 4 * 92 + (92 -
    // 32) / 2 = 432. LOAD ends at 745 + 52 = 797, 7 pixels before the right edge.
    const struct
    {
        const char* text;
        juce::Rectangle<int> bounds;
    } buttons[] = {
        { "Randomize", { 6, 432, 83, 32 } },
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
    // At width 900 LOAD starts at 900 - 7 - 52 = 841 and SAVE at 841 - 7 - 52 = 782. The row
    // height becomes 606 / 6 = 101, while the columns keep their x positions.
    editor.setSize (900, 640);
    const auto rowHeight = (640 - 34) / 6;

    EXPECT_EQ (buttonWithText (editor, "SAVE")->getBounds(), juce::Rectangle<int> (782, 7, 52, 20));
    EXPECT_EQ (buttonWithText (editor, "LOAD")->getBounds(), juce::Rectangle<int> (841, 7, 52, 20));
    EXPECT_EQ (buttonWithText (editor, "Randomize")->getBounds(),
               juce::Rectangle<int> (6, 34 + 4 * rowHeight + (rowHeight - 32) / 2, 83, 32));
    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        EXPECT_NE (childWithBounds (editor, place.bounds (rowHeight)), nullptr);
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
        // The cast to a reference throws if the parameter is not a choice, which fails the test.
        const auto& choices = dynamic_cast<juce::AudioParameterChoice&> (parameter (place.id)).choices;

        ASSERT_EQ (box.getNumItems(), choices.size());
        for (int i = 0; i < choices.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), choices[i]);
            // Ids start at 1 because JUCE uses 0 for "nothing selected".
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
            // The slider goes to a quarter of its travel, and the parameter reads 0.25 only if
            // both map their range with the same skew. The synchronous notification matters: the
            // attachment has to run before the next line reads the parameter.
            slider.setValue (slider.proportionOfLengthToValue (0.25), juce::sendNotificationSync);
            EXPECT_NEAR (param.getValue(), 0.25f, 1.0e-5f);

            // On the message thread the attachment passes the change on at once, so the slider can
            // be read without dispatching messages.
            param.setValueNotifyingHost (0.8f);
            EXPECT_NEAR (slider.getValue(), raw(), 1.0e-4 * (1.0 + std::abs (raw())));
            EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), 0.8, 1.0e-4);
        }
        else
        {
            auto& box = comboBox (place);
            const auto last = box.getNumItems() - 1;
            box.setSelectedItemIndex (last, juce::sendNotificationSync);
            EXPECT_EQ (raw(), (float) last);

            param.setValueNotifyingHost (param.convertTo0to1 (0.0f));
            EXPECT_EQ (box.getSelectedItemIndex(), 0);
        }
    }
}

TEST_F (SynthEditorTest, a_loaded_state_moves_every_control)
{
    // Saved before the sound is changed, so that loading it later has to bring the controls back
    // from clearly different positions.
    juce::MemoryBlock defaults;
    processor.getStateInformation (defaults);
    setDistinctSound (processor);
    expectControlsShowParameters();

    processor.setStateInformation (defaults.getData(), (int) defaults.getSize());

    for (const auto& place : controls)
    {
        SCOPED_TRACE (place.id);
        auto& param = parameter (place.id);
        // getDefaultValue is normalised to 0..1, while the controls show plain values, hence the
        // conversion.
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
    // Proves that the knob is still behind its parameter. Without this the final check could pass
    // even if updateControlsFromParameters did nothing.
    ASSERT_NE (knobSlider (controls[4]).getValue(),
               processor.parameters.getRawParameterValue (controls[4].id)->load());

    editor.updateControlsFromParameters();

    expectControlsShowParameters();
}

TEST_F (SynthEditorTest, randomize_moves_the_controls_spares_six_parameters_and_differs_per_click)
{
    auto* randomize = buttonWithText (editor, "Randomize");
    ASSERT_NE (randomize, nullptr);
    setDistinctSound (processor);
    const auto before = parameterValues (processor);

    // Calls the handler directly, so its work is finished on return and the values can be compared
    // without a simulated mouse click.
    randomize->onClick();
    const auto first = parameterValues (processor);
    expectControlsShowParameters();
    randomize->onClick();
    const auto second = parameterValues (processor);

    int differing = 0;
    for (const auto& [id, value] : second)
    {
        SCOPED_TRACE (id);
        // Excluded parameters must match the snapshot exactly after both clicks; the others are
        // compared between the first and the second click.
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
} // namespace
} // namespace tovrakolt::test
