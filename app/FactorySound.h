#pragma once

#include <cstddef>

namespace tovrakolt
{
// One sound of a program's factory bank: its name, its category ("" for the first sound, "Init") and
// the state block exactly as SAVE writes it to a preset file. Each program's bank is generated at
// build time from its preset files (cmake/TovraKoltEmbedBank.cmake).
struct FactorySound
{
    const char* name;
    const char* category;
    const unsigned char* stateBlock;
    std::size_t size;
};
} // namespace tovrakolt
