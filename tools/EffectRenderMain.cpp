/*
 * Hands runTool the description of a WAV-input tool and a factory for the effect processor.
 */
#include "fx/TovraKoltFXAudioProcessor.h"
#include "tools/RenderTool.h"

int main (int argc, char* argv[])
{
    // The two empty fields are valueNotes and loadTuning, so no Scala tunings here.
    const tovrakolt::render::ToolInfo tool {
        "tovrakoltfx-render",
        "runs a WAV file through the TovraKoltFX effect and writes the result as a stereo WAV file.",
        tovrakolt::render::InputKind::audioFile,
        {},
        {}
    };
    return tovrakolt::render::runTool (argc, argv, tool,
                                       [] { return std::make_unique<tovrakolt::TovraKoltFXAudioProcessor>(); });
}
