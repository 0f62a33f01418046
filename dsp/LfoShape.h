#pragma once

#include <cstdint>

namespace tovrakolt
{
// The waves of both programs' LFOs, in the order of the "LFO Shape" choice. Each is bipolar, -1 to
// 1; random holds a new level for each cycle.
enum class LfoShape : std::int32_t { sine, triangle, saw, square, random };

// A choice index to its wave; anything outside the list plays as sine.
inline LfoShape lfoShapeFromIndex (int index) noexcept
{
    switch (index)
    {
        case 1: return LfoShape::triangle;
        case 2: return LfoShape::saw;
        case 3: return LfoShape::square;
        case 4: return LfoShape::random;
        default: return LfoShape::sine;
    }
}
} // namespace tovrakolt
