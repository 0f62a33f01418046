#include "app/SettingsFile.h"

namespace tovrakolt
{
bool replaceFileWhole (const juce::File& target, const void* data, size_t size)
{
    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target);
    {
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
    return temporary.overwriteTargetFileWithTemporary();
}

SettingsFile::SettingsFile (const juce::PropertiesFile::Options& options)
    : PropertySet (options.ignoreCaseOfKeyNames),
      file (options.getDefaultFile()),
      millisecondsBeforeSaving (options.millisecondsBeforeSaving)
{
    auto readOnly = options;
    readOnly.doNotSave = true;
    readOnly.processLock = nullptr;
    addAllPropertiesFrom (juce::PropertiesFile (file, readOnly));
    stopTimer();
    needsWriting = false;
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock writing (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock writing (getLock());
    stopTimer();

    // As PropertiesFile writes it: a value that is XML is kept as XML.
    juce::XmlElement document ("PROPERTIES");
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", values.getAllKeys()[i]);
        if (auto xml = juce::parseXML (values.getAllValues()[i]))
            entry->addChildElement (xml.release());
        else
            entry->setAttribute ("val", values.getAllValues()[i]);
    }

    const auto text = document.toString();
    if (! replaceFileWhole (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    needsWriting = false;
    return true;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;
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
