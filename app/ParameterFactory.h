#pragma once

#include "app/ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The parameter kinds both programs build their layouts from: version hint 0, continuous ranges unless
// a step is given, and the framework's default attributes except that a float parameter shows its
// value in its unit.
namespace tovrakolt
{
inline std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name, float minimum,
                                                                      float maximum, float skew, float defaultValue,
                                                                      ValueUnit unit, float step)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction ([unit] (float value, int) { return valueToText (value, unit); })
                                .withValueFromStringFunction ([unit] (const juce::String& text) { return textToValue (text, unit); });
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                        juce::NormalisableRange<float> (minimum, maximum, step, skew),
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
