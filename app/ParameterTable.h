#pragma once

#include "app/ParameterFactory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <type_traits>

// A program's parameters as one table, one row per parameter: the host's ID and name, the range, skew,
// default and unit, the field of the program's per-block settings that receives the raw value, and the
// control that shows it in the editor. The parameter layout, the per-block read and the editor's
// controls are all built from the table, so a new parameter is one row plus its use in the engine.
namespace tovrakolt
{
enum class ParameterKind
{
    number, // a float with a range, a skew and a unit: a knob
    choice, // an item of a list, read as its index: a combo box
    toggle, // on or off, read as on above 0.5: a switch
};

// Which part of its cell a control takes: two combo boxes can share one.
enum class CellPart { whole, upperHalf, lowerHalf };

// Where the editor shows a parameter: the control's short caption (a switch's button text), its full
// name for tooltips and screen readers, and its cell in the editor's grid.
struct EditorSlot
{
    const char* caption;
    const char* fullName;
    int column, row;
    CellPart part = CellPart::whole;
};

// Everything about a parameter but where its value goes.
struct ParameterDescription
{
    ParameterKind kind;
    const char* id;
    const char* name;
    float minimum, maximum, skew, defaultValue; // a choice's default is its index; a toggle's 0 or 1
    ValueUnit unit;
    juce::StringArray (*choices)(); // a choice's items; a toggle's words for off and on
    EditorSlot slot;
    float step; // a number's smallest change; 0 is continuous
    // A state saved before the parameter existed does not name it; loading such a state gives it its
    // default, so that an old sound plays as it did, whatever was played before. A parameter the
    // program had from the start keeps its value when a state leaves it out.
    bool defaultWhenAbsent;
};

// A row of the table of a program whose per-block settings are a `Settings`.
template <typename Settings>
struct ParameterEntry : ParameterDescription
{
    // Stores a raw parameter value into its field.
    void (*store) (Settings&, float raw) noexcept;
};

namespace parameterrows
{
template <typename>
struct FieldOf;

template <typename Owner, typename Value>
struct FieldOf<Value Owner::*>
{
    using Settings = Owner;
    using Type = Value;
};

template <auto field>
using SettingsOf = typename FieldOf<decltype (field)>::Settings;

// A float takes the raw value as it is, an int the index (truncated), a bool whether it is above 0.5.
template <auto field>
void storeRaw (SettingsOf<field>& settings, float raw) noexcept
{
    using Type = typename FieldOf<decltype (field)>::Type;
    if constexpr (std::is_same_v<Type, bool>)
        settings.*field = raw > 0.5f;
    else if constexpr (std::is_same_v<Type, float>)
        settings.*field = raw;
    else
        settings.*field = static_cast<Type> (static_cast<int> (raw));
}

// A choice whose field holds something other than its index, e.g. an octave shift or a wave shape.
template <auto field, auto convertIndex>
void storeConverted (SettingsOf<field>& settings, float raw) noexcept
{
    settings.*field = convertIndex (static_cast<int> (raw));
}

inline juce::StringArray offOnWords() { return { "Off", "On" }; }
} // namespace parameterrows

// A knob: a continuous float from minimum to maximum with the given skew (1 is linear).
template <auto field>
constexpr ParameterEntry<parameterrows::SettingsOf<field>> numberRow (const char* id, const char* name, float minimum, float maximum,
                                                            float skew, float defaultValue, ValueUnit unit, EditorSlot slot)
{
    return { { ParameterKind::number, id, name, minimum, maximum, skew, defaultValue, unit, nullptr, slot, 0.0f, false },
             parameterrows::storeRaw<field> };
}

// A knob that moves in whole steps of `step`, linearly.
template <auto field>
constexpr ParameterEntry<parameterrows::SettingsOf<field>> steppedRow (const char* id, const char* name, float minimum, float maximum,
                                                             float step, float defaultValue, ValueUnit unit, EditorSlot slot)
{
    return { { ParameterKind::number, id, name, minimum, maximum, 1.0f, defaultValue, unit, nullptr, slot, step, false },
             parameterrows::storeRaw<field> };
}

// A combo box whose field receives the chosen index.
template <auto field>
constexpr ParameterEntry<parameterrows::SettingsOf<field>> choiceRow (const char* id, const char* name, juce::StringArray (*choices)(),
                                                            int defaultIndex, EditorSlot slot)
{
    return { { ParameterKind::choice, id, name, 0.0f, 0.0f, 1.0f, static_cast<float> (defaultIndex), ValueUnit::number,
               choices, slot, 0.0f, false },
             parameterrows::storeRaw<field> };
}

// A combo box whose field receives convertIndex (index).
template <auto field, auto convertIndex>
constexpr ParameterEntry<parameterrows::SettingsOf<field>> choiceRow (const char* id, const char* name, juce::StringArray (*choices)(),
                                                            int defaultIndex, EditorSlot slot)
{
    return { { ParameterKind::choice, id, name, 0.0f, 0.0f, 1.0f, static_cast<float> (defaultIndex), ValueUnit::number,
               choices, slot, 0.0f, false },
             parameterrows::storeConverted<field, convertIndex> };
}

// A switch; words names its off and on states in tooltips.
template <auto field>
constexpr ParameterEntry<parameterrows::SettingsOf<field>> toggleRow (const char* id, const char* name, bool defaultValue,
                                                            EditorSlot slot,
                                                            juce::StringArray (*words)() = parameterrows::offOnWords)
{
    return { { ParameterKind::toggle, id, name, 0.0f, 1.0f, 1.0f, defaultValue ? 1.0f : 0.0f, ValueUnit::number, words, slot,
               0.0f, false },
             parameterrows::storeRaw<field> };
}

// A row of a parameter that came after the first release: a state that does not name it gives it
// its default.
template <typename Settings>
constexpr ParameterEntry<Settings> addedLater (ParameterEntry<Settings> row)
{
    row.defaultWhenAbsent = true;
    return row;
}

// The IDs of the parameters a state gives their defaults when it does not name them, for readStateBlock.
template <typename Table>
juce::StringArray idsDefaultedWhenAbsent (const Table& table)
{
    juce::StringArray ids;
    for (const ParameterDescription& entry : table)
        if (entry.defaultWhenAbsent)
            ids.add (entry.id);
    return ids;
}

// How many rows of the editor's grid a table's controls take.
template <typename Table>
constexpr int gridRowsOf (const Table& table)
{
    int rows = 0;
    for (const ParameterDescription& entry : table)
        rows = std::max (rows, entry.slot.row + 1);
    return rows;
}

// How many cells of a row a table's controls take.
template <typename Table>
constexpr int columnsInRowOf (const Table& table, int row)
{
    int columns = 0;
    for (const ParameterDescription& entry : table)
        if (entry.slot.row == row)
            columns = std::max (columns, entry.slot.column + 1);
    return columns;
}

// The host-visible parameters of a table, in its order.
template <typename Table>
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (const Table& table)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const ParameterDescription& entry : table)
    {
        switch (entry.kind)
        {
            case ParameterKind::number:
                layout.add (makeFloatParameter (entry.id, entry.name, entry.minimum, entry.maximum, entry.skew,
                                                entry.defaultValue, entry.unit, entry.step));
                break;
            case ParameterKind::choice:
                layout.add (makeChoiceParameter (entry.id, entry.name, entry.choices(), static_cast<int> (entry.defaultValue)));
                break;
            case ParameterKind::toggle:
                layout.add (makeBoolParameter (entry.id, entry.name, entry.defaultValue > 0.5f));
                break;
        }
    }
    return layout;
}

// Reads every parameter of a table into the program's settings once per block, one atomic load each;
// the raw values are looked up by ID once, at construction.
template <typename Settings, std::size_t numParameters>
class ParameterReader
{
public:
    using Table = std::array<ParameterEntry<Settings>, numParameters>;

    ParameterReader (const Table& tableToRead, juce::AudioProcessorValueTreeState& parameters) : table (tableToRead)
    {
        for (std::size_t i = 0; i < numParameters; ++i)
            rawValues[i] = parameters.getRawParameterValue (table[i].id);
    }

    void read (Settings& settings) const noexcept
    {
        for (std::size_t i = 0; i < numParameters; ++i)
            table[i].store (settings, rawValues[i]->load());
    }

private:
    const Table& table;
    std::array<std::atomic<float>*, numParameters> rawValues {};
};
} // namespace tovrakolt
