#include "app/StateBlock.h"

#include "app/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrakolt
{
namespace
{
const juce::Identifier idProperty ("id"), valueProperty ("value"), paramType ("PARAM");

// The parameter tree hands a child's "value" to its parameter as it reads it, as a float. A NaN
// would pass the range clamp and reach the sound engines, so it is replaced by the parameter's
// current value, as if the child carried none of its own; an infinity is clamped to the end of the
// range it points at, as a large finite value is. Every child counts, whatever its type, because
// the parameter tree connects any child whose "id" names a parameter.
void replaceNonFiniteValues (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());
        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto stored = static_cast<float> (child.getProperty (valueProperty));
        if (std::isnan (stored))
            child.setProperty (valueProperty, parameters.getRawParameterValue (parameter->paramID)->load(), nullptr);
        else if (std::isinf (stored))
        {
            const auto& range = parameter->getNormalisableRange();
            child.setProperty (valueProperty, stored > 0.0f ? range.end : range.start, nullptr);
        }
    }
}

// XML allows an attribute only once in an element, but JUCE's parser keeps every copy: the parameter
// tree would then read the first "value" or "id" while a saved state keeps the last, so saving and
// loading again would change the sound. Such a tree is refused like any other bad XML.
bool hasRepeatedProperty (const juce::ValueTree& root)
{
    std::vector<juce::ValueTree> pending { root };
    std::vector<const void*> names; // pooled identifiers: equal names share one address
    while (! pending.empty())
    {
        const auto tree = pending.back();
        pending.pop_back();
        names.clear();
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());
        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;
        for (const auto& child : tree)
            pending.push_back (child);
    }
    return false;
}

// The parameter tree connects each parameter to the loaded child whose "id" names it. For a
// parameter the loaded tree lacks it appends a child carrying only the "id", and adding a child
// without "value" resets the parameter to its default. A stored state that lacks a parameter must
// leave it as it is, so such children are appended beforehand, carrying the current value; a
// parameter added after the state was saved gets its default instead.
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree,
                                         const juce::StringArray& defaultWhenAbsent)
{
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
        const auto* parameter = parameters.getParameter (id);
        const auto value = defaultWhenAbsent.contains (id) ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                                           : parameters.getRawParameterValue (id)->load();
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, value, nullptr);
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

std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes)
{
    // JUCE's reader hands the text to its XML parser unchecked, so it is checked here first.
    if (data != nullptr && sizeInBytes > 8)
    {
        const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
        const auto textBytes = static_cast<std::size_t> (std::min (sizeInBytes - 8, textLength));
        if (textLength > 0 && ! isWellFormedUtf8 (static_cast<const char*> (data) + 8, textBytes))
            return nullptr;
    }
    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

bool readStateBlock (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                     const juce::StringArray& defaultWhenAbsent)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (hasRepeatedProperty (tree))
        return false;
    replaceNonFiniteValues (parameters, tree);
    appendChildrenForMissingParameters (parameters, tree, defaultWhenAbsent);
    // Read before the parameter tree writes its own (rounded) values into the loaded children.
    const auto stored = storedValues (parameters, tree);
    parameters.replaceState (tree);
    settleOnStoredValues (parameters, stored);
    return true;
}
} // namespace tovrakolt
