#pragma once

#include <juce_core/juce_core.h>

namespace tovrakolt::render
{
// How long a rendering may get: what an input asks for plus the tail. Checked as soon as an input's
// length is known, before any rendering, so that a file that claims hours cannot keep a tool busy.
struct LengthLimit
{
    static constexpr double defaultMaxSeconds = 3600.0;
    static constexpr double largestMaxSeconds = 86400.0;

    double maxSeconds = defaultMaxSeconds;
    double tailSeconds = 2.0;

    // Throws RenderError naming the input when its length plus the tail exceeds the limit. A
    // non-finite length (a broken time base) is refused too.
    void check (const juce::String& inputName, double inputSeconds) const;
};
} // namespace tovrakolt::render
