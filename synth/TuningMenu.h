#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
class TovraKoltAudioProcessor;

// Item IDs of the tuning entries, far above the other entries of the menus they join. Each entry
// runs its own action, so the menus' result callbacks pass over them.
inline constexpr int firstTuningMenuItemId = 0x7000;

// "Tuning..." and "Equal temperament" (ticked while it plays), for the header's sound menu and the
// standalone window's Options menu. "Tuning..." asks for a Scala scale (.scl), then whether to play
// it from middle C or to choose a keyboard map (.kbm) for it; a file that cannot be used is shown in
// a warning box, naming the file and line, and changes nothing.
void addTuningEntries (juce::PopupMenu& menu, TovraKoltAudioProcessor& processor);
} // namespace tovrakolt
