#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <functional>
#include <vector>

namespace tovrakolt
{
// The undo and redo history of a processor's sound, on the message thread. A step is one drag of a
// control (from the gesture's beginning to its end, as the editors' attachments mark them) or one
// whole-sound change: a preset, a factory sound, Randomize, Reset, a loaded state or tuning, each
// wrapped in performWholeSoundChange. Changes made outside both (the host's automation, a MIDI
// controller) are no steps of their own.
//
// A step keeps the sound before and after it as state blocks without the player's setup. Undo puts
// back the sound from before the step when nothing else has changed since, so that saving then
// writes the same bytes as before the step; otherwise it puts back only what the step changed and
// keeps what automation or a controller did meanwhile. Redo does the same the other way.
class UndoHistory : public juce::ChangeBroadcaster,
                    private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int maximumSteps = 200;

    explicit UndoHistory (juce::AudioProcessor& processor);
    ~UndoHistory() override;

    // Runs the change as one step named `actionName`. Inside another whole-sound change, or when
    // not called on the message thread, the change is only run.
    void performWholeSoundChange (const juce::String& actionName, const std::function<void()>& change);

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    // The name of the step undo or redo would take back or do again ("Randomize", "Filter Cutoff").
    juce::String undoName() const;
    juce::String redoName() const;
    int numUndoSteps() const noexcept { return static_cast<int> (undoSteps.size()); }

    bool undo();
    bool redo();
    void clear();

    // Changes made while one of these exists (a MIDI controller's, reported with gestures) are no
    // steps; a null history is allowed.
    class OutsideChange
    {
    public:
        explicit OutsideChange (UndoHistory* history) noexcept;
        ~OutsideChange();

        OutsideChange (const OutsideChange&) = delete;
        OutsideChange& operator= (const OutsideChange&) = delete;

    private:
        UndoHistory* history;
    };

private:
    struct Step
    {
        juce::String name;
        juce::MemoryBlock before, after;
    };

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    bool isRecording() const noexcept;
    void finishGesture();
    void record (Step step);
    // Moves the sound from `from` to `to`: exactly `to` when the sound is still `from`.
    void move (const juce::MemoryBlock& from, const juce::MemoryBlock& to);

    juce::AudioProcessor& processor;
    std::deque<Step> undoSteps;
    std::vector<Step> redoSteps;

    std::vector<int> gesturesOpen; // parameter indices
    juce::MemoryBlock soundBeforeGesture;
    juce::String gestureName;

    int wholeChangeDepth = 0;
    int outsideChangeDepth = 0;
    bool moving = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};
} // namespace tovrakolt
