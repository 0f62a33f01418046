#pragma once

#include <cstdint>

// Eight voices side by side in one vector. Every operation here is the plain IEEE single-precision
// one per lane (add, subtract, multiply, divide, compare, select), so each lane's result is exactly
// the scalar code's; the project builds with -ffp-contract=off, so nothing is fused. On the x86-64
// baseline one vector is two SSE registers; a build for AVX2 holds it in one.
namespace tovrakolt::lanes
{
constexpr int width = 8;

using Floats = float __attribute__ ((vector_size (width * sizeof (float))));
using Ints = std::int32_t __attribute__ ((vector_size (width * sizeof (std::int32_t)))); // masks: -1 true, 0 false

inline Floats splat (float x) noexcept { return Floats {} + x; }
inline Ints splat (std::int32_t x) noexcept { return Ints {} + x; }

inline Floats select (Ints mask, Floats whenTrue, Floats whenFalse) noexcept { return mask ? whenTrue : whenFalse; }
inline Ints select (Ints mask, Ints whenTrue, Ints whenFalse) noexcept { return mask ? whenTrue : whenFalse; }

inline Floats load (const float* source) noexcept
{
    Floats v;
    __builtin_memcpy (&v, source, sizeof (v));
    return v;
}
inline void store (float* destination, Floats v) noexcept { __builtin_memcpy (destination, &v, sizeof (v)); }
inline Ints load (const std::int32_t* source) noexcept
{
    Ints v;
    __builtin_memcpy (&v, source, sizeof (v));
    return v;
}
inline void store (std::int32_t* destination, Ints v) noexcept { __builtin_memcpy (destination, &v, sizeof (v)); }

// std::floor, lane by lane, without SSE4.1: below 2^23 in magnitude a float converts to int exactly
// after truncation, which is then stepped down for negative fractions; from 2^23 on (and for zeros,
// infinities and NaN) the value is its own floor. The exact-math check compares it with the C library
// for every one of the 2^32 floats.
inline Floats floorOf (Floats x) noexcept
{
    const Ints magnitude = (Ints) x & 0x7fffffff; // a vector cast keeps the bits
    const Ints fractional = (magnitude < 0x4b000000) & (magnitude != 0); // 0 < |x| < 2^23
    const Floats inRange = select (fractional, x, splat (0.0f));
    const Floats truncated = __builtin_convertvector (__builtin_convertvector (inRange, Ints), Floats);
    const Floats stepped = select (truncated > x, truncated - 1.0f, truncated);
    return select (fractional, stepped, x);
}

// std::fmod (x, 1.0f) for 0.5 <= x <= 1.5, the range the square wave's half-cycle shift reaches:
// x - 1 is exact there. Checked against the C library for every float of that range.
inline Floats wrapHalfShift (Floats x) noexcept
{
    return select (x >= 1.0f, x - 1.0f, x);
}

inline Floats min (Floats a, Floats b) noexcept { return select (b < a, b, a); } // std::min (a, b)
inline Floats clamp (Floats x, float lowest, float highest) noexcept          // std::clamp
{
    return select (x < lowest, splat (lowest), select (highest < x, splat (highest), x));
}

inline bool any (Ints mask) noexcept
{
    for (int i = 0; i < width; ++i)
        if (mask[i] != 0)
            return true;
    return false;
}
} // namespace tovrakolt::lanes
