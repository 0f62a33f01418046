#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// The state block both programs save and load: "VC2!", a 32-bit little-endian length, one line of
// UTF-8 XML of the parameter tree and a zero byte. The two programs differ only in the tree's type,
// so a block of one program is refused by the other.
void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// The XML of a state block, or nullptr when it is none (too short, wrong magic, bad length, text
// that is not well-formed UTF-8, bad XML).
std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes);

// Applies a state block to the parameters. Anything that is not a block of this program's state type
// (too short, wrong magic, bad length, bad XML or an attribute given twice, another root) is ignored
// and changes nothing. A parameter the block does not name keeps its value, except those listed in
// defaultWhenAbsent (parameters added after older states were saved), which take their default.
// Returns whether the block was applied.
bool readStateBlock (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                     const juce::StringArray& defaultWhenAbsent = {});
} // namespace tovrakolt
