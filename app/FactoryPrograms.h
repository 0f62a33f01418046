#pragma once

#include "app/FactorySound.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace tovrakolt
{
class MidiLearn;

// A program's factory bank as its processor's programs, the way hosts and the editor's sound browser
// use them. Choosing a program loads its state block and tells the host. A restored state names the
// program it most likely came from (the one whose sound it is, or else the one it shares most
// parameter values with, if that is more than half of them), so a host that compares the program it
// shows with the current one leaves a restored session alone. Runs on the message thread.
class FactoryPrograms
{
public:
    // Whether the part of the sound kept outside the parameters (the synthesizer's tuning) differs
    // from the given program's.
    using DiffersBeyondParameters = std::function<bool (int program)>;

    // The processor's parameters must exist already. defaultedWhenAbsent as for readStateBlock.
    FactoryPrograms (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                     const FactorySound* sounds, int numSounds, juce::StringArray defaultedWhenAbsent = {},
                     DiffersBeyondParameters differsBeyondParameters = {});

    int size() const noexcept { return numSounds; }
    int current() const noexcept { return currentProgram; }
    juce::String name (int program) const;
    // The menu category of a program; empty for the first one, "Init".
    juce::String category (int program) const;

    // The program's state block as it is stored, e.g. to read what it holds beside the parameters.
    const FactorySound& sound (int program) const { return sounds[program]; }

    // Loads the program's sound through the processor's setStateInformation, as one undo step,
    // keeping the player's mappings, also when it is the current program already (choosing it again
    // discards any changes), and tells the host. An index outside the bank changes nothing.
    void choose (int program);

    // Whether any parameter, or the sound beyond them, has moved away from the current program's sound.
    bool isCurrentModified() const;

    // Applies a state block's parameters and mappings as setStateInformation does (see readStateBlock),
    // then names the program the sound came from. Returns whether the block was applied.
    bool restoreState (const void* data, int sizeInBytes, MidiLearn* mappings);

private:
    int numParametersMatching (int program) const;
    int programOfCurrentSound() const;

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    const FactorySound* sounds;
    int numSounds;
    juce::StringArray defaultedWhenAbsent;
    DiffersBeyondParameters differsBeyondParameters;

    // Each program's parameter values, normalised and in the processor's parameter order.
    std::vector<std::vector<float>> programValues;
    int currentProgram = 0;
};
} // namespace tovrakolt
