#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tovrakolt
{
// The standalone programs' settings file, in JUCE's properties-file XML (root "PROPERTIES", one
// "VALUE" per key with "name" and "val", or the value's own XML inside) and read by JUCE's
// PropertiesFile. Unlike PropertiesFile it never replaces a good file with a bad one: the new text
// goes to a temporary file beside it and is renamed over the old file only once all of it has
// reached the disk. A full disk, a quota or a file size limit, which make JUCE's own writer
// install a truncated file, leave the previous settings as they were.
class SettingsFile final : public juce::PropertySet,
                           private juce::Timer
{
public:
    // The file and saving delay come from the options; an unreadable file gives no settings.
    explicit SettingsFile (const juce::PropertiesFile::Options& options);
    ~SettingsFile() override; // saves what is not saved yet

    const juce::File& getFile() const { return file; }

    // Writes the settings now; false if the file could not be written whole (nothing changed then).
    bool save();
    bool saveIfNeeded();

private:
    void propertyChanged() override;
    void timerCallback() override;

    juce::File file;
    int millisecondsBeforeSaving;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};

// Replaces a file's contents with the given bytes by way of a temporary file in the same folder
// that is checked to hold every byte before it is renamed over the target.
bool replaceFileWhole (const juce::File& target, const void* data, size_t size);
} // namespace tovrakolt
