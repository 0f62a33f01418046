#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tovrakolt
{
// A program's preset files: its sound (the state block without the player's MIDI mappings) stored
// as it is, under the program's own extension, in the program's own sound folder of the user's data
// ($XDG_DATA_HOME/<program>/Presets), where the choosers start and the sound menu's "User" part
// reads them.
struct PresetFormat
{
    const char* extension;   // with its dot, e.g. ".tkpreset"
    const char* programName; // e.g. "TovraKolt"

    juce::File folder() const;
    juce::String filePattern() const { return juce::String ("*") + extension; }
};

// Shows a warning to the user; passed in so that a caller can show it its own way.
using PresetAlert = std::function<void (const juce::String& title, const juce::String& message)>;

// The same warning box the standalone window shows when a state file cannot be written or read.
void showPresetWarning (const juce::String& title, const juce::String& message);

// Asks whether an existing file may be replaced and calls `replace` if the user agrees; passed in
// so that a caller can ask its own way.
using OverwriteQuestion = std::function<void (const juce::File& existing, std::function<void()> replace)>;

// The question JUCE's file chooser asks before it overwrites a file, in a box of its own.
void askBeforeOverwriting (const juce::File& existing, std::function<void()> replace);

// The file SAVE writes for the name chosen: the name with the format's extension added, unless it
// ends so already. Whatever dots the name holds are part of it ("Lead v1.2" gives "Lead v1.2.tkpreset").
juce::File presetFileFor (const juce::File& chosen, const PresetFormat& format);

// Whether saving to the chosen name replaces a file the chooser did not ask about: the chooser asks
// about the file chosen, while SAVE may write a file of another name.
bool needsOverwriteQuestion (const juce::File& chosen, const PresetFormat& format);

// Writes the processor's sound to presetFileFor (chosen, format). An empty choice (a cancelled
// chooser) does nothing. A file that cannot be written is a sound the user believes saved, so it is
// reported through the alert.
void savePreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetFormat& format,
                 const PresetAlert& alert);

// Hands the chosen file's sound to the processor's setStateInformation, which ignores anything that
// is not the program's state, as one undo step; the player's MIDI mappings stay as they are,
// whatever the file holds. An empty choice, a folder or a missing path does nothing and returns
// false. A file that cannot be read as a sound (unreadable, larger than a state block may be, or
// not a regular file: a FIFO would block, a device never end) is reported through the alert and
// changes nothing. Returns true whenever an existing file was chosen, so that the caller refreshes
// its controls.
bool loadPreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetAlert& alert);
} // namespace tovrakolt
