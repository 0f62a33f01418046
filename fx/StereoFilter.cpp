#include "fx/StereoFilter.h"

namespace tovrakolt
{
void StereoFilter::reset() noexcept
{
    for (auto& s : stage)
        s = Lanes {};
    ic1eq = Lanes {};
    ic2eq = Lanes {};
}

void StereoFilter::silenceFadedChannels() noexcept
{
    const Lanes faded = broadcast (1.0e-20f);
    LaneMask ringing = LaneMask {};
    for (const auto& s : stage)
        ringing |= (s > faded) | (s < -faded);
    for (const auto& s : { ic1eq, ic2eq })
        ringing |= (s > faded) | (s < -faded);

    for (auto& s : stage)
        s = keepWhere (ringing, s);
    ic1eq = keepWhere (ringing, ic1eq);
    ic2eq = keepWhere (ringing, ic2eq);
}

// A state that has run away is reset rather than carried on; the frames it spoiled become silence.
void StereoFilter::recoverFromNonFinite (LaneMask channelsFinite, float* left, float* right, int numSamples) noexcept
{
    for (auto& s : stage)
        s = keepWhere (channelsFinite, s);
    ic1eq = keepWhere (channelsFinite, ic1eq);
    ic2eq = keepWhere (channelsFinite, ic2eq);

    silenceNonFinite (left, numSamples);
    silenceNonFinite (right, numSamples);
}
} // namespace tovrakolt
