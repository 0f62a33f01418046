#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tovrakolt
{
// A folder of the player's own sounds as the sound menu lists it after the factory bank: its
// sub-folders as sub-menus, then its sound files, each in name order (natural and ignoring case,
// so "Bass 2" comes before "Bass 10"). Hidden files and folders are left out, and so are folders
// without any sound in them.
struct PresetFolder
{
    juce::String name; // the folder's name, a sub-menu's title
    std::vector<PresetFolder> subFolders;
    std::vector<juce::File> sounds;

    bool isEmpty() const noexcept { return subFolders.empty() && sounds.empty(); }

    // Every sound in menu order, for stepping through them with previous and next.
    std::vector<juce::File> allSounds() const;
};

// Reads the folder as it is now (a missing folder gives an empty one). Sound files are those with
// the given extension (".tkpreset"); links to folders are followed, but a folder is listed once
// on any path and at most eight levels deep.
PresetFolder scanPresetFolder (const juce::File& folder, const juce::String& extension);

// Creates the program's own preset folder (and the folders above it) when it does not exist yet.
juce::Result createUserPresetFolder (const juce::String& programName);

// Loads a sound file from the menu as one undo step, keeping the player's MIDI mappings. A file
// that is gone, cannot be read or is no sound of this program changes nothing, and the result
// says why in a sentence naming the file.
juce::Result loadSoundFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace tovrakolt
