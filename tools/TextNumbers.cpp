/*
 * Converts between numbers and command-line text with from_chars and to_chars, which ignore the
 * locale. The parsers trim the text, check its characters first and return nullopt for what they
 * refuse.
 */
#include "tools/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tovrakolt::render
{
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    // from_chars takes a leading minus but no plus.
    const auto utf8 = trimmed.toStdString();
    // "+5" skips its plus, but "+-5" keeps it and is refused by from_chars instead of being read
    // as -5.
    const auto skipPlus = utf8[0] == '+' && utf8.size() > 1 && utf8[1] != '-' ? 1u : 0u;
    double value = 0.0;
    const auto* end = utf8.data() + utf8.size();
    const auto [stopped, error] = std::from_chars (utf8.data() + skipPlus, end, value);
    // Stopping early means leftover text: "1.5e" parses as 1.5 and stops at the "e", so it is
    // refused.
    if (error != std::errc() || stopped != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<juce::int64> parseWholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('+') || trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
    // Twelve digits fit easily into 64 bits, so the conversion cannot overflow.
    if (digits.isEmpty() || digits.length() > 12 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.getLargeIntValue();
}

juce::String formatNumber (double value)
{
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6);
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

juce::String formatDuration (double seconds)
{
    // The upper bound also keeps the cast to int64 below in range.
    if (! std::isfinite (seconds) || seconds >= 1.0e12)
        return "practically forever";
    if (seconds < 60.0)
        return formatNumber (seconds) + " s";

    // Fractions are cut off, not rounded: 3723.9 becomes 3723 and is shown as 1:02:03.
    const auto whole = static_cast<juce::int64> (seconds);
    return juce::String (whole / 3600) + ":" + juce::String ((whole / 60) % 60).paddedLeft ('0', 2) + ":"
           + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }
} // namespace tovrakolt::render
