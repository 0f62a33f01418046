#pragma once

namespace tovrakolt
{
// Mid/side widener: the side signal grows with the spread (up to 2.5 times at 1), the mid never
// changes. Spread up to 0.001 leaves the channels untouched.
inline void widenStereo (float* left, float* right, int numSamples, float spread) noexcept
{
    if (! (spread > 0.001f))
        return;

    const float width = spread * 1.5f + 1.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = ((left[i] - right[i]) * 0.5f) * width;
        left[i] = side + mid;
        right[i] = mid - side;
    }
}
} // namespace tovrakolt
