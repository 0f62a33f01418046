#pragma once

namespace tovrakolt
{
// Rational tanh approximation: within a few per cent of tanh for |x| <= 1, reaches exactly +-1 at
// x = +-3 and grows again (like x / 9) beyond that. Deliberately unbounded, so callers get the same
// gentle saturation at any level without a clamp.
inline float fastTanh (float x) noexcept
{
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}
} // namespace tovrakolt
