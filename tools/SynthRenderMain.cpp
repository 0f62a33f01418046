/*
 * Defines the renderer that turns MIDI into sound: main hands runTool a description of the tool, a
 * factory for the processor and loadTuning as the tuning callback. Problems with reading the files
 * and with applying the tuning both leave loadTuning as RenderError.
 */
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningFromFiles.h"
#include "tools/RenderError.h"
#include "tools/RenderTool.h"

namespace
{
using tovrakolt::TovraKoltAudioProcessor;
using tovrakolt::TuningError;
using tovrakolt::render::RenderError;

void loadTuning (juce::AudioProcessor& processor, const juce::File& scale, const std::optional<juce::File>& keymap)
{
    const auto messageOf = [] (const TuningError& problem) { return juce::String::fromUTF8 (problem.message().c_str()); };

    const auto tuning = tovrakolt::readTuningFiles (scale, keymap);
    // The result holds either an error or a tuning, so the error has to leave here: std::get below
    // would throw std::bad_variant_access on it.
    if (const auto* error = std::get_if<TuningError> (&tuning))
        throw RenderError (messageOf (*error));
    // A reference cast throws std::bad_cast for another processor type, so this callback must stay
    // paired with main's factory.
    auto& synth = dynamic_cast<TovraKoltAudioProcessor&> (processor);
    if (const auto problem = synth.loadTuning (std::get<TovraKoltAudioProcessor::NamedTuning> (tuning)))
        throw RenderError (messageOf (*problem));
}
} // namespace

int main (int argc, char* argv[])
{
    const tovrakolt::render::ToolInfo tool {
        "tovrakolt-render",
        "plays a MIDI file through the TovraKolt synthesizer and writes the sound as a WAV file.",
        tovrakolt::render::InputKind::midiFile,
        "In the octave lists (-2, -1, 0, +1, +2) an item's text wins over an index: o1_oct_a=0 is the item\n"
        "\"0\" (index 2), o1_oct_a=1 is index 1, the item \"-1\", and o1_oct_a=+1 is the item \"+1\".",
        loadTuning
    };
    return tovrakolt::render::runTool (argc, argv, tool,
                                       [] { return std::make_unique<TovraKoltAudioProcessor>(); });
}
