// The series the voice bank uses where modulation moves a value every sample, against the C library
// over the ranges the voices reach them in.

#include "synth/LaneMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace tovrakolt
{
namespace
{
struct SeriesCase
{
    const char* name;
    lanes::Floats (*series) (lanes::Floats);
    double (*exact) (double);
    double from, to;
    bool relative;    // the error measured relative to the exact value, else absolute
    double tolerance;
};

void PrintTo (const SeriesCase& c, std::ostream* os) { *os << c.name; }

class LaneSeries : public ::testing::TestWithParam<SeriesCase>
{
};

TEST_P (LaneSeries, staysWithinItsToleranceOfTheLibraryOverItsRange)
{
    const auto& c = GetParam();
    constexpr int steps = 200000;
    double largest = 0.0, at = 0.0;
    for (int i = 0; i < steps; i += lanes::width)
    {
        lanes::Floats x;
        for (int lane = 0; lane < lanes::width; ++lane)
            x[lane] = static_cast<float> (c.from + (c.to - c.from) * (i + lane) / (steps - 1));
        const lanes::Floats y = c.series (x);
        for (int lane = 0; lane < lanes::width; ++lane)
        {
            const double exact = c.exact (static_cast<double> (x[lane]));
            const double error = std::abs (y[lane] - exact) / (c.relative ? std::abs (exact) : 1.0);
            if (error > largest)
            {
                largest = error;
                at = x[lane];
            }
        }
    }
    EXPECT_LT (largest, c.tolerance) << "at " << at;
}

constexpr double twoPi = 6.283185307179586;

INSTANTIATE_TEST_SUITE_P (
    Ranges, LaneSeries,
    ::testing::Values (
        // Vibrato, bend and cutoff factors: a few octaves either way.
        SeriesCase { "PowerOfTwo", lanes::exp2Of, [] (double x) { return std::exp2 (x); }, -10.0, 10.0, true, 3.0e-7 },
        // The ladder's pole, e^x for its exponents.
        SeriesCase { "Exponential", lanes::expOf, [] (double x) { return std::exp (x); }, -2.9, 0.0, true, 5.0e-7 },
        // The state-variable filter's tangent, up to 0.49 of the sample rate.
        SeriesCase { "Tangent", lanes::tanOf, [] (double x) { return std::tan (x); }, 1.0e-4, 0.49 * 3.141592653589793, true, 2.0e-6 },
        // The LFO's and the moving oscillators' sine over a cycle.
        SeriesCase { "SineOfCycle", lanes::sineOfCycle, [] (double p) { return std::sin (twoPi * p); }, 0.0, 0.9999999, false, 3.0e-7 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

// A modulation of zero, or of whole octaves, must multiply by exactly 1 or a power of two.
TEST (LaneSeriesExactness, powerOfTwoOfAWholeNumberIsExact)
{
    for (int n = -24; n <= 24; n += lanes::width)
    {
        lanes::Floats x;
        for (int lane = 0; lane < lanes::width; ++lane)
            x[lane] = static_cast<float> (n + lane);
        const lanes::Floats y = lanes::exp2Of (x);
        for (int lane = 0; lane < lanes::width; ++lane)
            EXPECT_EQ (y[lane], std::ldexp (1.0f, n + lane)) << n + lane;
    }
    EXPECT_EQ (lanes::exp2Of (lanes::splat (-0.0f))[0], 1.0f);
}
} // namespace
} // namespace tovrakolt
