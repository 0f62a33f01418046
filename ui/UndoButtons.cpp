/*
 * Connects two buttons to an undo history in a loop: a click only calls the history, and the
 * history's change message then brings the buttons up to date through showHistory. The history is
 * held by reference and must outlive this object.
 */
#include "ui/UndoButtons.h"

#include "app/UndoHistory.h"

namespace tovrakolt
{
UndoButtons::UndoButtons (juce::Component& editor, UndoHistory& undoHistory)
    : history (undoHistory),
      undoButton (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xb6"))), // anticlockwise arrow
      redoButton (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xb7")))  // clockwise arrow
{
    undoButton.setTitle ("Undo");
    redoButton.setTitle ("Redo");
    undoButton.onClick = [this] { history.undo(); };
    redoButton.onClick = [this] { history.redo(); };
    editor.addAndMakeVisible (undoButton);
    editor.addAndMakeVisible (redoButton);

    // Listening brings only later changes, so the present state is shown once by hand.
    history.addChangeListener (this);
    showHistory();
}

UndoButtons::~UndoButtons()
{
    // Without this the history would go on calling a destroyed listener.
    history.removeChangeListener (this);
}

void UndoButtons::setBounds (juce::Rectangle<int> undoArea, juce::Rectangle<int> redoArea)
{
    undoButton.setBounds (undoArea);
    redoButton.setBounds (redoArea);
}

void UndoButtons::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showHistory();
}

void UndoButtons::showHistory()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());
    undoButton.setTooltip (history.canUndo() ? "Undo: " + history.undoName() : juce::String ("Undo"));
    redoButton.setTooltip (history.canRedo() ? "Redo: " + history.redoName() : juce::String ("Redo"));
}
} // namespace tovrakolt
