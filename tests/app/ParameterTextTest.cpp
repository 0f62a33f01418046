// The texts parameters give hosts, tooltips and value pop-ups, and the values typed text stands for.
#include "app/ParameterIds.h"
#include "app/ParameterText.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tovrakolt
{
namespace
{
// Checks the conversion between parameter values and their texts in both directions, from the bare
// functions up to the parameters of both processors. Table rows first drive valueToText and
// textToValue directly, then input typed in other forms. The later tests build both processors and
// go through getText and getValueForText, as a host would, which work on normalised 0 to 1 values
// and so need converting to and from plain ones. The last test needs no table: it sweeps the float
// parameters at fixed positions.
struct Shown
{
    ValueUnit unit;
    float value;
    const char* text;
};

class ValueTexts : public ::testing::TestWithParam<Shown>
{
};

TEST_P (ValueTexts, showTheValueInItsUnitAndReadItBack)
{
    const auto& row = GetParam();
    EXPECT_EQ (valueToText (row.value, row.unit), row.text);
    // The margin is half a percent of the value, but at least 0.005 in the value's own unit, since
    // the text is rounded: 1250 Hz may come back 6.25 Hz off, 0.6 only 0.005 off.
    EXPECT_NEAR (textToValue (row.text, row.unit), row.value, 0.005f * std::max (1.0f, std::abs (row.value)));
}

INSTANTIATE_TEST_SUITE_P (Units, ValueTexts, ::testing::Values (
    Shown { ValueUnit::hertz, 1250.0f, "1.25 kHz" },
    Shown { ValueUnit::hertz, 250.0f, "250 Hz" },
    Shown { ValueUnit::hertz, 20000.0f, "20.0 kHz" },
    Shown { ValueUnit::hertz, 35.5f, "35.5 Hz" },
    Shown { ValueUnit::hertz, 0.2f, "0.20 Hz" },
    Shown { ValueUnit::seconds, 0.035f, "35.0 ms" },
    Shown { ValueUnit::seconds, 0.25f, "250 ms" },
    Shown { ValueUnit::seconds, 0.001f, "1.0 ms" },
    Shown { ValueUnit::seconds, 1.2f, "1.20 s" },
    Shown { ValueUnit::seconds, 10.0f, "10.00 s" },
    Shown { ValueUnit::milliseconds, 35.0f, "35.0 ms" },
    Shown { ValueUnit::milliseconds, 500.0f, "500 ms" },
    Shown { ValueUnit::number, 2.4f, "2.40" },
    Shown { ValueUnit::percent, 0.6f, "60%" },
    Shown { ValueUnit::percent, 0.0f, "0%" },
    Shown { ValueUnit::signedPercent, 0.55f, "+55%" },
    Shown { ValueUnit::signedPercent, -0.3f, "-30%" },
    Shown { ValueUnit::signedPercent, 0.0f, "0%" },
    Shown { ValueUnit::cents, 20.0f, "+20.0 ct" },
    Shown { ValueUnit::cents, -7.5f, "-7.5 ct" },
    Shown { ValueUnit::semitones, 2.0f, "2 st" },
    Shown { ValueUnit::semitones, 0.35f, "0.35 st" },
    Shown { ValueUnit::semitones, 0.0f, "0 st" },
    Shown { ValueUnit::octaves, 1.5f, "1.50 oct" },
    Shown { ValueUnit::octaves, 4.0f, "4 oct" },
    Shown { ValueUnit::fade, 0.5f, "Hold" },
    Shown { ValueUnit::fade, 0.0f, "-30%/s" },
    Shown { ValueUnit::fade, 0.8f, "+18%/s" },
    Shown { ValueUnit::decibels, 6.0f, "+6.0 dB" },
    Shown { ValueUnit::decibels, -12.5f, "-12.5 dB" },
    Shown { ValueUnit::decibels, 0.0f, "0.0 dB" },
    Shown { ValueUnit::octaves, 0.0f, "0 oct" }));

TEST (TypedValues, takeAnotherUnitOfTheSameKindOrNoneAtAll)
{
    const struct
    {
        // The parameter's unit, which decides the scale of the result: a bare number counts in it,
        // and a typed suffix is converted to it, so "0.1 s" gives 100 for milliseconds. A bare
        // "0.5" for seconds means half a second, although such a value is shown in ms.
        ValueUnit unit;
        const char* typed;
        float value;
    } rows[] = {
        { ValueUnit::hertz, "1250", 1250.0f },
        { ValueUnit::hertz, "2k", 2000.0f },
        { ValueUnit::seconds, "0.5", 0.5f },
        { ValueUnit::seconds, "80ms", 0.08f },
        { ValueUnit::milliseconds, "0.1 s", 100.0f },
        { ValueUnit::percent, "45", 0.45f },
        { ValueUnit::fade, "hold", 0.5f },
        { ValueUnit::fade, "+30%/s", 1.0f },
    };
    // Typed numbers lose nothing to rounding, so the margin is far tighter than for shown texts.
    for (const auto& row : rows)
        EXPECT_NEAR (textToValue (row.typed, row.unit), row.value, 1.0e-5f) << row.typed;
}

// The examples a user sees on the knobs come from the parameters themselves, so hosts show them too.
TEST (ParameterTexts, bothProgramsParametersShowTheirUnits)
{
    // Declared before the processors so that it is destroyed after them: JUCE's message manager
    // has to exist for as long as they do.
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor synth;
    TovraKoltFXAudioProcessor effect;
    const struct
    {
        // Both programs use some of the same ids, such as filterCutoff, so the state picks whose
        // parameter is meant. An id added here must exist in the state beside it.
        juce::AudioProcessorValueTreeState& state;
        const char* id;
        // In the parameter's own range, not 0 to 1; for a parameter with named settings it is the
        // setting's number, so 2 is "LP24+" for the filter type.
        float value;
        const char* text;
    } rows[] = {
        { synth.parameters, ids::filterCutoff, 1250.0f, "1.25 kHz" },
        { synth.parameters, ids::ampAttack, 0.035f, "35.0 ms" },
        { synth.parameters, ids::fm, 2.4f, "2.40" },
        { synth.parameters, ids::o1Detune, 20.0f, "+20.0 ct" },
        { synth.parameters, ids::filterDepth, -0.5f, "-50%" },
        { synth.parameters, ids::ampFade, 0.5f, "Hold" },
        { synth.parameters, ids::chorusTime, 35.0f, "35.0 ms" },
        { synth.parameters, ids::glide, 1.5f, "1.50 s" },
        { synth.parameters, ids::filterType, 2.0f, "LP24+" },
        { synth.parameters, ids::bendRange, 12.0f, "12 st" },
        { synth.parameters, ids::lfoRate, 5.0f, "5.00 Hz" },
        { synth.parameters, ids::lfoCutoff, 1.5f, "1.50 oct" },
        { synth.parameters, ids::voiceMode, 2.0f, "Legato" },
        { synth.parameters, ids::lfoShape, 4.0f, "Random" },
        { effect.parameters, ids::filterCutoff, 2000.0f, "2.00 kHz" },
        { effect.parameters, ids::envelopeAttack, 0.01f, "10.0 ms" },
        { effect.parameters, ids::envelopeRetrigger, 80.0f, "80.0 ms" },
        { effect.parameters, ids::envelopeAmount, 0.5f, "+50%" },
        { effect.parameters, ids::chorusRate, 0.5f, "0.50 Hz" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = row.state.getParameter (row.id);
        const auto normalised = parameter->convertTo0to1 (row.value);
        EXPECT_EQ (parameter->getText (normalised, 0), row.text);
        // Compared on the 0 to 1 scale, so one margin, a thousandth of the travel, suits all
        // units.
        EXPECT_NEAR (parameter->getValueForText (row.text), normalised, 1.0e-3f);
    }
}

// A host that shows a value and stores what the user types back must not drift.
TEST (ParameterTexts, everyFloatParameterReadsBackTheValueItShows)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor synth;
    TovraKoltFXAudioProcessor effect;
    for (auto* processor : { static_cast<juce::AudioProcessor*> (&synth), static_cast<juce::AudioProcessor*> (&effect) })
        for (auto* parameter : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            // Skips parameters of other kinds. It also guards the use of ranged below, because an
            // AudioParameterFloat is always a RangedAudioParameter.
            if (dynamic_cast<juce::AudioParameterFloat*> (parameter) == nullptr)
                continue;
            SCOPED_TRACE (ranged->getParameterID().toStdString());
            // Both ends, the middle and two positions unlikely to fall on round values.
            for (const auto normalised : { 0.0f, 0.13f, 0.5f, 0.87f, 1.0f })
            {
                const auto text = ranged->getText (normalised, 0);
                const auto plain = ranged->convertFrom0to1 (normalised);
                const auto readBack = ranged->convertFrom0to1 (ranged->getValueForText (text));
                // Within the rounding of the shown text: under 1% of the value or of the range.
                const auto range = ranged->getNormalisableRange();
                // The larger margin counts. Near zero the share of the value vanishes and the
                // share of the range takes over: over a range of 0 to 1, whole percents round by
                // up to 0.005, within the 0.006 allowed.
                EXPECT_NEAR (readBack, plain, std::max (0.01f * std::abs (plain), 0.006f * (range.end - range.start)))
                    << text;
            }
        }
}
} // namespace
} // namespace tovrakolt
