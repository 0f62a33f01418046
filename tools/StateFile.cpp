#include "tools/StateFile.h"

#include "app/StateBlock.h"

#include "tools/RenderError.h"
#include "tools/TextNumbers.h"

namespace tovrakolt::render
{
namespace
{
constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;

// The root tag the processor writes into its own state blocks, which is what it accepts back.
juce::String stateTypeOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock current;
    processor.getStateInformation (current);
    const auto xml = xmlFromStateBlock (current.getData(), static_cast<int> (current.getSize()));
    if (xml == nullptr)
        throw RenderError ("this program has no loadable state");
    return xml->getTagName();
}
} // namespace

void loadStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        throw RenderError ("cannot open state file " + path);
    if (file.getSize() > maxStateFileBytes)
        throw RenderError (path + " is too large to be a saved state");

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        throw RenderError ("cannot read state file " + path);

    const auto size = static_cast<int> (block.getSize());
    const auto expectedType = stateTypeOf (processor);
    const auto xml = xmlFromStateBlock (block.getData(), size);
    if (xml == nullptr)
        throw RenderError (path + " is not a saved state or preset");
    if (! xml->hasTagName (expectedType))
        throw RenderError (path + " is a state of " + quoted (xml->getTagName()) + ", not of " + quoted (expectedType));

    processor.setStateInformation (block.getData(), size);
}
} // namespace tovrakolt::render
