#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers read from and written for the command line, independent of the process locale.
namespace tovrakolt::render
{
// A decimal number and nothing else: no hex, no "inf" or "nan", no trailing units. Surrounding
// white space is allowed.
std::optional<double> parseNumber (const juce::String& text);

// Digits with an optional sign, at most twelve of them.
std::optional<juce::int64> parseWholeNumber (const juce::String& text);

// Six significant digits, so a range end such as 0.001f reads back as typed.
juce::String formatNumber (double value);

// "2.5 s" below a minute, "1:02:03" from there on.
juce::String formatDuration (double seconds);

juce::String quoted (const juce::String& text);
} // namespace tovrakolt::render
