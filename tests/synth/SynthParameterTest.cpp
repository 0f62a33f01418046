/*
 * Pins down what a host and saved sessions can see of the synthesizer processor: its parameter
 * layout, bus and MIDI properties, voice set-up and saved state. One table holds the expected
 * layout in order. It is checked against the live parameters by position and then against the ID
 * constants, so the three have to change together. Each processor test gets a freshly built
 * processor that is never prepared or played, so the values it starts from are the defaults. The
 * last test needs no processor and checks only how a choice index becomes a wave shape.
 */
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TovraVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovrakolt
{
namespace
{
// The position in each of these lists is the parameter's raw value, so reordering one changes what
// a stored index means. In the octave list, index 2 is "0" and index 1 is "-1".
const std::vector<const char*> waveList { "Sine", "Tri", "Saw", "Square", "Noise" };
const std::vector<const char*> octaveList { "-2", "-1", "0", "+1", "+2" };
const std::vector<const char*> filterTypeList { "LP12", "LP24", "LP24+", "BP", "HP" };
const std::vector<const char*> curveList { "Quadratic", "Cubic" };
const std::vector<const char*> voiceModeList { "Poly", "Mono", "Legato" };
const std::vector<const char*> lfoShapeList { "Sine", "Triangle", "Saw", "Square", "Random" };

// One expected parameter. The choices pointer also selects which checks run: the row is tested as
// a choice parameter when it is set and as a float parameter when it is null.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const std::vector<const char*>* choices; // null for a float parameter
    float minimum;
    float maximum;
    float skew;
    float defaultValue; // the raw value: the index for a choice
    float step = 0.0f;  // 0: continuous
};

// Stores the address of the list, not a copy, so the list must outlive the table; the ones above
// do, being at namespace scope. The range comes from the list's size: five waves give 0 to 4.
ExpectedParameter choice (const char* id, const char* name, const std::vector<const char*>& list, int index)
{
    return { id, name, &list, 0.0f, static_cast<float> (list.size() - 1), 1.0f, static_cast<float> (index) };
}

// The step is left at its initialiser of 0. A skew below 1 gives the low end of the range more of
// the control's travel, as for times and frequencies.
ExpectedParameter real (const char* id, const char* name, float minimum, float maximum, float skew, float defaultValue)
{
    return { id, name, nullptr, minimum, maximum, skew, defaultValue };
}

// For a linear range that snaps to multiples of the step, so its skew is fixed at 1. Note that
// step comes before the default in the arguments but after it in the struct.
ExpectedParameter stepped (const char* id, const char* name, float minimum, float maximum, float step, float defaultValue)
{
    return { id, name, nullptr, minimum, maximum, 1.0f, defaultValue, step };
}

// Row order is part of the expectation, because both layout tests compare by index. The table has
// to stay below the lists it points to, since objects in one source file are initialised from top
// to bottom.
const std::vector<ExpectedParameter> expectedParameters {
    choice ("o1_wave_a", "OSC1 Wave A", waveList, 0),
    choice ("o1_oct_a", "OSC1 Oct A", octaveList, 1),
    choice ("o1_wave_b", "OSC1 Wave B", waveList, 0),
    choice ("o1_oct_b", "OSC1 Oct B", octaveList, 1),
    real ("o1_morph", "OSC1 Morph", 0.0f, 1.0f, 1.0f, 0.35f),
    real ("o1_detune", "OSC1 Detune", -100.0f, 100.0f, 1.0f, 20.0f),
    choice ("o2_wave_a", "OSC2 Wave A", waveList, 0),
    choice ("o2_oct_a", "OSC2 Oct A", octaveList, 2),
    choice ("o2_wave_b", "OSC2 Wave B", waveList, 0),
    choice ("o2_oct_b", "OSC2 Oct B", octaveList, 2),
    real ("o2_morph", "OSC2 Morph", 0.0f, 1.0f, 1.0f, 0.0f),
    real ("o2_detune", "OSC2 Detune", -100.0f, 100.0f, 1.0f, 0.0f),
    real ("osc_mix", "OSC Mix", 0.0f, 1.0f, 1.0f, 0.375f),
    real ("drive", "Drive", 0.0f, 1.0f, 1.0f, 0.6f),
    real ("fm", "FM", 0.0f, 10.0f, 0.4f, 0.0f),
    real ("spread", "Spread", 0.0f, 1.0f, 1.0f, 0.6f),
    real ("f_cut", "Filter Cutoff", 20.0f, 20000.0f, 0.28f, 250.0f),
    real ("f_res", "Filter Res", 0.0f, 1.0f, 1.0f, 1.0f),
    choice ("f_type", "Filter Type", filterTypeList, 2),
    real ("f_att", "F Attack", 0.001f, 10.0f, 0.4f, 0.01f),
    real ("f_dec", "F Decay", 0.001f, 10.0f, 0.4f, 0.4f),
    real ("f_sus", "F Sustain", 0.0f, 1.0f, 1.0f, 0.6f),
    real ("f_rel", "F Release", 0.001f, 10.0f, 0.4f, 0.6f),
    real ("f_fade", "F Fade", 0.0f, 1.0f, 1.0f, 0.65f),
    real ("f_depth", "F Depth", -1.0f, 1.0f, 1.0f, 0.55f),
    real ("a_vol", "Amp Vol", 0.0f, 1.0f, 1.0f, 0.8f),
    real ("a_vel", "Amp Vel", 0.0f, 1.0f, 1.0f, 0.4f),
    real ("a_att", "A Attack", 0.001f, 10.0f, 0.4f, 0.005f),
    real ("a_dec", "A Decay", 0.001f, 10.0f, 0.4f, 0.25f),
    real ("a_sus", "A Sustain", 0.0f, 1.0f, 1.0f, 0.8f),
    real ("a_rel", "A Release", 0.001f, 10.0f, 0.4f, 0.5f),
    real ("a_fade", "A Fade", 0.0f, 1.0f, 1.0f, 0.5f),
    real ("h_wet", "Chorus Wet", 0.0f, 1.0f, 1.0f, 0.3f),
    real ("h_time", "Chorus Time", 1.0f, 50.0f, 1.0f, 35.0f),
    real ("h_rate", "Chorus Rate", 0.1f, 10.0f, 1.0f, 0.2f),
    real ("glide", "Glide", 0.0f, 2.0f, 0.5f, 0.0f),
    choice ("r_type", "Res Curve", curveList, 1),
    // Added later: hosts keep the first 37 where they were.
    stepped ("bend_range", "Bend Range", 0.0f, 24.0f, 1.0f, 2.0f),
    choice ("voice_mode", "Voice Mode", voiceModeList, 0),
    choice ("lfo_shape", "LFO Shape", lfoShapeList, 0),
    real ("lfo_rate", "LFO Rate", 0.05f, 20.0f, 0.3f, 5.0f),
    real ("lfo_pitch", "LFO Pitch", 0.0f, 12.0f, 0.28f, 0.0f),
    real ("lfo_cutoff", "LFO Cutoff", 0.0f, 4.0f, 1.0f, 0.0f),
    real ("lfo_morph", "LFO Morph", 0.0f, 1.0f, 1.0f, 0.0f),
    real ("wheel_vib", "Wheel Vibrato", 0.0f, 2.0f, 1.0f, 0.5f),
    real ("press_cut", "Pressure Cutoff", 0.0f, 4.0f, 1.0f, 0.0f),
    real ("f_vel", "Flt Vel", 0.0f, 1.0f, 1.0f, 0.0f),
};

class SynthProcessorFrame : public testing::Test
{
protected:
    // Declared before the processor so that JUCE's message manager exists when the processor is
    // built and is still there when it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor processor;
};
} // namespace

TEST_F (SynthProcessorFrame, parametersAreCreatedInOrderWithTheirIdsNamesRangesAndDefaults)
{
    const auto& parameters = processor.getParameters();
    // The first check keeps the loop within the table. The second fixes the number itself, 37
    // earlier parameters plus 10 added ones, so a row can't be added to or dropped from both sides
    // unnoticed.
    ASSERT_EQ (parameters.size(), static_cast<int> (expectedParameters.size()));
    ASSERT_EQ (parameters.size(), 47);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[static_cast<std::size_t> (i)];
        SCOPED_TRACE (testing::Message() << "#" << i + 1 << " " << expected.id);

        // The processor hands out base-class pointers. The ID and the range belong to the ranged
        // type, so the cast has to succeed before anything else can be checked.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), juce::String (expected.id));
        EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        // The tree's raw value starts from the normalised default, so a skewed or offset range may be an
        // ulp away from the parameter's own exact default.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, expected.minimum);
        EXPECT_EQ (range.end, expected.maximum);

        // A choice's raw value is a whole index, so here it is compared exactly, unlike the looser
        // check above that covers both kinds.
        if (expected.choices != nullptr)
        {
            auto* choiceParameter = dynamic_cast<juce::AudioParameterChoice*> (parameter);
            ASSERT_NE (choiceParameter, nullptr);
            EXPECT_EQ (static_cast<float> (choiceParameter->getIndex()), expected.defaultValue);
            EXPECT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);
            // The sizes must agree before the loop, which uses one index for both lists.
            ASSERT_EQ (choiceParameter->choices.size(), static_cast<int> (expected.choices->size()));
            for (int c = 0; c < choiceParameter->choices.size(); ++c)
                EXPECT_EQ (choiceParameter->choices[c], juce::String ((*expected.choices)[static_cast<std::size_t> (c)]));
        }
        else
        {
            // The parameter's own value is compared exactly, because unlike the tree's raw value
            // it hasn't been through normalisation.
            auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);
            ASSERT_NE (floatParameter, nullptr);
            EXPECT_EQ (floatParameter->get(), expected.defaultValue);
            EXPECT_EQ (range.interval, expected.step);
            EXPECT_EQ (range.skew, expected.skew);
            EXPECT_FALSE (range.symmetricSkew);
        }
    }
}

TEST_F (SynthProcessorFrame, parameterIdConstantsMatchTheLayout)
{
    // Listed in the same order as the table, since entry i is compared with row i. A new parameter
    // needs a line in both places.
    const char* synthIds[] = { ids::o1WaveA, ids::o1OctA, ids::o1WaveB, ids::o1OctB, ids::o1Morph, ids::o1Detune,
                               ids::o2WaveA, ids::o2OctA, ids::o2WaveB, ids::o2OctB, ids::o2Morph, ids::o2Detune,
                               ids::oscMix, ids::drive, ids::fm, ids::spread, ids::filterCutoff, ids::filterResonance,
                               ids::filterType, ids::filterAttack, ids::filterDecay, ids::filterSustain,
                               ids::filterRelease, ids::filterFade, ids::filterDepth, ids::ampVolume, ids::ampVelocity,
                               ids::ampAttack, ids::ampDecay, ids::ampSustain, ids::ampRelease, ids::ampFade,
                               ids::chorusWet, ids::chorusTime, ids::chorusRate, ids::glide, ids::resonanceCurve,
                               ids::bendRange, ids::voiceMode, ids::lfoShape, ids::lfoRate, ids::lfoPitch, ids::lfoCutoff,
                               ids::lfoMorph, ids::wheelVibrato, ids::pressureCutoff, ids::filterVelocity };
    ASSERT_EQ (std::size (synthIds), expectedParameters.size());
    // Compares the text, because equal IDs from different sources need not share an address.
    for (std::size_t i = 0; i < expectedParameters.size(); ++i)
        EXPECT_STREQ (synthIds[i], expectedParameters[i].id);
}

TEST_F (SynthProcessorFrame, cutoffAtHalfTravelIsTheSkewedValue)
{
    auto* cutoff = processor.parameters.getParameter (ids::filterCutoff);
    cutoff->setValueNotifyingHost (0.5f);

    const float raw = processor.parameters.getRawParameterValue (ids::filterCutoff)->load();
    // A normalised position p maps to start + (end - start) * p^(1 / skew). With p = 0.5 and a
    // skew of 0.28 the power is about 0.0841, which gives roughly 1700.7 Hz; a linear range would
    // give 10010 Hz. The next line checks the same result against a plain number, independent of
    // the formula.
    EXPECT_NEAR (raw, 20.0 + 19980.0 * std::pow (0.5, 1.0 / 0.28), 0.05);
    EXPECT_NEAR (raw, 1700.0f, 5.0f);
}

TEST_F (SynthProcessorFrame, reportsItsNameBusTailAndMidiRoles)
{
    EXPECT_EQ (processor.getName(), juce::String ("TovraKolt"));
    // The argument selects the direction: true counts input buses, false output buses. The output
    // count is asserted because the bus is dereferenced just below.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    auto* output = processor.getBus (false, 0);
    EXPECT_EQ (output->getName(), juce::String ("Output"));
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
}

TEST_F (SynthProcessorFrame, acceptsExactlyAStereoMainOutputWhateverTheInput)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set input;
        Set output;
        bool supported;
    };
    // The first three rows vary only the input and must all pass. The others each change the
    // output, and the last shows that a stereo input doesn't make up for a disabled output.
    const Case cases[] = {
        { "stereo out", Set::disabled(), Set::stereo(), true },
        { "stereo out, mono in", Set::mono(), Set::stereo(), true },
        { "stereo out, stereo in", Set::stereo(), Set::stereo(), true },
        { "mono out", Set::disabled(), Set::mono(), false },
        { "5.1 out", Set::disabled(), Set::create5point1(), false },
        { "no output", Set::stereo(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        // A disabled set still adds a bus entry, one without channels, so every layout tried here
        // has exactly one input and one output entry.
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}

TEST_F (SynthProcessorFrame, holdsSixteenNumberedVoicesAndOneSound)
{
    ASSERT_EQ (processor.synthesiser.getNumVoices(), 16);
    // Each voice's own number must equal its position in the synthesiser, and none may be active
    // before a note has arrived.
    for (int i = 0; i < 16; ++i)
    {
        auto* voice = dynamic_cast<TovraVoice*> (processor.synthesiser.getVoice (i));
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->voiceIndex, i);
        EXPECT_FALSE (voice->isVoiceActive());
    }
    ASSERT_EQ (processor.synthesiser.getNumSounds(), 1);
    EXPECT_NE (dynamic_cast<TovraSound*> (processor.synthesiser.getSound (0).get()), nullptr);
}

TEST_F (SynthProcessorFrame, stateRoundTripRestoresEveryChangedParameter)
{
    // Both values are moved off their defaults, so a restore that did nothing would fail. Cutoff
    // goes from 250 to about 161 Hz, and the filter type from index 2 to the last of five.
    processor.parameters.getParameter (ids::filterCutoff)->setValueNotifyingHost (0.25f);
    processor.parameters.getParameter (ids::filterType)->setValueNotifyingHost (1.0f);
    const float cutoff = processor.parameters.getRawParameterValue (ids::filterCutoff)->load();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // The state is loaded into a second processor that starts from its defaults, so the values can
    // only have come from the saved data.
    TovraKoltAudioProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // The cutoff may pick up rounding on its way through the saved state, so a few ulps are
    // allowed. The filter type is a whole index and must come back as exactly 4.
    EXPECT_FLOAT_EQ (restored.parameters.getRawParameterValue (ids::filterCutoff)->load(), cutoff);
    EXPECT_EQ (restored.parameters.getRawParameterValue (ids::filterType)->load(), 4.0f);
}

TEST (TovraVoiceWaves, choiceIndexMapsToShapeAndAnythingElseIsSine)
{
    // The first five pairs follow the order of the wave choices above. The indices 5 and -1 lie
    // just outside either end and must fall back to Sine.
    const std::pair<int, WaveShape> cases[] = { { 0, WaveShape::Sine }, { 1, WaveShape::Tri }, { 2, WaveShape::Saw },
                                                { 3, WaveShape::Square }, { 4, WaveShape::Noise },
                                                { 5, WaveShape::Sine }, { -1, WaveShape::Sine } };
    for (const auto& [index, shape] : cases)
        EXPECT_EQ (waveShapeFromIndex (index), shape) << index;
}
} // namespace tovrakolt
