#pragma once

namespace tovrakolt
{
// Rational tanh approximation: within a few per cent of tanh for |x| <= 1, reaches exactly +-1 at
// x = +-3 and grows again (like x / 9) beyond that. Deliberately unbounded, so callers get the same
// gentle saturation at any level without a clamp. Sample is float, or a vector of floats whose lanes
// each get exactly the float result.
template <typename Sample>
inline Sample fastTanh (Sample x) noexcept
{
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}
} // namespace tovrakolt
