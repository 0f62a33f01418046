#include "app/PlayerTools.h"
#include "tests/validation/HostSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

// Both processors driven as the strictest plug-in validators drive them, at every listed sample rate
// and block size: prepared, released and prepared again, fed full-scale noise, random automation
// before every 32 samples and a busy MIDI stream, with every block checked and audited.
namespace tovrakolt::test
{
namespace
{
struct SessionCase
{
    const ProgramUnderTest* program;
    double sampleRate;
    int blockSize;
};

void PrintTo (const SessionCase& c, std::ostream* out)
{
    *out << c.program->name << " at " << c.sampleRate << " Hz, blocks of " << c.blockSize;
}

std::vector<SessionCase> everyRateAndBlockSize()
{
    std::vector<SessionCase> cases;
    for (const auto* program : bothPrograms())
        for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
            for (const int size : { 1, 7, 32, 64, 128, 256, 511, 512, 1024, 4096 })
                cases.push_back ({ program, rate, size });
    return cases;
}

std::string caseName (const testing::TestParamInfo<SessionCase>& instance)
{
    std::ostringstream name;
    name << instance.param.program->name << "_" << static_cast<int> (instance.param.sampleRate) << "Hz_block"
         << instance.param.blockSize;
    return name.str();
}

class HostSessionTest : public testing::TestWithParam<SessionCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (HostSessionTest, everyBlockIsFiniteBoundedAndRealTimeSafe)
{
    const auto& [program, sampleRate, blockSize] = GetParam();
    HostSession session (*program, sampleRate, blockSize);

    session.prepare (false);
    session.run ("first blocks after preparing", 0.05, BlockSizes::prepared);
    session.prepare (true);
    session.run ("32-sample sub-blocks after releasing and preparing again", 0.15, BlockSizes::subBlocks);
    session.run ("random block sizes", 0.1, BlockSizes::random);
    session.prepare (false);
    session.run ("prepared again without releasing", 0.05, BlockSizes::prepared);

    EXPECT_EQ (session.failure, "");
    // The MIDI stream really asked for more notes than there are voices, and the audited blocks
    // learned a controller.
    EXPECT_GT (session.host.mostNotesHeld(), 16);
    EXPECT_NE (playerToolsOf (session.getProcessor())->midiLearn.controllerFor ("f_res"), MidiLearn::noController);
}

INSTANTIATE_TEST_SUITE_P (EveryRateAndBlockSize, HostSessionTest, testing::ValuesIn (everyRateAndBlockSize()), caseName);
} // namespace tovrakolt::test
