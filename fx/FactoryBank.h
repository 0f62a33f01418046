#pragma once

#include "app/FactorySound.h"
#include "app/PresetFiles.h"

namespace tovrakolt
{
// The effect's bank in order; generated at build time from the preset files under fx/bank.
extern const FactorySound effectFactorySounds[];
extern const int numEffectFactorySounds;

// The effect's preset files: its state block as a ".tkfxpreset" file, in "TovraKoltFX" in the user's
// documents folder.
inline constexpr PresetFormat effectPresetFormat { ".tkfxpreset", "TovraKoltFX" };
} // namespace tovrakolt
