#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tovrakolt
{
// The standalone programs' settings file, in JUCE's properties-file XML (root "PROPERTIES", one
// "VALUE" per key with "name" and "val", or the value's own XML inside), as JUCE's PropertiesFile
// reads and writes it. Unlike PropertiesFile it never replaces a good file with a bad one: the new
// text goes to a temporary file beside it and is renamed over the old file only once all of it has
// reached the disk. A full disk, a quota or a file size limit, which make JUCE's own writer install
// a truncated file, leave the previous settings as they were.
//
// The file belongs to the user as it stands: a symbolic link is written through (the file it points
// to is replaced, with its permissions), and a file without write permission is left alone. A
// settings file is small; one larger than maxBytes (grown so by an older version that stored
// whatever a loaded sound carried) is put aside under the name "<file>.too-large" and not read.
// Temporary files an interrupted write left beside the file are removed when it is opened.
class SettingsFile final : public juce::PropertySet,
                           private juce::Timer
{
public:
    static constexpr juce::int64 maxBytes = 4 * 1024 * 1024;

    // The file and saving delay come from the options; an unreadable file gives no settings.
    explicit SettingsFile (const juce::PropertiesFile::Options& options);
    ~SettingsFile() override; // saves what is not saved yet

    const juce::File& getFile() const { return file; }

    // Writes the settings now; false if the file could not be written whole (nothing changed then).
    bool save();
    bool saveIfNeeded();

    // Why the settings cannot be stored (a read-only file, a folder that cannot be made or written
    // into), or empty when they can, as far as can be told before trying.
    juce::String whySettingsCannotBeStored() const;

    // What happened when the file was opened that the user should know (a file put aside), or empty.
    const juce::String& noticeOnOpening() const { return openingNotice; }

private:
    void propertyChanged() override;
    void timerCallback() override;

    juce::File file;
    int millisecondsBeforeSaving;
    bool needsWriting = false;
    juce::String openingNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};

// Replaces a file's contents with the given bytes by way of a temporary file in the same folder
// that is checked to hold every byte before it is renamed over the target; the target's permissions
// carry over to the new file.
bool replaceFileWhole (const juce::File& target, const void* data, size_t size);
} // namespace tovrakolt
