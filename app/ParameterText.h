#pragma once

#include <juce_core/juce_core.h>

// How the parameters of both programs show their values to hosts, tooltips and value pop-ups, and
// read values typed in by a user. Stored values are plain numbers; only their texts carry units.
namespace tovrakolt
{
enum class ValueUnit
{
    number,        // a plain number with two decimals: "2.40"
    percent,       // a proportion 0..1 shown in percent: "60%"
    signedPercent, // a signed proportion -1..1: "+55%", "-30%"
    hertz,         // "250 Hz", "1.25 kHz"
    seconds,       // "35 ms" below a second, "1.20 s" from there
    milliseconds,  // a value in milliseconds: "35.0 ms"
    cents,         // a detune: "+20.0 ct"
    fade,          // the sustain's drift 0..1, still in the middle: "Hold", "-18%/s" (level per second)
    decibels,      // a level: "+6.0 dB", "-12.5 dB"
    semitones,     // a pitch interval: "2 st", "0.35 st"
    octaves,       // a pitch or cutoff movement: "1.50 oct", "4 oct"
};

juce::String valueToText (float value, ValueUnit unit);

// Reads a typed value: a number, optionally followed by a unit ("1.2 kHz", "35 ms", "60%"). A number
// without a unit is taken in the unit the value is shown in ("60" is 60% for a percentage), or in
// seconds and hertz for times and frequencies.
float textToValue (const juce::String& text, ValueUnit unit);
} // namespace tovrakolt
