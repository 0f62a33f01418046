// tovrakolt-preset: writes a synthesizer preset from the command line, for the factory bank; built
// with the renderers but not installed.

#include "synth/Presets.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tools/PresetWriter.h"
#include "tools/SynthTuningFiles.h"

int main (int argc, char* argv[])
{
    using namespace tovrakolt;
    return render::runPresetWriter (argc, argv,
                                    { "tovrakolt-preset", [] { return std::make_unique<TovraKoltAudioProcessor>(); },
                                      synthPresetFormat, render::loadTuningFiles });
}
