// tovrakoltfx-preset: writes an effect preset from the command line, for the factory bank; built
// with the renderers but not installed.

#include "fx/FactoryBank.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "tools/PresetWriter.h"

int main (int argc, char* argv[])
{
    using namespace tovrakolt;
    return render::runPresetWriter (argc, argv,
                                    { "tovrakoltfx-preset", [] { return std::make_unique<TovraKoltFXAudioProcessor>(); },
                                      effectPresetFormat, {} });
}
