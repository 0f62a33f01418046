/*
 * Pins down the drive saturator through its two entry points, the stateless driveSample and
 * BlockDrive, which takes its drive from setDrive before process is called. Fixed values anchor
 * the curve, then sweeps check silence, symmetry, agreement between both forms and small-signal
 * gain.
 */
#include "dsp/DriveStage.h"

#include <gtest/gtest.h>

namespace tovrakolt
{
namespace
{
TEST (DriveStage, givesKnownOutputs)
{
    struct Case
    {
        float drive;
        float x;
        float expected;
    };
    const Case cases[] = {
        { 0.0f, 0.5f, 0.465812f },
        { 0.0f, 1.0f, 0.777778f },
        { 1.0f, 0.1f, 0.382900f },
        { 1.0f, 1.0f, 0.710470f },
        { 1.0f, -1.0f, -0.710470f },
        { 0.5f, 0.5f, 0.757021f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "drive " << c.drive << ", x " << c.x);
        EXPECT_NEAR (driveSample (c.x, c.drive), c.expected, 1.0e-6f);

        BlockDrive block;
        block.setDrive (c.drive);
        EXPECT_NEAR (block.process (c.x), c.expected, 1.0e-6f);
    }
}

TEST (DriveStage, silenceStaysExactlySilentAtAnyDrive)
{
    BlockDrive block;
    // Steps of 0.25 are exact in binary, so the sweep includes exactly 1.0.
    for (float drive = 0.0f; drive <= 1.0f; drive += 0.25f)
    {
        SCOPED_TRACE (drive);
        block.setDrive (drive);
        EXPECT_EQ (driveSample (0.0f, drive), 0.0f);
        EXPECT_EQ (block.process (0.0f), 0.0f);
    }
}

TEST (DriveStage, isOddSymmetric)
{
    for (float drive = 0.0f; drive <= 1.0f; drive += 0.25f)
        for (float x = 0.0f; x <= 2.0f; x += 0.05f)
        {
            SCOPED_TRACE (testing::Message() << "drive " << drive << ", x " << x);
            // Exact equality holds at x = 0 too, because -0.0f compares equal to 0.0f.
            EXPECT_EQ (driveSample (-x, drive), -driveSample (x, drive));
        }
}

TEST (DriveStage, blockFormMatchesPerSampleFormWithinRounding)
{
    // One instance serves every drive, so setDrive must fully replace the previous setting.
    BlockDrive block;
    for (float drive = 0.0f; drive <= 1.0f; drive += 0.1f)
    {
        block.setDrive (drive);
        for (float x = -1.5f; x <= 1.5f; x += 0.01f)
        {
            SCOPED_TRACE (testing::Message() << "drive " << drive << ", x " << x);
            // Allows 4 ULPs, since the two forms may round differently.
            EXPECT_FLOAT_EQ (block.process (x), driveSample (x, drive));
        }
    }
}

TEST (DriveStage, moreDriveSaturatesQuietSignalsHarder)
{
    // Small signals gain by preGain / makeUp: 1 at drive 0, 7 / 1.6 at drive 1.
    EXPECT_NEAR (driveSample (0.001f, 0.0f) / 0.001f, 1.0f, 1.0e-4f);
    EXPECT_NEAR (driveSample (0.001f, 1.0f) / 0.001f, 7.0f / 1.6f, 1.0e-3f);
}
} // namespace
} // namespace tovrakolt
