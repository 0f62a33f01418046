#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tovrakolt
{
class UndoHistory;

// The player's MIDI controllers tied to parameters. A parameter follows at most one controller; one
// controller may drive several parameters at once (a macro knob). A controller's 0–127 covers the
// parameter's whole range through its skew: 0 is the minimum, 127 the maximum; a choice gives each
// item an equal share of the travel; a switch is on from 64 up.
//
// The audio thread applies controllers in handleControllers, before the block reads its parameters,
// without allocating, locking or waiting: the value the engine reads and the parameter's own value
// are atomics it stores into. The message thread then reports each moved parameter to the host as
// a change with its gesture, which is not a step of the undo history.
//
// Mappings belong to the player's setup, not to a sound: they are kept in the state block as
// <MIDI_LEARN><MAP cc="74" id="f_cut"/>...</MIDI_LEARN>, never in presets.
class MidiLearn : public juce::ChangeBroadcaster,
                  private juce::Timer
{
public:
    static constexpr int noController = -1;
    // Controllers 120 to 127 are channel mode messages (all notes off and the like), which hosts
    // send when the transport stops; they can be mapped by hand but are never learned.
    static constexpr int firstChannelModeController = 120;

    struct Mapping
    {
        int controller;
        juce::String parameterId;
        bool operator== (const Mapping& other) const { return controller == other.controller && parameterId == other.parameterId; }
    };

    // `history`, when given, is told that the changes a controller makes are not steps of their own.
    MidiLearn (juce::AudioProcessorValueTreeState& parameters, UndoHistory* history);
    ~MidiLearn() override;

    // The next controller message on any channel maps this parameter (replacing any earlier
    // learning). Unknown IDs are ignored.
    void startLearning (const juce::String& parameterId);
    void stopLearning();
    // The parameter waiting for a controller, or an empty string.
    juce::String learningParameter() const;

    // Maps a controller (0–127) to a parameter, replacing the parameter's earlier controller.
    // Returns false, changing nothing, for a controller outside 0–127 or an unknown ID.
    bool map (int controller, const juce::String& parameterId);
    void forget (const juce::String& parameterId);
    void clear();

    int controllerFor (const juce::String& parameterId) const;
    // In the processor's parameter order.
    std::vector<Mapping> getMappings() const;

    // The MIDI_LEARN element of the state, or nullptr when nothing is mapped.
    std::unique_ptr<juce::XmlElement> createXml() const;
    // Replaces every mapping with the element's MAP children; children with a controller outside
    // 0–127 or an unknown ID are ignored, and of several children naming a parameter the last wins.
    void restoreFromXml (const juce::XmlElement& element);

    // Audio thread: applies the block's controller messages (and learns from the first one while a
    // parameter waits). Call it before the block's parameters are read.
    void handleControllers (const juce::MidiBuffer& midi) noexcept;

    // Message thread (the timer calls it): reports the parameters controllers have moved to the host
    // and the mappings the audio thread has learned to the listeners.
    void reportControllerChanges();

private:
    enum class Kind
    {
        number,
        choice,
        toggle
    };

    struct Target
    {
        juce::RangedAudioParameter* parameter;
        std::atomic<float>* rawValue; // the value the engine reads each block
        Kind kind;
        int numItems;
    };

    int indexOf (const juce::String& parameterId) const;
    void setController (int index, int controller);
    void apply (int index, int value) noexcept;
    void mappingsChanged();
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& parameters;
    UndoHistory* history;
    std::vector<Target> targets;
    std::unique_ptr<std::atomic<int>[]> controllers;       // per target: noController or 0–127
    std::unique_ptr<std::atomic<bool>[]> movedByController; // per target: not yet reported to the host
    std::atomic<int> learningIndex { -1 };
    std::atomic<bool> anyMoved { false };
    std::atomic<bool> learnedOnAudioThread { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearn)
};
} // namespace tovrakolt
