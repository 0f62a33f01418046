#pragma once

#include "app/FactorySound.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tovrakolt
{
// A program's factory bank as its processor's programs, the way hosts and the editor's sound browser
// use them. Choosing a program loads its state block and tells the host. A restored state names the
// program it most likely came from (the one whose sound it is, or else the one it shares most
// parameter values with, if that is more than half of them), so a host that compares the program it
// shows with the current one leaves a restored session alone. Runs on the message thread.
class FactoryPrograms
{
public:
    // The processor's parameters must exist already. defaultWhenAbsent as for readStateBlock.
    FactoryPrograms (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                     const FactorySound* sounds, int numSounds, juce::StringArray defaultWhenAbsent = {});

    int size() const noexcept { return numSounds; }
    int current() const noexcept { return currentProgram; }
    juce::String name (int program) const;
    // The menu category of a program; empty for the first one, "Init".
    juce::String category (int program) const;

    // Loads the program's sound, also when it is the current program already (choosing it again
    // discards any changes), and tells the host. An index outside the bank changes nothing.
    void choose (int program);

    // Whether any parameter has moved away from the current program's sound.
    bool isCurrentModified() const;

    // Applies a state block as setStateInformation does, then names the program the sound came from.
    void restoreState (const void* data, int sizeInBytes);

private:
    int numParametersMatching (int program) const;
    int programOfCurrentSound() const;

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    const FactorySound* sounds;
    int numSounds;
    juce::StringArray defaultWhenAbsent;

    // Each program's parameter values, normalised and in the processor's parameter order.
    std::vector<std::vector<float>> programValues;
    int currentProgram = 0;
};
} // namespace tovrakolt
