#pragma once

#include "app/MidiLearn.h"
#include "app/UndoHistory.h"

#include <functional>

namespace tovrakolt
{
// What a player uses around a processor's sound, the same in both programs: the undo history and
// MIDI learn. Each processor owns one, built after its parameter tree.
class PlayerTools
{
public:
    PlayerTools (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters)
        : undoHistory (processor), midiLearn (parameters, &undoHistory)
    {
    }

    UndoHistory undoHistory;
    MidiLearn midiLearn;
};

// Implemented by both programs' processors, so that code knowing only an AudioProcessor (the
// standalone window, presets, the render tools) reaches their tools.
class HasPlayerTools
{
public:
    virtual ~HasPlayerTools() = default;
    virtual PlayerTools& getPlayerTools() noexcept = 0;
};

// The processor's tools, or nullptr for a processor without any.
inline PlayerTools* playerToolsOf (juce::AudioProcessor& processor)
{
    auto* owner = dynamic_cast<HasPlayerTools*> (&processor);
    return owner != nullptr ? &owner->getPlayerTools() : nullptr;
}

// Runs a change of the whole sound as one step of the processor's undo history (or just runs it,
// for a processor without a history). Whatever changes a whole sound at a player's request (a
// preset, a factory sound, Randomize, Reset, a loaded state or tuning) goes through here.
inline void changeWholeSound (juce::AudioProcessor& processor, const juce::String& actionName,
                              const std::function<void()>& change)
{
    if (auto* tools = playerToolsOf (processor))
        tools->undoHistory.performWholeSoundChange (actionName, change);
    else
        change();
}

// "Reset to default state": the sound of a freshly made processor of the same program, as one undo
// step. The processor is kept (and with it the undo history), and so are the player's mappings.
void resetSound (juce::AudioProcessor& processor, juce::AudioProcessor& freshProcessor);

// A saved state file's bytes, as one undo step; the mappings it holds replace the player's.
void loadState (juce::AudioProcessor& processor, const juce::MemoryBlock& state);
} // namespace tovrakolt
