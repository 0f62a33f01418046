#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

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

// What "Tuning..." does once the files are chosen: loads the scale, and the keyboard map when there
// is one, into the sound as one undo step, or shows the warning box and changes nothing.
void loadTuningFiles (TovraKoltAudioProcessor& processor, const juce::File& scale, const std::optional<juce::File>& map);
} // namespace tovrakolt
