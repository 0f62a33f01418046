#include "app/StateBlock.h"

#include <algorithm>

namespace tovrakolt
{
namespace
{
// The parameter tree connects each parameter to the loaded child whose "id" names it. For a
// parameter the loaded tree lacks it appends a child carrying only the "id", and adding a child
// without "value" resets the parameter to its default. A stored state that lacks a parameter must
// leave it as it is, so such children are appended beforehand, carrying the current value.
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value"), paramType ("PARAM");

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
    appendChildrenForMissingParameters (parameters, tree);
    parameters.replaceState (tree);
    return true;
}
} // namespace tovrakolt
