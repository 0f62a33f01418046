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
inline const juce::Colour learning { 0xFFFFB02Eu };    // the outline of a control waiting for a MIDI controller
inline const juce::Colour subtitleGrey { 0xFF8DAABBu }; // the editors' one-line description
// Section titles on the light panel, dark enough to read at a glance (contrast above 6:1 on the
// panel); the cutoff's modulators have theirs in a deep shade of the envelope's green (above 5:1).
inline const juce::Colour sectionTitle { 0xFF3A4458u };
inline const juce::Colour envGreenDark { 0xFF17573Fu };

// Every text the programs draw themselves uses the default monospaced typeface.
inline juce::Font monospacedFont (float height, int style = juce::Font::plain)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, style));
}
} // namespace tovrakolt::palette
