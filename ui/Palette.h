#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours and typeface shared by both programs' look-and-feel classes, knobs and editors.
namespace tovrakolt::palette
{
inline const juce::Colour accent { 0xFF3AB0FFu };       // main blue
inline const juce::Colour accentDark { 0xFF1A70CCu };   // deep blue
inline const juce::Colour accentLight { 0xFFAAEAFFu };  // pale blue
inline const juce::Colour accentBright { 0xFF55C4FFu }; // bright blue
inline const juce::Colour envGreen { 0xFF4DDBA2u };     // the effect's envelope switch
inline const juce::Colour subtitleGrey { 0xFF8DAABBu }; // the editors' one-line description

// Every text the programs draw themselves uses the default monospaced typeface.
inline juce::Font monospacedFont (float height, int style = juce::Font::plain)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, style));
}
} // namespace tovrakolt::palette
