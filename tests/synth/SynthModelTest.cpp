// The synthesizer processor, driven only through juce::AudioProcessor and its parameter tree,
// must produce exactly the samples of an independently written single-precision model.

#include "synth/Presets.h"
#include "synth/SynthParameters.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/synth/SynthModelDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// Plays the scenario on the processor it is given without resetting it first. A parameter the
// scenario's settings don't list keeps its value, which is how a preset loaded by the caller gets
// played.
Rendering renderProcessor (TovraKoltAudioProcessor& processor, const Scenario& scenario)
{
    for (const auto& [id, value] : scenario.settings)
        test::setParameter (processor.parameters, id, value);
    processor.prepareToPlay (scenario.sampleRate, scenario.blockSize);

    Rendering out (static_cast<std::size_t> (scenario.numChannels));
    for (auto& channel : out)
        channel.reserve (static_cast<std::size_t> (scenario.numSamples));

    // The last block is cut to what remains: 40000 samples in blocks of 512 make 78 full blocks
    // and a final one of 64.
    for (int block = 0, start = 0; start < scenario.numSamples; ++block, start += scenario.blockSize)
    {
        // Changes go in before a re-preparation at the same block, so prepareToPlay already sees
        // the new values.
        for (const auto& change : scenario.changes)
            if (change.block == block)
                test::setParameter (processor.parameters, change.id, change.value);
        // Blocks count from 0, so the default of -1 never matches and the processor stays prepared
        // at its first rate.
        if (block == scenario.reprepareAtBlock)
            processor.prepareToPlay (scenario.reprepareSampleRate, scenario.blockSize);

        const int length = std::min (scenario.blockSize, scenario.numSamples - start);
        juce::AudioBuffer<float> buffer (scenario.numChannels, length);
        buffer.clear();
        juce::MidiBuffer midi;
        // The half-open window puts each event in one block only. With blocks of 512, an event at
        // sample 512 goes to the second block at offset 0, not to the end of the first.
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

// A new processor for each call keeps voices and effect state of one scenario out of the next. The
// vector width is chosen before the first prepareToPlay.
Rendering renderProcessor (const Scenario& scenario, bool wideVectors)
{
    TovraKoltAudioProcessor processor;
    processor.synthesiser.getBank().useWideVectors (wideVectors);
    return renderProcessor (processor, scenario);
}

void expectIdentical (const Rendering& engine, const Rendering& model)
{
    // The loop below indexes the model by the engine's channel count, so a difference in that
    // count has to end the comparison here.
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
    // The probe is never prepared or played. It only turns the requested values into the ones the
    // parameter tree stores.
    for (const auto& [id, value] : scenario.settings)
        test::setParameter (probe.parameters, id, value);
    // The tolerance is absolute up to 1 and relative above it: 0.0001 for a value of 0.35, but
    // 0.025 for a cutoff of 250.
    for (const auto& [id, value] : scenario.settings)
        EXPECT_NEAR (probe.parameters.getRawParameterValue (id)->load(), value, 1.0e-4f * std::max (1.0f, std::abs (value)))
            << id << " did not take the requested value";

    // The model applies the scenario's changes to the probe while the engine uses a processor of
    // its own, so it doesn't matter which argument is evaluated first.
    expectIdentical (renderProcessor (scenario, wideVectors), test::renderModel (scenario, probe.parameters));
}

INSTANTIATE_TEST_SUITE_P (Scenarios, SynthMatchesModel,
                          ::testing::Combine (::testing::ValuesIn (test::modelScenarios()), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<std::tuple<Scenario, bool>>& instance)
                          {
                              // The suffix keeps the two runs of a scenario apart, since test
                              // names must be unique. GoogleTest also restricts their characters,
                              // so scenario names have to be plain identifiers.
                              return std::string (std::get<0> (instance.param).name) + (std::get<1> (instance.param) ? "Avx2" : "Baseline");
                          });
// Presets saved before the playing controls existed, loaded after a sound that uses all of them
// (Legato, the LFO, wheel vibrato, pressure, velocity on the filter): the new controls go back to
// their defaults, and the preset plays what the model plays for it, which is what it played then.
class OlderPreset : public ::testing::TestWithParam<const char*>
{
};

TEST_P (OlderPreset, loadsWithTheNewControlsAtTheirDefaultsAndPlaysAsBefore)
{
    const juce::File file = juce::File (TOVRAKOLT_OLDER_PRESETS_DIR).getChildFile (GetParam());
    ASSERT_TRUE (file.existsAsFile());

    TovraKoltAudioProcessor processor;
    // Every value here differs from the parameter's default, for example a bend range of 12
    // against 2, so a control that loading leaves alone shows up in the check below.
    const std::pair<const char*, float> playingSound[] = {
        { "voice_mode", 2.0f }, { "lfo_shape", 3.0f }, { "lfo_rate", 7.0f },  { "lfo_pitch", 1.0f }, { "lfo_cutoff", 2.0f },
        { "lfo_morph", 0.5f },  { "wheel_vib", 1.5f }, { "press_cut", 3.0f }, { "f_vel", 1.0f },     { "bend_range", 12.0f },
    };
    for (const auto& [id, value] : playingSound)
        test::setParameter (processor.parameters, id, value);
    // FAIL inside the callback only leaves the callback, so the result of loadPreset is asserted
    // as well to stop the test.
    ASSERT_TRUE (loadPreset (processor, file, [] (const juce::String&, const juce::String& message) { FAIL() << message; }));

    // The expected value is the normalised default sent through the parameter's own range, which
    // allows an exact comparison.
    for (const auto& id : idsDefaultedWhenAbsent (synthParameterTable))
    {
        auto* parameter = processor.parameters.getParameter (id);
        EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
    }

    // The settings stay empty on purpose: any entry would overwrite part of the loaded preset when
    // the phrase is rendered.
    Scenario phrase;
    phrase.name = GetParam();
    phrase.numSamples = 40000;
    // Three notes overlap from 2000 to 9000, and the last is released at 24000, which leaves 16000
    // samples for the releases.
    phrase.events = { test::on (0, 48, 90), test::on (0, 55, 70), test::on (2000, 60, 127), test::off (9000, 60),
                      test::on (12000, 64, 40), test::off (20000, 48), test::off (20000, 55), test::off (24000, 64) };
    const Rendering model = test::renderModel (phrase, processor.parameters);
    expectIdentical (renderProcessor (processor, phrase), model);
}

INSTANTIATE_TEST_SUITE_P (Files, OlderPreset,
                          ::testing::Values ("Init.tkpreset", "Acid Line.tkpreset", "Glass Pad.tkpreset", "Screamer.tkpreset"),
                          [] (const ::testing::TestParamInfo<const char*>& instance)
                          {
                              // Test names can't hold spaces or dots, so "Acid Line.tkpreset"
                              // becomes "AcidLine". The loop ends only at a dot, so every file
                              // listed above needs one.
                              std::string name;
                              for (const char* c = instance.param; *c != '.'; ++c)
                                  if (std::isalnum (static_cast<unsigned char> (*c)))
                                      name += *c;
                              return name;
                          });
} // namespace
} // namespace tovrakolt
