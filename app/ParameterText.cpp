/*
 * Turns parameter values into display text and typed text back into values. valueToText picks a
 * formatter by unit, and textToValue undoes its scaling: it reads the leading number, looks at the
 * letters after it and returns to the stored scale. Each scale factor therefore appears in both
 * functions and must change in both. Display rounds, so a value that goes out as text and comes
 * back may differ slightly.
 */
#include "app/ParameterText.h"

#include <cmath>

namespace tovrakolt
{
namespace
{
// The limit is half a step of the last decimal shown: with one decimal it is 0.05, so -0.04 gives
// "0.0" and -0.06 gives "-0.1".
juce::String withSign (float value, int decimals)
{
    // "-0.0" reads as a tiny negative value; zero is shown unsigned.
    if (std::abs (value) < 0.5f * std::pow (10.0f, (float) -decimals))
        return juce::String (0.0f, decimals);
    return (value > 0.0f ? "+" : "") + juce::String (value, decimals);
}

juce::String hertzText (float hz)
{
    // Decimals shrink as the value grows: 12345 gives "12.3 kHz", 1250 "1.25 kHz", 440 "440 Hz",
    // 55.5 "55.5 Hz" and 0.25 "0.25 Hz".
    if (hz >= 10000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    if (hz >= 100.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    return juce::String (hz, hz >= 10.0f ? 1 : 2) + " Hz";
}

// The envelopes hold their sustain still between 0.48 and 0.52 and drift by up to 30% of full
// level per second at the ends of the range.
constexpr float fadeDeadZone = 0.02f;
constexpr float fadePercentPerSecond = 30.0f;

juce::String fadeText (float fade)
{
    if (std::abs (fade - 0.5f) <= fadeDeadZone)
        return "Hold";
    // The distance from the middle is scaled to -1..1 first: 0.2 gives -0.6, shown as "-18%/s".
    return withSign ((fade - 0.5f) * 2.0f * fadePercentPerSecond, 0) + "%/s";
}

juce::String millisecondsText (float ms)
{
    return ms >= 100.0f ? juce::String (juce::roundToInt (ms)) + " ms" : juce::String (ms, 1) + " ms";
}

// Two decimals, none where they would be zeros (a bend range in whole semitones, the ends of a range).
juce::String intervalText (float value, const char* unitName)
{
    // Rounding comes before the whole-number test, so 1.999 becomes 200 hundredths and shows as
    // "2", not "2.00".
    const auto hundredths = std::round (value * 100.0f);
    const auto shown = std::fmod (hundredths, 100.0f) == 0.0f ? juce::String (juce::roundToInt (hundredths / 100.0f))
                                                               : juce::String (value, 2);
    return shown + " " + unitName;
}
} // namespace

juce::String valueToText (float value, ValueUnit unit)
{
    switch (unit)
    {
        case ValueUnit::percent:       return juce::String (juce::roundToInt (value * 100.0f)) + "%";
        case ValueUnit::signedPercent: return withSign (value * 100.0f, 0) + "%";
        case ValueUnit::hertz:         return hertzText (value);
        case ValueUnit::seconds:       return value < 1.0f ? millisecondsText (value * 1000.0f) : juce::String (value, 2) + " s";
        case ValueUnit::milliseconds:  return millisecondsText (value);
        case ValueUnit::cents:         return withSign (value, 1) + " ct";
        case ValueUnit::fade:          return fadeText (value);
        case ValueUnit::decibels:      return withSign (value, 1) + " dB";
        case ValueUnit::semitones:     return intervalText (value, "st");
        case ValueUnit::octaves:       return intervalText (value, "oct");
        case ValueUnit::number:        break;
    }
    return juce::String (value, 2);
}

float textToValue (const juce::String& text, ValueUnit unit)
{
    const auto trimmed = text.trim();
    // Text without a leading number reads as 0.
    const auto number = trimmed.getFloatValue();
    // What is left after the number is the unit: "1.2 kHz" leaves "khz".
    const auto suffix = trimmed.trimCharactersAtStart ("+-0123456789.eE ").toLowerCase();

    switch (unit)
    {
        case ValueUnit::percent:
        case ValueUnit::signedPercent:
            return number / 100.0f;
        case ValueUnit::hertz:
            return suffix.startsWith ("k") ? number * 1000.0f : number;
        case ValueUnit::seconds:
            return suffix.startsWith ("ms") ? number / 1000.0f : number;
        case ValueUnit::milliseconds:
            return suffix.startsWith ("s") ? number * 1000.0f : number;
        case ValueUnit::fade:
            // Inverse of fadeText: -18 gives 0.5 - 18 / 60 = 0.2.
            return trimmed.equalsIgnoreCase ("hold") ? 0.5f : 0.5f + number / (2.0f * fadePercentPerSecond);
        case ValueUnit::cents:
        case ValueUnit::decibels:
        case ValueUnit::semitones:
        case ValueUnit::octaves:
        case ValueUnit::number:
            break;
    }
    return number;
}
} // namespace tovrakolt
