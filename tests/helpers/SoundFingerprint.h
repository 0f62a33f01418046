#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tovrakolt::test
{
// What a listener tells the sounds of a bank apart by, on the same music: the loudness and
// brightness contours, frame by frame, and the stereo width of each piece.
struct SoundFingerprint
{
    std::vector<double> levelDb, brightness, width;
};

// 1 or more: the two differ by 6 dB in some frame, by a quarter in brightness where both sound, or
// by 0.15 in width on some piece.
inline double fingerprintDifference (const SoundFingerprint& a, const SoundFingerprint& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.width.size(); ++i)
        d = std::max (d, std::abs (a.width[i] - b.width[i]) / 0.15);
    for (std::size_t i = 0; i < a.levelDb.size(); ++i)
    {
        d = std::max (d, std::abs (a.levelDb[i] - b.levelDb[i]) / 6.0);
        if (a.levelDb[i] > -50.0 && b.levelDb[i] > -50.0)
            d = std::max (d, std::abs (std::log (a.brightness[i] / b.brightness[i])) / std::log (1.25));
    }
    return d;
}

// Every sound of a bank, fingerprinted by `fingerprintOf`, can be told from every other.
inline void expectEverySoundDistinguishable (int numSounds, const std::function<SoundFingerprint (int)>& fingerprintOf,
                                             const std::function<std::string (int)>& nameOf)
{
    std::vector<SoundFingerprint> prints;
    for (int sound = 0; sound < numSounds; ++sound)
        prints.push_back (fingerprintOf (sound));

    for (int a = 0; a < numSounds; ++a)
        for (int b = a + 1; b < numSounds; ++b)
            EXPECT_GE (fingerprintDifference (prints[(std::size_t) a], prints[(std::size_t) b]), 1.0)
                << nameOf (a) << " and " << nameOf (b) << " sound alike";
}
} // namespace tovrakolt::test
