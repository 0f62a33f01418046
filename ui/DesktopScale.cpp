/*
 * Works out how far an editor must be zoomed to match the desktop. readResources() fetches the X
 * resource text, fromResources() turns its DPI entry into a scale, and zoomFor() takes out the
 * part JUCE applies itself. Failures along the way give an empty text, which reads as scale 1.
 */
#include "ui/DesktopScale.h"

#include <cmath>

namespace tovrakolt::desktopscale
{
namespace
{
constexpr double referenceDpi = 96.0;
} // namespace

double fromResources (const juce::String& resourceDatabase)
{
    for (const auto& line : juce::StringArray::fromLines (resourceDatabase))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        if (! line.containsChar (':') || name != "Xft.dpi")
            continue;
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        const auto dpi = value.getDoubleValue();
        // Accepts 24 to 768 dpi, so scales from 0.25 to 8; 192 gives 2. A malformed or
        // out-of-range entry is skipped and the search goes on.
        if (value.containsOnly ("0123456789.") && dpi >= referenceDpi / 4.0 && dpi <= referenceDpi * 8.0)
            return dpi / referenceDpi;
    }
    return 1.0;
}

juce::String readResources()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE loads Xlib at run time as well; a connection of our own reads the database it caches.
    juce::DynamicLibrary xlib;
    if (! xlib.open ("libX11.so.6"))
        return {};

    using OpenDisplay = void* (*) (const char*);
    using ResourceManagerString = char* (*) (void*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (xlib.getFunction ("XOpenDisplay"));
    const auto resourceManagerString = reinterpret_cast<ResourceManagerString> (xlib.getFunction ("XResourceManagerString"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (xlib.getFunction ("XCloseDisplay"));
    if (openDisplay == nullptr || resourceManagerString == nullptr || closeDisplay == nullptr)
        return {};

    auto* display = openDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto* text = resourceManagerString (display);
    // The text belongs to the display connection, so it is copied before that closes.
    const auto resources = text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    closeDisplay (display);
    return resources;
#else
    return {};
#endif
}

float zoomFor (double desktopScale, double scaleJuceApplies, float largestZoom)
{
    // A desktop scale of 2 where JUCE applies 1.5 leaves 1.333, kept as 1.33. A scale of zero or
    // less counts as none applied.
    const auto missing = scaleJuceApplies > 0.0 ? desktopScale / scaleJuceApplies : desktopScale;
    // Two decimals, as the zoom is kept.
    const auto zoom = static_cast<float> (std::round (missing * 100.0) / 100.0);
    return juce::jlimit (1.0f, largestZoom, zoom);
}
} // namespace tovrakolt::desktopscale
