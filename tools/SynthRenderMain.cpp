#include "synth/TovraKoltAudioProcessor.h"
#include "tools/RenderTool.h"
#include "tools/SynthTuningFiles.h"

int main (int argc, char* argv[])
{
    const tovrakolt::render::ToolInfo tool {
        "tovrakolt-render",
        "plays a MIDI file through the TovraKolt synthesizer and writes the sound as a WAV file.",
        tovrakolt::render::InputKind::midiFile,
        "In the octave lists (-2, -1, 0, +1, +2) an item's text wins over an index: o1_oct_a=0 is the item\n"
        "\"0\" (index 2), o1_oct_a=1 is index 1, the item \"-1\", and o1_oct_a=+1 is the item \"+1\".",
        tovrakolt::render::loadTuningFiles
    };
    return tovrakolt::render::runTool (argc, argv, tool,
                                       [] { return std::make_unique<tovrakolt::TovraKoltAudioProcessor>(); });
}
