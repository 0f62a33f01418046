/*
 * Turns command-line text into parameter changes and controller assignments on a processor.
 * applySetting splits its text at the first equals sign, looks the ID up, has plainValueFromText
 * convert the rest, and only then writes to the parameter, so a rejected text changes nothing.
 * applyMapping splits its text the same way but hands the controller number and the ID to the
 * processor's MIDI learn. Bad text ends in a UsageError, which the caller is expected to catch.
 */
#include "tools/ParameterValues.h"

#include "app/PlayerTools.h"

#include "tools/RenderError.h"
#include "tools/TextNumbers.h"

#include <cmath>

namespace tovrakolt::render
{
namespace
{
// Gathers the IDs that the error messages list. A parameter without an ID fails the cast and is
// left out.
juce::StringArray parameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->getParameterID());
    return ids;
}
} // namespace

// Linear search for an exact, case-sensitive ID. Returns null when nothing matches, so callers
// test the result; the processor keeps ownership of the parameter.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto value = text.trim();
    const auto id = parameter.getParameterID();

    // Choice and on/off parameters have to be handled before the numeric part: they are ranged
    // parameters too, and a text such as "on" would be refused there as not a number.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // Item text first, so that in a list like "-2", "-1", "0", "+1", "+2" the value "0" is the item "0".
        for (int index = 0; index < choice->choices.size(); ++index)
            if (choice->choices[index].equalsIgnoreCase (value))
                return static_cast<float> (index);
        // Digits only: "+3" in an octave list is a mistyped octave, not index 3.
        if (const auto index = parseWholeNumber (value); index && value.containsOnly ("0123456789")
                                                         && *index < choice->choices.size())
            return static_cast<float> (*index);
        throw UsageError (id + ": " + quoted (value) + " is not one of " + choice->choices.joinIntoString (", ")
                          + " or an index 0.." + juce::String (choice->choices.size() - 1));
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        for (auto word : { "on", "true", "1" })
            if (value.equalsIgnoreCase (word))
                return 1.0f;
        for (auto word : { "off", "false", "0" })
            if (value.equalsIgnoreCase (word))
                return 0.0f;
        throw UsageError (id + ": " + quoted (value) + " is not on, off, true, false, 1 or 0");
    }

    const auto number = parseNumber (value);
    if (! number)
        throw UsageError (id + ": " + quoted (value) + " is not a number");

    // Compared in single precision, so that typing a range's end as printed ("0.001") is inside it.
    const auto plain = static_cast<float> (*number);
    const auto& range = parameter.getNormalisableRange();
    // A value such as 1e300 fits a double but turns infinite as a float, hence the finite test
    // after the cast. Both ends of the range are allowed.
    if (! std::isfinite (plain) || plain < range.start || plain > range.end)
        throw UsageError (id + ": " + value + " is outside its range " + formatNumber (range.start) + " .. "
                          + formatNumber (range.end));
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr && std::floor (plain) != plain)
        throw UsageError (id + ": " + value + " is not a whole number");
    return plain;
}

void applySetting (juce::AudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! assignment.containsChar ('=') || id.isEmpty())
        throw UsageError ("--set needs ID=VALUE, got " + quoted (assignment));

    auto* parameter = findParameter (processor, id);
    if (parameter == nullptr)
        throw UsageError ("unknown parameter ID " + quoted (id) + "; valid IDs: "
                          + parameterIds (processor).joinIntoString (", "));

    const auto plain = plainValueFromText (*parameter, assignment.fromFirstOccurrenceOf ("=", false, false));
    // The parameter takes a position from 0 to 1, not the plain value: index 2 of a five-item
    // choice becomes 2 / 4 = 0.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void applyMapping (juce::AudioProcessor& processor, const juce::String& mapping)
{
    const auto controllerText = mapping.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto id = mapping.fromFirstOccurrenceOf ("=", false, false).trim();
    if (! mapping.containsChar ('=') || id.isEmpty())
        throw UsageError ("--map needs CC=ID, got " + quoted (mapping));

    const auto controller = parseWholeNumber (controllerText);
    // Digits only means no sign, so the number cannot be negative and an upper bound is enough:
    // "127" passes, "128" and "-1" do not.
    if (! controller || ! controllerText.containsOnly ("0123456789") || *controller > 127)
        throw UsageError ("--map: the controller must be a whole number from 0 to 127, got " + quoted (controllerText));

    auto* tools = playerToolsOf (processor);
    if (tools == nullptr)
        throw UsageError ("--map: this program has no MIDI learn");
    // The ID is looked up first, so map is called only for a parameter that exists. If map itself
    // returns false, the same message is shown.
    if (findParameter (processor, id) == nullptr || ! tools->midiLearn.map (static_cast<int> (*controller), id))
        throw UsageError ("unknown parameter ID " + quoted (id) + "; valid IDs: " + parameterIds (processor).joinIntoString (", "));
}
} // namespace tovrakolt::render
