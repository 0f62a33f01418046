#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
class MidiLearn;

// The element of the state that holds the player's MIDI controller mappings. They belong to the
// player's setup, not to the sound, so it is kept outside the parameter tree: presets and undo
// steps leave it out.
inline constexpr const char* midiLearnElementType = "MIDI_LEARN";

// The state block both programs save and load: "VC2!", a 32-bit little-endian length, one line of
// UTF-8 XML of the parameter tree and a zero byte. The two programs differ only in the tree's type,
// so a block of one program is refused by the other. A part of the sound kept outside the
// parameters (the synthesizer's tuning) follows them, and the mappings, when given and not empty,
// come last.
void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination,
                      const MidiLearn* mappings = nullptr, std::unique_ptr<juce::XmlElement> soundElement = nullptr);

// The largest state block, saved state or preset that is read. A sound takes a few kilobytes.
inline constexpr int maxStateBlockBytes = 1024 * 1024;

// The XML of a state block, or nullptr when it is none (too short or larger than maxStateBlockBytes,
// wrong magic, bad length, text that is not well-formed UTF-8, nested too deeply, bad XML).
std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes);

// Applies a state block to the parameters. Anything that is not a block of this program's state type
// (too short or too large, wrong magic, bad length, bad or too deeply nested XML or an attribute
// given twice, another root) is ignored and changes nothing.
// Of a block that is applied only one PARAM child per parameter, with its "id" and "value", is
// kept in the parameter tree, and so saved again. A parameter the block does not name keeps its
// value, except those listed in defaultedWhenAbsent (parameters newer than the block), which take
// their defaults. The mappings a block holds replace the given ones; a block without any leaves
// them as they are.
// Returns whether the block was applied.
bool readStateBlock (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                     MidiLearn* mappings = nullptr, const juce::StringArray& defaultedWhenAbsent = {});

// Why a block would not be applied to the processor ("not a saved state", "a state of TovraKoltFX"),
// or an empty string when it would be.
juce::String whyNotAStateOf (juce::AudioProcessor& processor, const void* data, int sizeInBytes);

// A state block without the player's setup: what presets and undo steps hold. A block without
// mappings, or one that is no state at all, comes back as it is.
juce::MemoryBlock withoutPlayerSetup (const juce::MemoryBlock& state);

// The processor's sound: its state without the player's setup.
juce::MemoryBlock soundStateOf (juce::AudioProcessor& processor);

// Loads a state block's sound, keeping the processor's mappings whatever the block holds.
void loadSound (juce::AudioProcessor& processor, const juce::MemoryBlock& state);

// Reads a saved state or preset file for loading. Only a regular file is read, so that a FIFO or a
// device never blocks the caller, and only up to maxStateBlockBytes; anything else fails with a
// message that names the file and says why.
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& destination);
} // namespace tovrakolt
