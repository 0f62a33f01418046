#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// The state block both programs save and load: "VC2!", a 32-bit little-endian length, one line of
// UTF-8 XML of the parameter tree and a zero byte. The two programs differ only in the tree's type,
// so a block of one program is refused by the other.
void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// The largest state block, saved state or preset that is read. A sound takes a few kilobytes.
inline constexpr int maxStateBlockBytes = 1024 * 1024;

// The XML of a state block, or nullptr when it is none (too short or larger than maxStateBlockBytes,
// wrong magic, bad length, text that is not well-formed UTF-8, nested too deeply, bad XML).
std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes);

// Applies a state block to the parameters. Anything that is not a block of this program's state type
// (too short or too large, wrong magic, bad length, bad or too deeply nested XML or an attribute
// given twice, another root) is ignored and changes nothing.
// Of a block that is applied only what the program knows is kept, and so saved again: one PARAM
// child per parameter with its "id" and "value", and whole children of the types in
// otherChildTypes, the program's other parts of its state.
// Returns whether the block was applied.
bool readStateBlock (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                     const juce::StringArray& otherChildTypes);

// Reads a saved state or preset file for loading. Only a regular file is read, so that a FIFO or a
// device never blocks the caller, and only up to maxStateBlockBytes; anything else fails with a
// message that names the file and says why.
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& destination);
} // namespace tovrakolt
