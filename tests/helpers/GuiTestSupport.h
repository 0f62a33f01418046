#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// Support for GUI tests that render components into images, without a window or display.
// Linking this also starts the JUCE GUI subsystem once for the whole test program.
namespace tovrakolt::test
{
// Paints the component and its children into an ARGB image of its size, at scale 1.
juce::Image renderComponent (juce::Component& component);

// Only what the component's own paint draws, without its children.
juce::Image renderOwnPaint (juce::Component& component);

// A pixel to check: at (x, y) the image must show the expected colour within the tolerance,
// as the largest difference of any of the red, green and blue channels.
struct PixelProbe
{
    std::string what;
    int x, y;
    juce::Colour expected;
    int tolerance = 2;
};

void expectPixels (const juce::Image& image, const std::vector<PixelProbe>& probes);

int channelDifference (juce::Colour a, juce::Colour b);

// The colour the background shows where a colour with opacity is painted over it.
juce::Colour over (juce::Colour background, juce::Colour paint);

// The contrast ratio of two colours by WCAG 2: (L1 + 0.05) / (L2 + 0.05) of their relative
// luminances, the lighter one's first; 1 for equal colours, 21 for black on white.
double contrastRatio (juce::Colour a, juce::Colour b);

// The pixel of the area that differs most from the background: the fully inked part of a text.
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background);

// Saves the image as a PNG next to the test program, for people to look at; returns the file.
juce::File savePng (const juce::Image& image, const juce::String& name);
} // namespace tovrakolt::test
