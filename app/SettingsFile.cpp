/*
 * Keeps a property set in an XML file that is replaced as a whole. The constructor resolves links,
 * clears leftovers and fills the properties; after that each change sets needsWriting and,
 * depending on the delay, starts a timer or saves at once. Every route to the disk ends in save,
 * which builds the document and passes it to replaceFileWhole. needsWriting is cleared only after
 * a successful replacement, so a failed save stays pending for the next attempt.
 */
#include "app/SettingsFile.h"

#include "app/XmlText.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tovrakolt
{
namespace
{
// Leftovers older than this are no write in progress (another instance's, say) but one cut short.
constexpr juce::int64 leftoverAgeMs = 60 * 1000;

// Where the file's contents really are: through any symbolic links, also to a file not yet made.
juce::File contentsOf (const juce::File& file)
{
    auto target = file;
    // The bound ends the walk when links point at each other in a circle.
    for (int links = 0; links < 40 && target.isSymbolicLink(); ++links)
        target = target.getLinkedTarget();
    return target;
}

bool isReadOnly (const juce::File& file)
{
    struct stat status {};
    // A file that does not exist, or cannot be examined, does not count as read-only.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return false;
    // The permission bits count even for root, who may write anything: they say what the user wants.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0;
}

// The temporary files juce::TemporaryFile makes beside a target: "<name>_temp<hex digits><extension>".
void removeLeftoverTemporaryFiles (const juce::File& target)
{
    const auto stem = target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();
    const auto now = juce::Time::getCurrentTime();
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, stem + "*" + extension,
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        const auto& leftover = entry.getFile();
        // The part between stem and extension: "Tovra_temp1a2b.settings" gives "1a2b". The
        // wildcard also matches "Tovra_template.settings", but its "late" is not hexadecimal, so
        // that file is kept.
        const auto middle = leftover.getFileName().fromFirstOccurrenceOf (stem, false, false).dropLastCharacters (extension.length());
        if (middle.isNotEmpty() && middle.containsOnly ("0123456789abcdefABCDEF") && ! leftover.isSymbolicLink()
            && (now - leftover.getLastModificationTime()).inMilliseconds() > leftoverAgeMs)
            leftover.deleteFile();
    }
}

// The settings in JUCE's properties-file XML, as PropertiesFile reads them: nothing when the bytes
// are not that XML.
juce::StringPairArray propertiesIn (const juce::MemoryBlock& bytes)
{
    juce::StringPairArray properties;
    const auto document = parseOutsideXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return properties;
    for (const auto* entry : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = entry->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        // A value stored as a child element goes back to one line of text without an XML header,
        // so callers get a string in either case. save does the reverse.
        const auto* xml = entry->getFirstChildElement();
        properties.set (name, xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                             : entry->getStringAttribute ("val"));
    }
    return properties;
}
} // namespace

bool replaceFileWhole (const juce::File& target, const void* data, size_t size)
{
    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

    // Its destructor deletes the temporary file, so each early return below leaves the target
    // untouched and tidies up.
    juce::TemporaryFile temporary (target);
    {
        // The inner block closes the stream before the file is measured and renamed.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush(); // also syncs the file to the disk
        if (out.getStatus().failed())
            return false;
    }
    // A short write (the disk or a limit full) is not reported as a failure by the stream.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (size))
        return false;

    struct stat status {};
    // Permissions are set before the rename, so the target does not appear with others in between.
    // With no target yet, the new file keeps the permissions it was created with.
    if (::stat (target.getFullPathName().toRawUTF8(), &status) == 0)
        ::chmod (temporary.getFile().getFullPathName().toRawUTF8(), status.st_mode & 07777);
    return temporary.overwriteTargetFileWithTemporary();
}

SettingsFile::SettingsFile (const juce::PropertiesFile::Options& options)
    : PropertySet (options.ignoreCaseOfKeyNames),
      file (options.getDefaultFile()),
      millisecondsBeforeSaving (options.millisecondsBeforeSaving)
{
    const auto contents = contentsOf (file);
    removeLeftoverTemporaryFiles (contents);

    // Checked before loading, so that an oversized file is not read into memory.
    if (contents.getSize() > maxBytes)
    {
        const auto aside = contents.getSiblingFile (contents.getFileName() + ".too-large");
        openingNotice = file.getFullPathName() + " is larger than a settings file can be ("
                        + juce::File::descriptionOfSizeInBytes (contents.getSize()) + "); "
                        + (contents.moveFileTo (aside) ? "it was moved to " + aside.getFullPathName() + " and "
                                                       : juce::String ("it was left as it is and "))
                        + "the program starts with default settings";
    }
    else if (juce::MemoryBlock bytes; contents.existsAsFile() && contents.loadFileAsData (bytes))
    {
        // Assigned directly rather than through setValue, which would call propertyChanged and
        // schedule a write of what was just read.
        getAllProperties() = propertiesIn (bytes);
    }
    needsWriting = false;
}

SettingsFile::~SettingsFile()
{
    // The result is dropped here. StandaloneShell::shutdown calls saveIfNeeded itself beforehand
    // so that it can report a failure.
    saveIfNeeded();
}

juce::String SettingsFile::whySettingsCannotBeStored() const
{
    const auto contents = contentsOf (file);
    if (contents.existsAsFile() && isReadOnly (contents))
        return contents.getFullPathName() + " is read-only";
    if (contents.isDirectory())
        return contents.getFullPathName() + " is a folder";

    const auto folder = contents.getParentDirectory();
    // Looks for the nearest ancestor that exists, since saving creates the missing folders below
    // it. If "/home/a" exists but "/home/a/.config" does not, write access to "/home/a" decides.
    for (auto ancestor = folder; ! ancestor.isRoot(); ancestor = ancestor.getParentDirectory())
    {
        if (ancestor.exists() && ! ancestor.isDirectory())
            return ancestor.getFullPathName() + " is not a folder";
        if (ancestor.isDirectory())
            return ::access (ancestor.getFullPathName().toRawUTF8(), W_OK) == 0 ? juce::String()
                                                                                : ancestor.getFullPathName() + " cannot be written into";
    }
    return {};
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock writing (getLock());
    // Nothing to write counts as success. save takes the same lock again, which works because
    // JUCE's CriticalSection is re-entrant.
    return ! needsWriting || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock writing (getLock());
    // This write covers the changes the timer was waiting to save. Stopping it before the checks
    // below also means that a failed save is not repeated by the timer.
    stopTimer();

    // A file the user made read-only keeps its contents and its permissions.
    const auto contents = contentsOf (file);
    if (contents.existsAsFile() && isReadOnly (contents))
        return false;

    // As PropertiesFile writes it: a value that is XML is kept as XML.
    juce::XmlElement document ("PROPERTIES");
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", values.getAllKeys()[i]);
        const auto value = values.getAllValues()[i].toRawUTF8();
        // Text that parses as XML becomes a child element, anything else the "val" attribute;
        // propertiesIn tells them apart by the child.
        if (auto xml = parseOutsideXml (value, std::strlen (value)))
            entry->addChildElement (xml.release());
        else
            entry->setAttribute ("val", values.getAllValues()[i]);
    }

    const auto text = document.toString();
    if (! replaceFileWhole (contents, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    needsWriting = false;
    return true;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;
    // With a positive delay each change restarts the countdown, so a burst of changes ends in one
    // write. Zero writes at once, and a negative delay leaves writing to explicit saves and the
    // destructor.
    if (millisecondsBeforeSaving > 0)
        startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}
} // namespace tovrakolt
