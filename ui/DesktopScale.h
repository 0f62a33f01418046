#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How much larger than at 96 dots per inch the desktop asks programs to draw.
namespace tovrakolt::desktopscale
{
// The scale an X resource database sets with "Xft.dpi" (what desktops set for their scaling and
// for HiDPI screens), or 1 when it sets none.
double fromResources (const juce::String& resourceDatabase);

// The X server's resource database (its RESOURCE_MANAGER text), or an empty text without an X
// display.
juce::String readResources();

// The zoom that makes an editor follow the desktop's scale where JUCE does not already: JUCE scales
// the standalone programs' windows by the display's scale (from the desktop's window scaling
// factor) but never a plug-in's. Never below 1, never above the given largest zoom.
float zoomFor (double desktopScale, double scaleJuceApplies, float largestZoom);
} // namespace tovrakolt::desktopscale
