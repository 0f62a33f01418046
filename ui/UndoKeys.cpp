/*
 * Translates key presses into undo and redo calls, returning true for a key it has used and false
 * to let it travel on.
 */
#include "ui/UndoKeys.h"

#include "app/PlayerTools.h"

namespace tovrakolt
{
bool UndoKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto* tools = playerToolsOf (processor);
    if (tools == nullptr)
        return false;

    // Windows reports AltGr as Ctrl plus Alt, so ruling out Alt leaves characters typed with AltGr
    // alone.
    const auto mods = key.getModifiers();
    if (! mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto letter = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    if (letter == 'z' && ! mods.isShiftDown())
        tools->undoHistory.undo();
    else if ((letter == 'z' && mods.isShiftDown()) || (letter == 'y' && ! mods.isShiftDown()))
        tools->undoHistory.redo();
    else
        return false;
    return true;
}
} // namespace tovrakolt
