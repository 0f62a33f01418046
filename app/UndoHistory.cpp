/*
 * Keeps each recorded change of the sound as a pair of state blocks and loads one side of the pair
 * to go back or forward. Gestures and wrapped changes take a snapshot before and after, and both
 * reach record(), which drops empty steps and clears the redo list. Undo and redo pass the pair to
 * move(), which loads the stored block whole or merges its differences into the current sound. A
 * flag and two depth counters keep changes made by loading, or from outside, from becoming steps.
 */
#include "app/UndoHistory.h"

#include "app/StateBlock.h"

#include <algorithm>

namespace tovrakolt
{
namespace
{
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return xmlFromStateBlock (block.getData(), static_cast<int> (block.getSize()));
}

// A child is known by its type and its "id": a parameter's PARAM child, or an element of its own.
juce::String keyOf (const juce::XmlElement& child)
{
    // An element without an "id" gets its tag and the line break alone, so of several such
    // siblings childWithKey finds the first.
    return child.getTagName() + "\n" + child.getStringAttribute ("id");
}

juce::XmlElement* childWithKey (const juce::XmlElement& root, const juce::String& key)
{
    for (auto* child : root.getChildIterator())
        if (keyOf (*child) == key)
            return child;
    return nullptr;
}

// The current sound with what differs between `from` and `to` (parameters, other children of the
// root, the root's attributes) changed as `to` has it; everything else stays as it is now.
juce::MemoryBlock changedOnto (const juce::MemoryBlock& current, const juce::MemoryBlock& from, const juce::MemoryBlock& to)
{
    auto now = xmlOf (current);
    const auto before = xmlOf (from);
    const auto after = xmlOf (to);
    // Without all three trees there is nothing to compare, so the target is taken whole and
    // changes made since the step are not kept.
    if (now == nullptr || before == nullptr || after == nullptr)
        return to;

    for (int i = 0; i < after->getNumAttributes(); ++i)
    {
        const auto& name = after->getAttributeName (i);
        if (! before->hasAttribute (name) || before->getStringAttribute (name) != after->getAttributeValue (i))
            now->setAttribute (name, after->getAttributeValue (i));
    }
    for (int i = 0; i < before->getNumAttributes(); ++i)
        if (! after->hasAttribute (before->getAttributeName (i)))
            now->removeAttribute (before->getAttributeName (i));

    // Undoing a drag of A from 0.2 to 0.7 while automation has moved B to 0.5: A differs between
    // the two blocks and goes back to 0.2, B is equal in both and keeps 0.5.
    for (auto* child : after->getChildIterator())
    {
        const auto key = keyOf (*child);
        const auto* old = childWithKey (*before, key);
        if (old != nullptr && old->isEquivalentTo (child, false))
            continue;
        // The tree takes ownership of the element it is given, so it gets a copy; `after` still
        // owns and deletes its own child.
        if (auto* existing = childWithKey (*now, key))
            now->replaceChildElement (existing, new juce::XmlElement (*child));
        else
            now->addChildElement (new juce::XmlElement (*child));
    }
    // Walks `before` while removing from `now`, so the removal does not disturb the iteration.
    for (auto* child : before->getChildIterator())
        if (childWithKey (*after, keyOf (*child)) == nullptr)
            if (auto* existing = childWithKey (*now, keyOf (*child)))
                now->removeChildElement (existing, true);

    juce::MemoryBlock merged;
    juce::AudioProcessor::copyXmlToBinary (*now, merged);
    return merged;
}
} // namespace

UndoHistory::UndoHistory (juce::AudioProcessor& processorToFollow) : processor (processorToFollow)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

UndoHistory::~UndoHistory()
{
    // The processor is held by reference and used here, so it must outlive the history.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

bool UndoHistory::isRecording() const noexcept
{
    // Parameter listeners can be called on any thread, so the thread is checked before the
    // unlocked members are read.
    return juce::MessageManager::existsAndIsCurrentThread() && ! moving && outsideChangeDepth == 0 && wholeChangeDepth == 0;
}

void UndoHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (! isRecording())
        return;

    // Overlapping gestures become one step: start 3, start 7, end 3, end 7 takes the snapshot and
    // name at the first start and records at the last end. An end whose start was not recorded
    // finds no entry and is ignored.
    const auto open = std::find (gesturesOpen.begin(), gesturesOpen.end(), parameterIndex);
    if (gestureIsStarting)
    {
        if (open != gesturesOpen.end())
            return;
        if (gesturesOpen.empty())
        {
            soundBeforeGesture = soundStateOf (processor);
            gestureName = processor.getParameters()[parameterIndex]->getName (64);
        }
        gesturesOpen.push_back (parameterIndex);
    }
    else if (open != gesturesOpen.end())
    {
        gesturesOpen.erase (open);
        if (gesturesOpen.empty())
            finishGesture();
    }
}

void UndoHistory::finishGesture()
{
    // Undo and whole-sound changes call this with gestures still open; once cleared, a late end
    // cannot record the drag a second time.
    gesturesOpen.clear();
    record ({ gestureName, soundBeforeGesture, soundStateOf (processor) });
}

void UndoHistory::performWholeSoundChange (const juce::String& actionName, const std::function<void()>& change)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || wholeChangeDepth > 0 || moving || outsideChangeDepth > 0)
    {
        change();
        return;
    }

    // A drag still open when a whole-sound change comes (its end got lost) ends here.
    if (! gesturesOpen.empty())
        finishGesture();

    auto before = soundStateOf (processor);
    {
        // Gestures the change sets off are ignored while the depth is raised, and the old depth
        // returns even if the change throws.
        const juce::ScopedValueSetter<int> inside (wholeChangeDepth, wholeChangeDepth + 1);
        change();
    }
    record ({ actionName, std::move (before), soundStateOf (processor) });
}

void UndoHistory::record (Step step)
{
    // A drag that ends where it began leaves no step and keeps the redo list.
    if (step.before == step.after)
        return;

    undoSteps.push_back (std::move (step));
    while (undoSteps.size() > static_cast<std::size_t> (maximumSteps))
        undoSteps.pop_front();
    redoSteps.clear();
    sendChangeMessage();
}

juce::String UndoHistory::undoName() const
{
    return undoSteps.empty() ? juce::String() : undoSteps.back().name;
}

juce::String UndoHistory::redoName() const
{
    return redoSteps.empty() ? juce::String() : redoSteps.back().name;
}

bool UndoHistory::undo()
{
    // Comes before the empty check because the drag may be the only step there is; undo then takes
    // back the drag so far.
    if (! gesturesOpen.empty())
        finishGesture();
    if (undoSteps.empty())
        return false;

    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    move (step.after, step.before);
    // The step changes lists unaltered; direction lies only in the order of the arguments to
    // move().
    redoSteps.push_back (std::move (step));
    sendChangeMessage();
    return true;
}

bool UndoHistory::redo()
{
    if (redoSteps.empty())
        return false;

    auto step = std::move (redoSteps.back());
    redoSteps.pop_back();
    move (step.before, step.after);
    undoSteps.push_back (std::move (step));
    sendChangeMessage();
    return true;
}

void UndoHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    // An open drag is dropped without a step.
    gesturesOpen.clear();
    sendChangeMessage();
}

void UndoHistory::move (const juce::MemoryBlock& from, const juce::MemoryBlock& to)
{
    const auto current = soundStateOf (processor);
    // The comparison is byte for byte; any difference from the expected block leads to the merge.
    const auto target = current == from ? to : changedOnto (current, from, to);

    // Gestures reported while the state loads must not be recorded, as record() would clear the
    // redo list in the middle of an undo or redo.
    const juce::ScopedValueSetter<bool> inside (moving, true);
    processor.setStateInformation (target.getData(), static_cast<int> (target.getSize()));
}

UndoHistory::OutsideChange::OutsideChange (UndoHistory* historyToPause) noexcept : history (historyToPause)
{
    // A counter rather than a flag, so that overlapping pauses end with the last one. The history
    // must outlive this object.
    if (history != nullptr)
        ++history->outsideChangeDepth;
}

UndoHistory::OutsideChange::~OutsideChange()
{
    if (history != nullptr)
        --history->outsideChangeDepth;
}
} // namespace tovrakolt
