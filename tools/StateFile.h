#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt::render
{
// Applies a state block file (a saved state or preset; also a pipe, FIFO or device) through
// setStateInformation. A file that is larger than a state block may be, or is not a state block
// whose root has the processor's own state type (letter case ignored, as the processor itself
// does), is a RenderError rather than being silently ignored.
void loadStateFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace tovrakolt::render
