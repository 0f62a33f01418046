/*
 * Runs the effect in blocks of 256 samples and checks each output block, in two tests that cross a
 * table of inputs with a list of settings. EffectUnderTest carries a case from parameters to a
 * prepared processor, and the test body then feeds it one block at a time. The non-finite test
 * runs two equal effects side by side and demands the same output from a bad sample as from a
 * zero. The huge-input test has a single effect and asks only that its output holds no infinite,
 * NaN or subnormal sample. The noise seeds are fixed, so a failing case gets the same input on the
 * next run.
 */
#include "app/ParameterIds.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "tests/validation/HostSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The effect fed what a broken source or a bad plug-in before it can send: NaN, infinities and
// samples up to a million times full scale, at the settings that ring and feed back the most.
namespace tovrakolt::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Setting
{
    const char* id;
    float rawValue;
};

struct EffectSettings
{
    const char* name;
    std::vector<Setting> settings;
    int randomSeed = 0; // non-zero: every parameter at a random value first
};

void PrintTo (const EffectSettings& settings, std::ostream* out) { *out << settings.name; }

std::vector<EffectSettings> ringingSettings()
{
    // The first entry lists no settings and no seed, so that case leaves the parameters as the
    // constructor set them.
    std::vector<EffectSettings> list { { "defaults", {} } };
    const char* typeNames[] = { "LP12", "LP24", "LP24plus", "BP", "HP" };
    // The loop index itself is the raw filter type, and the names only label the cases. They must
    // stay in the order of the parameter's choices for a label to be true.
    for (int type = 0; type < 5; ++type)
        list.push_back ({ typeNames[type],
                          { { ids::filterType, float (type) }, { ids::filterResonance, 1.0f }, { ids::drive, 1.0f },
                            { ids::chorusWet, 0.5f }, { ids::envelopeOn, 1.0f }, { ids::envelopeAmount, 1.0f } } });
    list.push_back ({ "midiEnvelopeDownFromTheTop",
                      { { ids::envelopeOn, 1.0f }, { ids::envelopeMidi, 1.0f }, { ids::envelopeAmount, -1.0f },
                        { ids::filterCutoff, 20000.0f }, { ids::filterResonance, 1.0f }, { ids::chorusWet, 1.0f } } });
    return list;
}

class EffectUnderTest
{
public:
    explicit EffectUnderTest (const EffectSettings& settings)
    {
        juce::Random random (settings.randomSeed);
        if (settings.randomSeed != 0)
            randomizeEveryParameter (effect, random);
        // Listed settings come after the random values, so they win when an entry has both. Each
        // id must be a parameter of the effect, because getParameter returns null for an unknown
        // one.
        for (const auto& setting : settings.settings)
        {
            auto* parameter = effect.parameters.getParameter (setting.id);
            // The list holds raw values such as a cutoff of 20000, while setValueNotifyingHost
            // takes 0 to 1, hence the conversion through the parameter's own range.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.rawValue));
        }
        effect.prepareToPlay (sampleRate, blockSize);
    }

    // Processes one stereo block in place; a note plays through it for the MIDI-triggered envelope.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        // The same note-on goes out at sample 0 of each block and no note-off follows.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, juce::uint8 { 100 }), 0);
        effect.processBlock (buffer, midi);
    }

    TovraKoltFXAudioProcessor effect;
};

// nextFloat gives 0 up to but not including 1, so samples run from -amplitude to just below
// +amplitude: with amplitude 0.5, a draw of 0.75 becomes 0.25.
juce::AudioBuffer<float> noiseBlock (juce::Random& random, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return buffer;
}

//==============================================================================
struct NonFiniteInput
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must differ from the other names in the table.
    const char* name;
    float value;
    bool wholeBlock; // false: a single sample of the left channel
};

void PrintTo (const NonFiniteInput& input, std::ostream* out) { *out << input.name; }

const NonFiniteInput nonFiniteInputs[] = {
    { "oneNaN", std::numeric_limits<float>::quiet_NaN(), false },
    { "blockOfNaN", std::numeric_limits<float>::quiet_NaN(), true },
    { "onePositiveInfinity", std::numeric_limits<float>::infinity(), false },
    { "blockOfNegativeInfinity", -std::numeric_limits<float>::infinity(), true },
};

using NonFiniteCase = std::tuple<NonFiniteInput, EffectSettings>;

class NonFiniteInputTest : public testing::TestWithParam<NonFiniteCase>
{
protected:
    // Belongs to the fixture so that JUCE is initialised before the test body creates a processor
    // and shut down only after the body has destroyed it.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (NonFiniteInputTest, isHeardAsSilenceAndLeavesNoTrace)
{
    const auto& [input, settings] = GetParam();
    EffectUnderTest effect (settings), silenceTwin (settings);
    juce::Random random (3);

    // Clean blocks, one block holding the bad input (the twin gets zeros there), then clean blocks.
    for (int block = 0; block < 8; ++block)
    {
        auto buffer = noiseBlock (random, 0.5f);
        // Copied before processing, which overwrites the buffer in place, so both effects start
        // from the same noise.
        auto twinBuffer = buffer;
        // Three clean blocks first fill the effect's filters and delays with signal; the four
        // after this one, 1024 samples, would show anything the bad input left in them.
        if (block == 3)
        {
            // A single bad sample narrows the loops to channel 0 and index 100; otherwise they
            // cover both channels and all 256 samples.
            for (int channel = 0; channel < (input.wholeBlock ? 2 : 1); ++channel)
                for (int i = input.wholeBlock ? 0 : 100; i < (input.wholeBlock ? blockSize : 101); ++i)
                {
                    buffer.setSample (channel, i, input.value);
                    twinBuffer.setSample (channel, i, 0.0f);
                }
        }
        effect.process (buffer);
        silenceTwin.process (twinBuffer);

        SCOPED_TRACE (testing::Message() << "block " << block);
        // Checked before the comparison with the twin, so a NaN is reported as such and not as a
        // mismatch, since NaN is unequal even to itself.
        ASSERT_EQ (findBadSample (buffer, blockSize, effectProgram().outputBound), "");
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), twinBuffer.getSample (channel, i))
                    << "channel " << channel << " sample " << i;
    }
}

// Four inputs times seven settings make 28 cases, with names such as oneNaN_LP12.
INSTANTIATE_TEST_SUITE_P (RingingSettings, NonFiniteInputTest,
                          testing::Combine (testing::ValuesIn (nonFiniteInputs), testing::ValuesIn (ringingSettings())),
                          [] (const testing::TestParamInfo<NonFiniteCase>& instance)
                          {
                              return std::string (std::get<0> (instance.param).name) + "_" + std::get<1> (instance.param).name;
                          });

namespace
{
//==============================================================================
struct HugeInput
{
    const char* name;
    // A plain function pointer, so the table's lambdas can't capture; they get the generator and
    // the sample's index in its block instead.
    float (*sample) (juce::Random&, int index);
};

void PrintTo (const HugeInput& input, std::ostream* out) { *out << input.name; }

const HugeInput hugeInputs[] = {
    { "noise", [] (juce::Random& random, int) { return (random.nextFloat() * 2.0f - 1.0f) * 1.0e6f; } },
    { "positiveDC", [] (juce::Random&, int) { return 1.0e6f; } },
    { "negativeDC", [] (juce::Random&, int) { return -1.0e6f; } },
    { "nyquist", [] (juce::Random&, int index) { return index % 2 == 0 ? 1.0e6f : -1.0e6f; } },
};

std::vector<EffectSettings> ringingAndRandomSettings()
{
    auto list = ringingSettings();
    // Seeds start at 1 because 0 means no random values. The eight entries share one name, so the
    // test name needs the seed to stay unique.
    for (int seed = 1; seed <= 8; ++seed)
        list.push_back ({ "random", {}, seed });
    return list;
}

using HugeCase = std::tuple<HugeInput, EffectSettings>;

class HugeInputTest : public testing::TestWithParam<HugeCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (HugeInputTest, keepsEveryOutputFinite)
{
    const auto& [input, settings] = GetParam();
    EffectUnderTest effect (settings);
    juce::Random random (4);

    // A second of a million times full scale, then ordinary noise again.
    const int hugeBlocks = static_cast<int> (sampleRate) / blockSize;
    // 48000 / 256 rounds down to 187 huge blocks, 47872 samples. The 20 blocks of noise within
    // half of full scale show whether the effect still gives finite output afterwards.
    for (int block = 0; block < hugeBlocks + 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, block < hugeBlocks ? input.sample (random, i) : random.nextFloat() - 0.5f);
        effect.process (buffer);

        // With the largest float as the bound no finite sample is too loud, so only NaN, infinity
        // and subnormal values fail here.
        ASSERT_EQ (findBadSample (buffer, blockSize, std::numeric_limits<float>::max()), "") << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (AnySetting, HugeInputTest,
                          testing::Combine (testing::ValuesIn (hugeInputs), testing::ValuesIn (ringingAndRandomSettings())),
                          [] (const testing::TestParamInfo<HugeCase>& instance)
                          {
                              const auto& settings = std::get<1> (instance.param);
                              return std::string (std::get<0> (instance.param).name) + "_" + settings.name
                                     + (settings.randomSeed != 0 ? std::to_string (settings.randomSeed) : "");
                          });
} // namespace tovrakolt::test
