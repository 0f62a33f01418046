// The synthesizer processor, driven only through juce::AudioProcessor and its parameter tree,
// must produce exactly the samples of an independently written single-precision model.

#include "synth/TovraKoltAudioProcessor.h"
#include "tests/synth/SynthModelDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace tovrakolt
{
namespace
{
using test::ParameterChange;
using test::Rendering;
using test::Scenario;

Rendering renderProcessor (const Scenario& scenario, bool wideVectors)
{
    TovraKoltAudioProcessor processor;
    processor.synthesiser.getBank().useWideVectors (wideVectors);
    for (const auto& [id, value] : scenario.settings)
        test::setParameter (processor.parameters, id, value);
    processor.prepareToPlay (scenario.sampleRate, scenario.blockSize);

    Rendering out (static_cast<std::size_t> (scenario.numChannels));
    for (auto& channel : out)
        channel.reserve (static_cast<std::size_t> (scenario.numSamples));

    for (int block = 0, start = 0; start < scenario.numSamples; ++block, start += scenario.blockSize)
    {
        for (const auto& change : scenario.changes)
            if (change.block == block)
                test::setParameter (processor.parameters, change.id, change.value);
        if (block == scenario.reprepareAtBlock)
            processor.prepareToPlay (scenario.reprepareSampleRate, scenario.blockSize);

        const int length = std::min (scenario.blockSize, scenario.numSamples - start);
        juce::AudioBuffer<float> buffer (scenario.numChannels, length);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& event : scenario.events)
            if (event.sample >= start && event.sample < start + length)
                midi.addEvent (event.toMidi(), event.sample - start);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < scenario.numChannels; ++c)
            out[static_cast<std::size_t> (c)].insert (out[static_cast<std::size_t> (c)].end(),
                                                      buffer.getReadPointer (c), buffer.getReadPointer (c) + length);
    }
    return out;
}

// Each scenario runs on the x86-64 baseline build of the voice bank and, where the processor has it,
// on the AVX2 build.
class SynthMatchesModel : public ::testing::TestWithParam<std::tuple<Scenario, bool>>
{
};

TEST_P (SynthMatchesModel, renderedSamplesAreBitIdentical)
{
    const auto& [scenario, wideVectors] = GetParam();

    // The model is fed the raw values the processor's parameters actually hold, so a value that
    // does not survive the normalised round trip is still compared fairly.
    TovraKoltAudioProcessor probe;
    for (const auto& [id, value] : scenario.settings)
        test::setParameter (probe.parameters, id, value);
    for (const auto& [id, value] : scenario.settings)
        EXPECT_NEAR (probe.parameters.getRawParameterValue (id)->load(), value, 1.0e-4f * std::max (1.0f, std::abs (value)))
            << id << " did not take the requested value";

    const Rendering engine = renderProcessor (scenario, wideVectors);
    const Rendering model = test::renderModel (scenario, probe.parameters);

    ASSERT_EQ (engine.size(), model.size());
    EXPECT_GT (test::peakOf (model), 1.0e-3) << "the scenario must make sound for the comparison to mean anything";
    for (std::size_t c = 0; c < engine.size(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const auto mismatch = test::firstMismatch (engine[c], model[c]);
        EXPECT_EQ (mismatch.count, 0u)
            << "first difference at sample " << mismatch.index << ": engine " << mismatch.actual
            << ", model " << mismatch.expected << "; largest difference " << mismatch.largest;
    }
}

INSTANTIATE_TEST_SUITE_P (Scenarios, SynthMatchesModel,
                          ::testing::Combine (::testing::ValuesIn (test::modelScenarios()), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<std::tuple<Scenario, bool>>& instance)
                          {
                              return std::string (std::get<0> (instance.param).name) + (std::get<1> (instance.param) ? "Avx2" : "Baseline");
                          });
} // namespace
} // namespace tovrakolt
