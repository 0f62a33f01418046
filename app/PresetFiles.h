#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tovrakolt
{
// A program's preset files: its state block stored as it is, under the program's own extension, in
// a folder of the user's documents named after the program (where the choosers start; it is never
// created here).
struct PresetFormat
{
    const char* extension;  // with its dot, e.g. ".tkpreset"
    const char* folderName; // e.g. "TovraKolt"

    juce::File folder() const;
    juce::String filePattern() const { return juce::String ("*") + extension; }
};

// Shows a warning to the user; passed in so that a caller can show it its own way.
using PresetAlert = std::function<void (const juce::String& title, const juce::String& message)>;

// The same warning box the standalone window shows when a state file cannot be written or read.
void showPresetWarning (const juce::String& title, const juce::String& message);

// Writes the processor's state block to the chosen file, its extension replaced by the format's.
// An empty choice (a cancelled chooser) does nothing. A file that cannot be written is a sound the
// user believes saved, so it is reported through the alert.
void savePreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetFormat& format,
                 const PresetAlert& alert);

// Hands the chosen file's bytes to the processor's setStateInformation, which ignores anything that
// is not the program's state. An empty choice, a folder or a missing path does nothing and returns
// false; a file that cannot be read is reported through the alert. Returns true whenever an existing
// file was chosen, so that the caller refreshes its controls.
bool loadPreset (juce::AudioProcessor& processor, const juce::File& chosen, const PresetAlert& alert);
} // namespace tovrakolt
