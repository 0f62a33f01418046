/*
 * Reads a scale and an optional keyboard map into a tuning and applies it to the synthesizer,
 * turning a TuningError from either step into a RenderError.
 */
#include "tools/SynthTuningFiles.h"

#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningFromFiles.h"
#include "tools/RenderError.h"

namespace tovrakolt::render
{
void loadTuningFiles (juce::AudioProcessor& synthesizer, const juce::File& scale, const std::optional<juce::File>& keymap)
{
    const auto messageOf = [] (const TuningError& problem) { return juce::String::fromUTF8 (problem.message().c_str()); };

    const auto tuning = readTuningFiles (scale, keymap);
    if (const auto* error = std::get_if<TuningError> (&tuning))
        throw RenderError (messageOf (*error));
    // The processor must be a TovraKoltAudioProcessor; for another type this cast throws
    // std::bad_cast, not RenderError.
    auto& synth = dynamic_cast<TovraKoltAudioProcessor&> (synthesizer);
    if (const auto problem = synth.loadTuning (std::get<TovraKoltAudioProcessor::NamedTuning> (tuning)))
        throw RenderError (messageOf (*problem));
}
} // namespace tovrakolt::render
