/*
 * Turns the rows of a parameter table into controls and keeps them together with their
 * attachments. The constructor works in three passes: it creates and names the controls, then
 * attaches them to the parameter state, then to MIDI learn. From then on the attachments carry
 * changes both ways, while the forEach methods lend each control with its row to the editor for
 * placing. The table, the state and the MidiLearn are used by reference and have to outlive this
 * object.
 */
#pragma once

#include "app/MidiLearn.h"
#include "app/ParameterTable.h"
#include "ui/NamedControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tovrakolt
{
// The controls of an editor, one per row of its program's parameter table: a knob for a number, a
// combo box for a choice, a switch for a toggle, each named as its row says and attached to its
// parameter and to MIDI learn. The editor adds them to itself and places them; the attachments go
// before the controls.
template <typename KnobType>
class ParameterControls
{
public:
    // What the forEach methods hand out: a borrowed view of a row and its control, valid as long
    // as this object lives.
    template <typename Control>
    struct Placed
    {
        const ParameterDescription& parameter;
        Control& control;
    };

    template <typename Table>
    ParameterControls (juce::AudioProcessorValueTreeState& state, const Table& table, MidiLearn& midiLearn)
    {
        // The row is kept by reference, not copied, so the table has to yield lasting elements and
        // not temporaries.
        for (const ParameterDescription& entry : table)
        {
            switch (entry.kind)
            {
                case ParameterKind::number:
                    knobs.push_back ({ entry, std::make_unique<KnobType> (entry.slot.caption, entry.slot.fullName) });
                    break;
                case ParameterKind::choice:
                {
                    auto box = std::make_unique<NamedComboBox>();
                    // The items have to be in the box before its attachment is made below, because
                    // the attachment selects one of them from the parameter's value. The state
                    // must already hold a parameter with this ID, as the pointer is dereferenced
                    // at once.
                    addChoiceItems (*box, *state.getParameter (entry.id));
                    box->setTitle (entry.slot.fullName);
                    comboBoxes.push_back ({ entry, std::move (box) });
                    break;
                }
                case ParameterKind::toggle:
                {
                    const auto words = entry.choices();
                    // A toggle's choices are listed with the off word first, so the row needs at
                    // least two: for "Off", "On" the switch gets "On" as its on word.
                    auto toggle = std::make_unique<NamedToggle> (words[1], words[0]);
                    toggle->setButtonText (entry.slot.caption);
                    toggle->setTitle (entry.slot.fullName);
                    toggles.push_back ({ entry, std::move (toggle) });
                    break;
                }
            }
        }

        // Creating an attachment also sets the control to its parameter's present value.
        for (auto& knob : knobs)
            sliderAttachments.push_back (std::make_unique<SliderAttachment> (state, knob.parameter.id, knob.control->slider));
        for (auto& box : comboBoxes)
            comboBoxAttachments.push_back (std::make_unique<ComboBoxAttachment> (state, box.parameter.id, *box.control));
        for (auto& toggle : toggles)
            buttonAttachments.push_back (std::make_unique<ButtonAttachment> (state, toggle.parameter.id, *toggle.control));

        for (auto& knob : knobs)
            knob.control->slider.learning.attach (midiLearn, knob.parameter.id);
        for (auto& box : comboBoxes)
            box.control->learning.attach (midiLearn, box.parameter.id);
        for (auto& toggle : toggles)
            toggle.control->learning.attach (midiLearn, toggle.parameter.id);
    }

    // The editor gets the controls as children without owning them; they are deleted with this
    // object.
    void addAndMakeVisibleIn (juce::Component& editor)
    {
        for (auto& knob : knobs)
            editor.addAndMakeVisible (*knob.control);
        for (auto& box : comboBoxes)
            editor.addAndMakeVisible (*box.control);
        for (auto& toggle : toggles)
            editor.addAndMakeVisible (*toggle.control);
    }

    template <typename Function>
    void forEachKnob (Function&& function)
    {
        for (auto& knob : knobs)
            function (Placed<KnobType> { knob.parameter, *knob.control });
    }

    template <typename Function>
    void forEachComboBox (Function&& function)
    {
        for (auto& box : comboBoxes)
            function (Placed<NamedComboBox> { box.parameter, *box.control });
    }

    template <typename Function>
    void forEachToggle (Function&& function)
    {
        for (auto& toggle : toggles)
            function (Placed<NamedToggle> { toggle.parameter, *toggle.control });
    }

    // Sets every control from its parameter's current value at once, without waiting for the
    // attachments to deliver the change.
    void showParameterValues (juce::AudioProcessorValueTreeState& state)
    {
        // The raw value is in the parameter's own range, not 0 to 1: the third choice reads 2.0
        // and selects index 2, and a toggle reads 0.0 or 1.0, which the 0.5 threshold tells apart.
        const auto valueOf = [&state] (const ParameterDescription& parameter) { return state.getRawParameterValue (parameter.id)->load(); };
        // The control takes the value at once; only its listeners are told later.
        for (auto& knob : knobs)
            knob.control->slider.setValue (valueOf (knob.parameter), juce::sendNotificationAsync);
        for (auto& box : comboBoxes)
            box.control->setSelectedItemIndex ((int) valueOf (box.parameter), juce::sendNotificationAsync);
        for (auto& toggle : toggles)
            toggle.control->setToggleState (valueOf (toggle.parameter) > 0.5f, juce::sendNotificationAsync);
    }

    // The switch of a toggle parameter; the parameter must be one of the table's toggles.
    NamedToggle& toggleFor (const juce::String& parameterId)
    {
        for (auto& toggle : toggles)
            if (parameterId == toggle.parameter.id)
                return *toggle.control;
        // An unknown ID stops a debug build here; otherwise the first toggle is returned, which
        // needs a table with at least one.
        jassertfalse;
        return *toggles.front().control;
    }

private:
    template <typename Control>
    struct Owned
    {
        const ParameterDescription& parameter;
        std::unique_ptr<Control> control;
    };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Members are destroyed in reverse order of declaration. The attachments have to stay below
    // the controls, since each one removes itself as a listener from its control when it is
    // destroyed.
    std::vector<Owned<KnobType>> knobs;
    std::vector<Owned<NamedComboBox>> comboBoxes;
    std::vector<Owned<NamedToggle>> toggles;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboBoxAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
};
} // namespace tovrakolt
