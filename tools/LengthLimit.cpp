/*
 * Returns quietly when input plus tail fits the limit, otherwise throws a message giving the
 * durations.
 */
#include "tools/LengthLimit.h"

#include "tools/RenderError.h"
#include "tools/TextNumbers.h"

#include <cmath>

namespace tovrakolt::render
{
void LengthLimit::check (const juce::String& inputName, double inputSeconds) const
{
    // Minus infinity would pass the sum test alone. With the defaults, 3598 s still fits, since
    // 3598 + 2 equals 3600.
    if (std::isfinite (inputSeconds) && inputSeconds + tailSeconds <= maxSeconds)
        return;

    auto message = inputName + " lasts " + formatDuration (inputSeconds);
    if (tailSeconds > 0.0)
        message << "; with the tail of " << formatDuration (tailSeconds) << " that is";
    message << " more than the longest rendering allowed, " << formatDuration (maxSeconds)
            << " (raise it with --max-length SECONDS)";
    throw RenderError (message);
}
} // namespace tovrakolt::render
