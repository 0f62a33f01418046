#pragma once

#include <cstddef>

namespace tovrakolt
{
// One sound of the factory bank: its name, its category ("" for the first sound, "Init") and the
// state block exactly as SAVE writes it to a preset file.
struct FactorySound
{
    const char* name;
    const char* category;
    const unsigned char* stateBlock;
    std::size_t size;
};

// The bank in order; generated at build time from the preset files under synth/bank.
extern const FactorySound factorySounds[];
extern const int numFactorySounds;
} // namespace tovrakolt
