#pragma once

#include <juce_core/juce_core.h>

// The per-user folders of both programs, as the XDG base directory rules place them.
namespace tovrakolt
{
// $XDG_DATA_HOME/<program>/Presets, else ~/.local/share/<program>/Presets: where SAVE proposes to
// keep the player's own sounds. The standalone program and the plug-ins share it.
juce::File userPresetFolder (const juce::String& programName);

// $XDG_CONFIG_HOME/<program>, else ~/.config/<program>: where the plug-ins keep their settings.
juce::File userConfigFolder (const juce::String& programName);
} // namespace tovrakolt
