// The voice bank replaces two C library calls with vector code; both must give the library's result
// bit for bit. The wrap is checked here over its whole range; floor over an evenly spread sample of
// all floats (every 2^32 input is checked by tovrakolt_lane_math_check, which is too slow for the
// suite).

#include "synth/LaneMath.h"
#include "tests/synth/LaneMathComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovrakolt
{
namespace
{
TEST (LaneMathExactness, floorEqualsTheLibraryAcrossAllFloats)
{
    const auto result = test::compareFloor (97);
    EXPECT_GT (result.compared, 44000000u);
    EXPECT_EQ (result.count, 0u) << "first at " << result.firstInput;
}

TEST (LaneMathExactness, floorKeepsTheSignOfZeroAndPassesWholeNumbersAndNonFinites)
{
    const lanes::Floats x { -0.0f, 0.0f, -0.5f, -1.0f, 8388609.0f, -8388607.5f, std::numeric_limits<float>::infinity(), -1.0e30f };
    const lanes::Floats y = lanes::floorOf (x);
    const float expected[] = { -0.0f, 0.0f, -1.0f, -1.0f, 8388609.0f, -8388608.0f, std::numeric_limits<float>::infinity(), -1.0e30f };
    for (int lane = 0; lane < lanes::width; ++lane)
    {
        EXPECT_EQ (y[lane], expected[lane]) << x[lane];
        EXPECT_EQ (std::signbit (y[lane]), std::signbit (expected[lane])) << x[lane];
    }
}

TEST (LaneMathExactness, halfCycleWrapEqualsFmodOverItsWholeRange)
{
    const auto result = test::compareHalfCycleWrap();
    EXPECT_EQ (result.compared, 12582920u); // every float from 0.5 to 1.5 (the last group repeats 1.5)
    EXPECT_EQ (result.count, 0u) << "first at " << result.firstInput;
}
} // namespace
} // namespace tovrakolt
