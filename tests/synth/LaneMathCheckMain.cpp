// The exhaustive proof that the voice bank's vector floor and wrap equal the C library over every
// input that can reach them:  build/tests/synth/tovrakolt_lane_math_check  (about a minute).

#include "tests/synth/LaneMathComparison.h"

#include <cstdio>

int main()
{
    const auto floors = tovrakolt::test::compareFloor (1);
    std::printf ("floor: %llu floats compared, %llu differ\n", static_cast<unsigned long long> (floors.compared),
                 static_cast<unsigned long long> (floors.count));
    const auto wraps = tovrakolt::test::compareHalfCycleWrap();
    std::printf ("fmod (x, 1) for 0.5 <= x <= 1.5: %llu floats compared, %llu differ\n",
                 static_cast<unsigned long long> (wraps.compared), static_cast<unsigned long long> (wraps.count));
    return floors.count == 0 && wraps.count == 0 ? 0 : 1;
}
