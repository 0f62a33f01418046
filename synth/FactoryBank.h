#pragma once

#include "app/FactorySound.h"

namespace tovrakolt
{
// The synthesizer's bank in order; generated at build time from the preset files under synth/bank.
extern const FactorySound factorySounds[];
extern const int numFactorySounds;
} // namespace tovrakolt
