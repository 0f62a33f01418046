#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// The frame both editors paint around their controls: a dark header with the title, its bright rule
// and a one-line description, above a light panel split into sections by narrow gutters.
namespace tovrakolt::editorframe
{
inline constexpr int headerHeight = 34;
inline constexpr int gutterWidth = 22;

// The panel below the header and the gutters starting at the given x positions, with their edges,
// down to gutterBottom (0: the panel's bottom).
void paintPanel (juce::Graphics&, int width, int height, std::initializer_list<int> gutterXs, int gutterBottom = 0);

// The rule over a row of the panel that has cells of its own, below the gutters, from y to bottom.
void paintRowRule (juce::Graphics&, int width, int y);

// The header, its rule and the title; the effect adds "FX" to it.
void paintHeader (juce::Graphics&, int width, bool isEffect);

// The header's one-line description, shortened with an ellipsis if it does not fit the area.
void paintDescription (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area);
} // namespace tovrakolt::editorframe
