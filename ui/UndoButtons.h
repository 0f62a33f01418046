#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
class UndoHistory;

// Undo and redo as buttons, for the header of both editors: each does what Ctrl+Z or Ctrl+Shift+Z
// does, is enabled only while the history has a step to take back or do again, and names that step
// in its tooltip ("Undo: Filter Cutoff"). The buttons are the editor's children; the header places them.
class UndoButtons : private juce::ChangeListener
{
public:
    UndoButtons (juce::Component& editor, UndoHistory& history);
    ~UndoButtons() override;

    void setBounds (juce::Rectangle<int> undoArea, juce::Rectangle<int> redoArea);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showHistory();

    UndoHistory& history;
    juce::TextButton undoButton, redoButton;

    JUCE_DECLARE_NON_COPYABLE (UndoButtons)
};
} // namespace tovrakolt
