/*
 * Plays sixteen overlapping notes on the synthesizer for each combination of a parameter corner
 * and a sample rate, and checks each rendered block for bad samples. The list of corners is built
 * once when the tests are registered; the fixture then writes one corner into a fresh processor,
 * prepares it and renders a held phase followed by a release phase. Parameters are written in
 * layers, general ones first, so the settings named in a corner override its blanket values.
 */
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/validation/HostSimulation.h"

#include <gtest/gtest.h>

#include <sstream>

// The synthesizer at the corners of its parameter space, sixteen voices at once: the most resonant
// filters at both ends of the cutoff range, the deepest FM, full drive, both fade extremes, the
// shortest and longest times, the LFO at its deepest and fastest. Every block must stay finite and
// within the stated bound.
namespace tovrakolt::test
{
namespace
{
// The value is in the parameter's own units, such as hertz or an item index, and is normalised
// when it is applied.
struct Setting
{
    const char* id;
    float rawValue;
};

// A corner can combine a blanket value with single settings, and the settings win because they are
// written last. If both blanket members are set, everyParameter takes precedence over the seed.
// Parameters that neither touches keep the value a new processor starts with.
struct Corner
{
    std::string name;
    std::vector<Setting> settings;
    // When 0 or 1, every parameter is first put at that end of its range.
    float everyParameter = -1.0f;
    // When non-zero, every parameter is first put at a random end of its range, chosen by this seed.
    int randomVertexSeed = 0;
};

void PrintTo (const Corner& corner, std::ostream* out) { *out << corner.name; }

// The names end up in test names, so they must be unique and consist of letters, digits and
// underscores.
std::vector<Corner> corners()
{
    std::vector<Corner> list;
    // The position in this array is the value written to the filter type, so the order matters: 3
    // is BP and 4 is HP, as in the single corners further down.
    const char* typeNames[] = { "LP12", "LP24", "LP24plus", "BP", "HP" };
    for (int type = 0; type < 5; ++type)
    {
        // Three cutoffs and two curves for each of five types give 30 corners. The cutoff is cast
        // to int for the name, since to_string on a float would put a decimal point into it:
        // "resonance1_LP12_cutoff20_quadratic".
        for (const float cutoff : { 20.0f, 250.0f, 20000.0f })
            for (const int curve : { 0, 1 })
                list.push_back ({ std::string ("resonance1_") + typeNames[type] + "_cutoff" + std::to_string (int (cutoff))
                                      + (curve == 0 ? "_quadratic" : "_cubic"),
                                  { { ids::filterResonance, 1.0f },
                                    { ids::filterType, float (type) },
                                    { ids::filterCutoff, cutoff },
                                    { ids::resonanceCurve, float (curve) } } });
    }

    // Also laid over the all-maximum corner and the random ones below, so a change here alters
    // those as well.
    const std::vector<Setting> shortestTimes { { ids::filterAttack, 0.001f }, { ids::filterDecay, 0.001f },
                                               { ids::filterRelease, 0.001f }, { ids::ampAttack, 0.001f },
                                               { ids::ampDecay, 0.001f },      { ids::ampRelease, 0.001f },
                                               { ids::glide, 0.0f } };
    const std::vector<Setting> longestTimes { { ids::filterAttack, 10.0f }, { ids::filterDecay, 10.0f },
                                              { ids::filterRelease, 10.0f }, { ids::ampAttack, 10.0f },
                                              { ids::ampDecay, 10.0f },      { ids::ampRelease, 10.0f },
                                              { ids::glide, 2.0f } };
    list.push_back ({ "shortestTimes", shortestTimes });
    list.push_back ({ "longestTimes", longestTimes });

    list.push_back ({ "fm10_sawModulator", { { ids::fm, 10.0f }, { ids::o2WaveA, 2.0f }, { ids::o2WaveB, 2.0f } } });
    list.push_back ({ "fm10_noiseModulatorTwoOctavesUp",
                      { { ids::fm, 10.0f }, { ids::o2WaveA, 4.0f }, { ids::o2OctA, 4.0f }, { ids::o2Morph, 0.0f } } });
    list.push_back ({ "fm10_squares_drive1_resonance1_HP",
                      { { ids::fm, 10.0f }, { ids::o1WaveA, 3.0f }, { ids::o2WaveA, 3.0f }, { ids::drive, 1.0f },
                        { ids::filterResonance, 1.0f }, { ids::filterType, 4.0f }, { ids::filterCutoff, 20000.0f } } });
    // The filter type is not set here, so the name holds for as long as LP24plus is the type a new
    // processor starts with.
    list.push_back ({ "drive1_resonance1_LP24plus", { { ids::drive, 1.0f }, { ids::filterResonance, 1.0f } } });
    list.push_back ({ "fades0_sustain1", { { ids::ampFade, 0.0f }, { ids::filterFade, 0.0f }, { ids::ampSustain, 1.0f } } });
    list.push_back ({ "fades1_sustain0", { { ids::ampFade, 1.0f }, { ids::filterFade, 1.0f }, { ids::ampSustain, 0.0f },
                                           { ids::filterSustain, 0.0f } } });
    list.push_back ({ "filterDepthUp_resonance1_cutoff20000",
                      { { ids::filterDepth, 1.0f }, { ids::filterCutoff, 20000.0f }, { ids::filterResonance, 1.0f } } });
    list.push_back ({ "filterDepthDown_resonance1_cutoff20_BP",
                      { { ids::filterDepth, -1.0f }, { ids::filterCutoff, 20.0f }, { ids::filterResonance, 1.0f },
                        { ids::filterType, 3.0f } } });
    list.push_back ({ "octavesAndDetuneUp", { { ids::o1OctA, 4.0f }, { ids::o1OctB, 4.0f }, { ids::o2OctA, 4.0f },
                                              { ids::o2OctB, 4.0f }, { ids::o1Detune, 100.0f }, { ids::o2Detune, 100.0f } } });
    list.push_back ({ "octavesAndDetuneDown", { { ids::o1OctA, 0.0f }, { ids::o1OctB, 0.0f }, { ids::o2OctA, 0.0f },
                                                { ids::o2OctB, 0.0f }, { ids::o1Detune, -100.0f }, { ids::o2Detune, -100.0f } } });
    list.push_back ({ "chorusLongestAndFastest", { { ids::chorusWet, 1.0f }, { ids::chorusTime, 50.0f }, { ids::chorusRate, 10.0f },
                                                   { ids::spread, 1.0f } } });
    list.push_back ({ "chorusShortestAndSlowest", { { ids::chorusWet, 1.0f }, { ids::chorusTime, 1.0f }, { ids::chorusRate, 0.1f } } });

    for (const float shape : { 0.0f, 3.0f, 4.0f })
        list.push_back ({ "lfoDeepestAndFastest_shape" + std::to_string (int (shape)) + "_resonance1_cutoff20000",
                          { { ids::lfoShape, shape }, { ids::lfoRate, 20.0f }, { ids::lfoPitch, 12.0f }, { ids::lfoCutoff, 4.0f },
                            { ids::lfoMorph, 1.0f }, { ids::filterResonance, 1.0f }, { ids::filterCutoff, 20000.0f },
                            { ids::o1WaveB, 0.0f }, { ids::o2WaveB, 0.0f } } });

    // The empty braces mean no single settings; the number after them is everyParameter.
    list.push_back ({ "everyParameterAtItsMinimum", {}, 0.0f });
    list.push_back ({ "everyParameterAtItsMaximum", {}, 1.0f });
    // The maximum with the slowest amplitude attack is barely audible; with the fastest it is loud.
    list.push_back ({ "everyParameterAtItsMaximumButShortestTimes", shortestTimes, 1.0f });

    // Seeds begin at 1 because 0 stands for no random vertex. The -1 keeps everyParameter switched
    // off, which would otherwise take precedence over the seed.
    for (int seed = 1; seed <= 24; ++seed)
        list.push_back ({ "randomVertex" + std::to_string (seed), shortestTimes, -1.0f, seed });
    return list;
}

class SynthCornerTest : public testing::TestWithParam<std::tuple<Corner, double>>
{
protected:
    // Declared before the processor, so JUCE is initialised first and shut down last.
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor synth;

    // Writes the blanket values, then the single settings, then the voice mode. The last write
    // must stay last, since an all-maximum or random corner has moved the voice mode as well.
    void applyCorner (const Corner& corner)
    {
        juce::Random random (corner.randomVertexSeed);
        // One random bit is drawn per parameter in the processor's order, so adding or moving a
        // parameter changes which vertex a given seed produces.
        for (auto* parameter : synth.getParameters())
        {
            if (corner.everyParameter >= 0.0f)
                parameter->setValueNotifyingHost (corner.everyParameter);
            else if (corner.randomVertexSeed != 0)
                parameter->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
        }
        for (const auto& setting : corner.settings)
        {
            // The result is used unchecked, so each id in a corner must exist in the processor.
            auto* parameter = synth.parameters.getParameter (setting.id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.rawValue));
        }
        // Sixteen voices sound only in Poly; Mono and Legato would play one of the notes.
        synth.parameters.getParameter (ids::voiceMode)->setValueNotifyingHost (0.0f);
    }

    int activeVoices()
    {
        int count = 0;
        for (int i = 0; i < synth.synthesiser.getNumVoices(); ++i)
            count += synth.synthesiser.getVoice (i)->isVoiceActive() ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_P (SynthCornerTest, sixteenVoicesStayFiniteAndBounded)
{
    const auto& [corner, sampleRate] = GetParam();
    constexpr int blockSize = 256;
    // Comes before prepareToPlay, so the preparation already sees the corner's values.
    applyCorner (corner);
    synth.prepareToPlay (sampleRate, blockSize);

    // Sixteen notes from the lowest octave to the top of a piano, held for 0.4 s, then released.
    const int heldBlocks = static_cast<int> (0.4 * sampleRate) / blockSize;
    // Integer division drops the partial block: at 44100 Hz there are 68 held and 34 release
    // blocks, at 192000 Hz 300 and 150.
    const int releaseBlocks = static_cast<int> (0.2 * sampleRate) / blockSize;
    // Not cleared between blocks, so each later call receives the previous output and the
    // instrument has to overwrite it.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float loudest = 0.0f;

    for (int block = 0; block < heldBlocks + releaseBlocks; ++block)
    {
        // Without this, note events left over from an earlier block could be played again.
        midi.clear();
        for (int k = 0; k < 16; ++k)
        {
            // Steps of six semitones take the notes from 21 to 111. The index also serves as the
            // sample position, so the sixteen events fall on samples 0 to 15 of their block.
            const int note = 21 + k * 6;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, juce::uint8 { 127 }), k);
            else if (block == heldBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), k);
        }
        synth.processBlock (buffer, midi);
        // Checked in the first block alone, because with a sustain of 0 a voice may end by itself
        // before its note is released.
        if (block == 0)
        {
            EXPECT_EQ (activeVoices(), 16);
        }

        // An empty text means no fault. The assertion ends the test at the first bad block, where
        // the block number is most useful, instead of repeating the failure for the blocks after
        // it.
        const auto fault = findBadSample (buffer, blockSize, synthProgram().outputBound);
        ASSERT_EQ (fault, "") << "block " << block;
        loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));
    }
    // Stored in the test report, where it shows how far a passing corner stays from the bound.
    RecordProperty ("peak", std::to_string (loudest));
}

// The list holds 74 corners, so the two sample rates make 148 tests.
INSTANTIATE_TEST_SUITE_P (Corners, SynthCornerTest,
                          testing::Combine (testing::ValuesIn (corners()), testing::Values (44100.0, 192000.0)),
                          [] (const testing::TestParamInfo<std::tuple<Corner, double>>& instance)
                          {
                              return std::get<0> (instance.param).name + "_"
                                     + std::to_string (static_cast<int> (std::get<1> (instance.param))) + "Hz";
                          });
} // namespace tovrakolt::test
