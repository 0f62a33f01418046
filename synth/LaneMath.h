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
using Uints = std::uint32_t __attribute__ ((vector_size (width * sizeof (std::uint32_t)))); // wrapping counters

inline Floats splat (float x) noexcept { return Floats {} + x; }
inline Ints splat (std::int32_t x) noexcept { return Ints {} + x; }

inline Floats select (Ints mask, Floats whenTrue, Floats whenFalse) noexcept { return mask ? whenTrue : whenFalse; }
inline Ints select (Ints mask, Ints whenTrue, Ints whenFalse) noexcept { return mask ? whenTrue : whenFalse; }
inline Uints select (Ints mask, Uints whenTrue, Uints whenFalse) noexcept { return mask ? whenTrue : whenFalse; }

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
inline Uints load (const std::uint32_t* source) noexcept
{
    Uints v;
    __builtin_memcpy (&v, source, sizeof (v));
    return v;
}
inline void store (std::uint32_t* destination, Uints v) noexcept { __builtin_memcpy (destination, &v, sizeof (v)); }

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

// 2^x for |x| below 100, within 3e-7 of it: x = n + f with n the nearest whole number (by the
// rounding of adding 1.5 * 2^23) and |f| <= 1/2, the series of 2^f to its seventh power, then n
// added to the exponent. A whole x gives its power exactly, so a modulation of zero multiplies by
// exactly 1. Used where the modulation moves every sample and the library's exp2f, called lane by
// lane, would cost more than the rest of the voice.
inline Floats exp2Of (Floats x) noexcept
{
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: the sum's last bit is a whole unit
    const Floats shifted = x + roundingShift;
    const Floats f = x - (shifted - roundingShift);
    Floats series = f * 1.5252734e-5f + 1.5403530e-4f;
    series = series * f + 1.3333558e-3f;
    series = series * f + 9.6181291e-3f;
    series = series * f + 5.5504109e-2f;
    series = series * f + 2.4022651e-1f;
    series = series * f + 6.9314718e-1f;
    series = series * f + 1.0f;
    const Ints whole = (Ints) shifted - (Ints) splat (roundingShift);
    return series * (Floats) ((whole + 127) << 23);
}

// e^x for -100 < x < 60, within 5e-7 of it, by exp2Of.
inline Floats expOf (Floats x) noexcept
{
    return exp2Of (x * 1.44269504f);
}

// tan x for 0 <= x < pi/2, within 2e-6 of it: the sine's and cosine's series on 0..pi/4, and above
// that tan x = 1 / tan (pi/2 - x).
inline Floats tanOf (Floats x) noexcept
{
    const Ints upper = x > 0.78539819f;
    const Floats y = select (upper, 1.5707964f - x, x);
    const Floats y2 = y * y;
    Floats sine = y2 * 2.7557319e-6f - 1.9841270e-4f;
    sine = sine * y2 + 8.3333333e-3f;
    sine = sine * y2 - 1.6666667e-1f;
    sine = (sine * y2 + 1.0f) * y;
    Floats cosine = y2 * -2.7557319e-7f + 2.4801587e-5f;
    cosine = cosine * y2 - 1.3888889e-3f;
    cosine = cosine * y2 + 4.1666668e-2f;
    cosine = cosine * y2 - 0.5f;
    cosine = cosine * y2 + 1.0f;
    return select (upper, cosine / sine, sine / cosine);
}

// sin (2 pi p) for a position 0 <= p < 1 in the cycle, within 3e-7: the position folded onto the
// quarter cycles around 0 and 1/2, then the sine's series to its eleventh power.
inline Floats sineOfCycle (Floats p) noexcept
{
    const Floats folded = select (p > 0.75f, p - 1.0f, select (p > 0.25f, 0.5f - p, p));
    const Floats y = folded * 6.2831855f;
    const Floats y2 = y * y;
    Floats series = y2 * -2.5052108e-8f + 2.7557319e-6f;
    series = series * y2 - 1.9841270e-4f;
    series = series * y2 + 8.3333333e-3f;
    series = series * y2 - 1.6666667e-1f;
    series = series * y2 + 1.0f;
    return y * series;
}

inline bool any (Ints mask) noexcept
{
    for (int i = 0; i < width; ++i)
        if (mask[i] != 0)
            return true;
    return false;
}
} // namespace tovrakolt::lanes
