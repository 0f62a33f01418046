/*
 * Pins fastTanh to fixed values and to its shape: close to std::tanh between -1 and 1, exactly one
 * at 3, above one further out, and never falling between -20 and 20.
 */
#include "dsp/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovrakolt
{
namespace
{
TEST (FastTanh, matchesKnownValuesIncludingBeyondUnity)
{
    struct Case
    {
        float x;
        float expected;
    };
    // The expected values equal x * (27 + x * x) / (27 + 9 * x * x): 1 gives 28 / 36, and 10 gives
    // 1270 / 927, so large inputs are not held at one.
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 1.0f, 0.777778f },
        { -2.0f, -0.984127f },
        { 10.0f, 1.370011f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_NEAR (fastTanh (c.x), c.expected, 1.0e-6f);
    }
}

TEST (FastTanh, reachesExactlyOneAtThree)
{
    EXPECT_EQ (fastTanh (3.0f), 1.0f);
    EXPECT_EQ (fastTanh (-3.0f), -1.0f);
}

TEST (FastTanh, staysCloseToTanhForSmallInputs)
{
    for (float x = -1.0f; x <= 1.0f; x += 0.125f)
    {
        SCOPED_TRACE (x);
        EXPECT_NEAR (fastTanh (x), std::tanh (x), 0.03f);
    }
}

TEST (FastTanh, neverDecreases)
{
    float previous = fastTanh (-20.0f);
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
    {
        const float y = fastTanh (x);
        ASSERT_GE (y, previous) << "at x = " << x;
        previous = y;
    }
}
} // namespace
} // namespace tovrakolt
