#pragma once

#include "app/ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The parameter kinds both programs build their layouts from: version hint 0, continuous ranges unless
// a step is given, and the framework's default attributes except that a float parameter shows its
// value in its unit.
namespace tovrakolt
{
// A skewed range brings a value back from its normalised position only to within a float step or
// two (a default of 250 would come back as 249.99995, and a fresh instance would play and store
// that): here the default's own position maps back to the default exactly. Every other position
// maps as the plain skewed range maps it, and a step (0 for none) snaps values as it does there.
inline juce::NormalisableRange<float> rangeKeepingDefault (float minimum, float maximum, float step, float skew,
                                                           float defaultValue)
{
    const juce::NormalisableRange<float> skewed (minimum, maximum, 0.0f, skew);
    const auto defaultPosition = skewed.convertTo0to1 (defaultValue);
    juce::NormalisableRange<float> range (
        minimum, maximum,
        [skewed, defaultPosition, defaultValue] (float, float, float position)
        { return position == defaultPosition ? defaultValue : skewed.convertFrom0to1 (position); },
        [skewed] (float, float, float value) { return skewed.convertTo0to1 (value); });
    range.skew = skew; // the functions' own skew, for whoever reads the range
    range.interval = step;
    return range;
}

inline std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name, float minimum,
                                                                      float maximum, float skew, float defaultValue,
                                                                      ValueUnit unit, float step)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction ([unit] (float value, int) { return valueToText (value, unit); })
                                .withValueFromStringFunction ([unit] (const juce::String& text) { return textToValue (text, unit); });
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                        rangeKeepingDefault (minimum, maximum, step, skew, defaultValue),
                                                        defaultValue, attributes);
}

inline std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const char* id, const char* name,
                                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex);
}

inline std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
}

// Item lists of the choices both programs share; the indices are the filter's type and curve numbers.
inline juce::StringArray filterTypeChoices() { return { "LP12", "LP24", "LP24+", "BP", "HP" }; }
inline juce::StringArray resonanceCurveChoices() { return { "Quadratic", "Cubic" }; }
// The LFO's waves, in the order of LfoShape.
inline juce::StringArray lfoShapeChoices() { return { "Sine", "Triangle", "Saw", "Square", "Random" }; }
} // namespace tovrakolt
