#pragma once

#include "dsp/FastTanh.h"

namespace tovrakolt
{
// Gain in front of the saturator: 1 at drive 0, 7 at drive 1.
inline float drivePreGain (float drive) noexcept
{
    return drive * 6.0f + 1.0f;
}

// Divisor that keeps louder drive settings from getting much louder: 1.0 at drive 0, 1.6 at drive 1.
inline float driveMakeUp (float drive) noexcept
{
    return (drive * 0.6f + 0.4f) + 0.6f;
}

// One sample through the drive stage, dividing by the make-up gain (the synth voice's form).
inline float driveSample (float x, float drive) noexcept
{
    const float y = fastTanh (x * drivePreGain (drive));
    return y / driveMakeUp (drive);
}

// The same stage with its gains worked out once per block, so each sample costs a multiply instead
// of a division. May differ from driveSample in the last bit.
struct BlockDrive
{
    float preGain = 1.0f;
    float inverseMakeUp = 1.0f;

    void setDrive (float drive) noexcept
    {
        preGain = drivePreGain (drive);
        inverseMakeUp = 1.0f / driveMakeUp (drive);
    }

    float process (float x) const noexcept
    {
        return fastTanh (x * preGain) * inverseMakeUp;
    }
};
} // namespace tovrakolt
