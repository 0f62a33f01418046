#include "tests/validation/HostSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

// What a host does with a processor's state and parameter texts: save and restore a random sound,
// show each value as text and let the user type it back.
namespace tovrakolt::test
{
namespace
{
// The XML text of a state block (after its 8-byte header), for failure messages.
std::string xmlTextOf (const juce::MemoryBlock& block)
{
    if (block.getSize() <= 9)
        return "(" + std::to_string (block.getSize()) + " bytes)";
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9)
        .toStdString();
}

std::string describeDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    if (expected == actual)
        return {};
    return "saved:    " + xmlTextOf (expected) + "\nrestored: " + xmlTextOf (actual);
}

using StateCase = std::tuple<const ProgramUnderTest*, int>;

class RandomStateTest : public testing::TestWithParam<StateCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (RandomStateTest, savedStateRestoresByteIdenticalInANewAndTheSameProcessor)
{
    const auto& [program, seed] = GetParam();
    juce::Random random (seed);

    const auto original = program->create();
    randomizeEveryParameter (*original, random);
    const auto saved = stateOf (*original);

    const auto restored = program->create();
    restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (describeDifference (saved, stateOf (*restored)), "");

    // The restored processor plays exactly the saved sound.
    for (auto* parameter : original->getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        EXPECT_EQ (program->parameterTree (*restored).getRawParameterValue (id)->load(),
                   program->parameterTree (*original).getRawParameterValue (id)->load())
            << id;
    }

    // The same processor, moved elsewhere and given its own saved state back.
    randomizeEveryParameter (*original, random);
    original->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (describeDifference (saved, stateOf (*original)), "");
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, RandomStateTest,
                          testing::Combine (testing::ValuesIn (bothPrograms()), testing::Range (1, 9)),
                          [] (const testing::TestParamInfo<StateCase>& instance)
                          {
                              return std::string (std::get<0> (instance.param)->name) + "_seed"
                                     + std::to_string (std::get<1> (instance.param));
                          });

namespace
{
class ParameterTextTest : public testing::TestWithParam<const ProgramUnderTest*>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (ParameterTextTest, everyValueShownAsTextReadsBackAsTheSameText)
{
    const auto processor = GetParam()->create();
    juce::Random random (17);

    for (auto* parameter : processor->getParameters())
    {
        std::vector<float> values { 0.0f, 1.0f, parameter->getDefaultValue() };
        for (int i = 0; i < 20; ++i)
            values.push_back (random.nextFloat());
        if (parameter->isDiscrete())
            for (int step = 0; step < parameter->getNumSteps(); ++step)
                values.push_back (static_cast<float> (step) / static_cast<float> (parameter->getNumSteps() - 1));

        for (const float value : values)
        {
            parameter->setValueNotifyingHost (value);
            const auto shownPosition = parameter->getValue();
            const auto text = parameter->getCurrentValueAsText();
            SCOPED_TRACE (testing::Message() << parameter->getName (100) << " at " << shownPosition << " shown as \""
                                             << text << "\"");

            // Texts are rounded for reading ("35%", "1.25 kHz", "Hold" for the whole still zone of a
            // fade), so a typed-in text lands where that same text is shown again; an item or a switch
            // lands exactly on itself. How close a continuous value comes back is the texts' own test.
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            EXPECT_EQ (parameter->getCurrentValueAsText(), text);
            if (const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); parameter->isDiscrete())
            {
                EXPECT_EQ (ranged->convertFrom0to1 (parameter->getValue()), ranged->convertFrom0to1 (shownPosition));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, ParameterTextTest, testing::ValuesIn (bothPrograms()),
                          [] (const testing::TestParamInfo<const ProgramUnderTest*>& instance)
                          { return std::string (instance.param->name); });
} // namespace tovrakolt::test
