#include "app/StateBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrakolt
{
namespace
{
const juce::Identifier idProperty ("id"), valueProperty ("value");

// The parameter tree connects each parameter to the loaded child whose "id" names it. For a
// parameter the loaded tree lacks it appends a child carrying only the "id", and adding a child
// without "value" resets the parameter to its default. A stored state that lacks a parameter must
// leave it as it is, so such children are appended beforehand, carrying the current value.
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    static const juce::Identifier paramType ("PARAM");

    juce::StringArray missingIds;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                missingIds.add (ranged->paramID);

    // In the order the parameter tree itself appends them: by ID, character by character.
    std::sort (missingIds.begin(), missingIds.end(), [] (const juce::String& a, const juce::String& b)
               { return a.compare (b) < 0; });

    for (const auto& id : missingIds)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, parameters.getRawParameterValue (id)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }
}

// A skewed range turns a plain value into a normalised one and back with rounding, so a parameter
// loaded from a state lands a few float steps away from the stored value, and the state saved next
// would no longer match the one loaded. After loading, such a parameter is given the stored value
// exactly, both as the value the engine reads and in the tree that is saved next.
using StoredValues = std::vector<std::pair<juce::String, float>>;

StoredValues storedValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree)
{
    StoredValues values;
    for (const auto& child : tree)
    {
        const auto id = child[idProperty].toString();
        if (parameters.getParameter (id) != nullptr && child.hasProperty (valueProperty))
            values.emplace_back (id, static_cast<float> (static_cast<double> (child[valueProperty])));
    }
    return values;
}

void settleOnStoredValues (juce::AudioProcessorValueTreeState& parameters, const StoredValues& values)
{
    for (const auto& [id, stored] : values)
    {
        auto* current = parameters.getRawParameterValue (id);
        const float loaded = current->load();
        // Only rounding: a value clamped into the range or snapped to an item stays as loaded.
        if (loaded == stored || std::abs (loaded - stored) > std::abs (stored) * 1.0e-6f)
            continue;
        current->store (stored);
        parameters.state.getChildWithProperty (idProperty, id).setProperty (valueProperty, stored, nullptr);
    }
}
} // namespace

void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool readStateBlock (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    appendChildrenForMissingParameters (parameters, tree);
    // Read before the parameter tree writes its own (rounded) values into the loaded children.
    const auto stored = storedValues (parameters, tree);
    parameters.replaceState (tree);
    settleOnStoredValues (parameters, stored);
    return true;
}
} // namespace tovrakolt
