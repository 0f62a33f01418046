/*
 * Both functions replace the whole sound inside changeWholeSound, so that one undo brings the
 * previous sound back.
 */
#include "app/PlayerTools.h"

#include "app/StateBlock.h"

namespace tovrakolt
{
void resetSound (juce::AudioProcessor& processor, juce::AudioProcessor& freshProcessor)
{
    // Only read from: the fresh processor serves as the source of defaults.
    const auto defaults = soundStateOf (freshProcessor);
    changeWholeSound (processor, "Reset", [&] { loadSound (processor, defaults); });
}

void loadState (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    changeWholeSound (processor, "Load state",
                      [&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
}
} // namespace tovrakolt
