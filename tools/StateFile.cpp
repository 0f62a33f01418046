#include "tools/StateFile.h"

#include "app/StateBlock.h"

#include "tools/RenderError.h"
#include "tools/StandardStreams.h"
#include "tools/TextNumbers.h"

namespace tovrakolt::render
{
namespace
{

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
    if (! file.exists() || file.isDirectory())
        throw RenderError ("cannot open state file " + path);

    // A regular file is read at once; a pipe (as made by <(...)), FIFO or device as it comes, bounded
    // either way, so that /dev/zero is refused rather than read until memory runs out.
    const auto tooLarge = path + " holds more than " + juce::String (maxStateBlockBytes / 1024) + " KB, too much for a saved state";
    juce::MemoryBlock block;
    if (isRegularFile (file))
    {
        if (const auto read = readStateFile (file, block); read.failed())
            throw RenderError (file.getSize() > maxStateBlockBytes ? tooLarge : read.getErrorMessage());
    }
    else
    {
        juce::MemoryOutputStream copy (block, false);
        if (! copyStreamInput ({ file, false, path }, copy, maxStateBlockBytes))
            throw RenderError (tooLarge);
    }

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
