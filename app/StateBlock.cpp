#include "app/StateBlock.h"

#include <algorithm>
#include <cmath>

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

// The parameter tree connects each parameter to the loaded child whose "id" names it. For a
// parameter the loaded tree lacks it appends a child carrying only the "id", and adding a child
// without "value" resets the parameter to its default. A stored state that lacks a parameter must
// leave it as it is, so such children are appended beforehand, carrying the current value.
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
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
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, parameters.getRawParameterValue (id)->load(), nullptr);
        tree.appendChild (child, nullptr);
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
    replaceNonFiniteValues (parameters, tree);
    appendChildrenForMissingParameters (parameters, tree);
    parameters.replaceState (tree);
    return true;
}
} // namespace tovrakolt
