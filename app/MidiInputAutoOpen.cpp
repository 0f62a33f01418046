#include "app/MidiInputAutoOpen.h"

namespace tovrakolt
{
MidiInputChoice::MidiInputChoice (juce::StringArray turnedOffNames)
    : turnedOff (std::move (turnedOffNames))
{
    turnedOff.removeEmptyStrings();
    turnedOff.removeDuplicates (false);
}

MidiInputChoice::Changes MidiInputChoice::inputsPresent (const juce::Array<juce::MidiDeviceInfo>& nowPresent,
                                                         const IsOpen& isOpen)
{
    Changes changes;
    for (const auto& device : nowPresent)
        if (! present.contains (device) && ! turnedOff.contains (device.name) && ! isOpen (device.identifier))
            changes.toOpen.add (device.identifier);

    // A device that went away leaves a dead input behind; it must be closed, or the same device
    // plugged in again would count as open and never be reopened.
    for (const auto& device : present)
        if (! nowPresent.contains (device) && isOpen (device.identifier))
            changes.toClose.add (device.identifier);

    present = nowPresent;
    return changes;
}

bool MidiInputChoice::openInputsMayHaveChanged (const IsOpen& isOpen)
{
    const auto before = turnedOff;
    juce::StringArray openNow;
    for (const auto& device : present)
    {
        const auto wasOpen = openAtLastLook.contains (device.identifier);
        const auto nowOpen = isOpen (device.identifier);
        if (nowOpen)
            openNow.add (device.identifier);

        // Only a change seen here is the user's: an input that never opened was not turned off.
        if (wasOpen && ! nowOpen)
            turnedOff.addIfNotAlreadyThere (device.name);
        else if (! wasOpen && nowOpen)
            turnedOff.removeString (device.name);
    }
    openAtLastLook = openNow;
    return turnedOff != before;
}

MidiInputAutoOpen::MidiInputAutoOpen (juce::AudioDeviceManager& manager, juce::PropertySet* settingsToUse)
    : deviceManager (manager),
      settings (settingsToUse),
      choice (settings != nullptr ? juce::StringArray::fromLines (settings->getValue (settingsKey)) : juce::StringArray())
{
    deviceManager.addChangeListener (this);
    timerCallback();
    startTimer (500);
}

MidiInputAutoOpen::~MidiInputAutoOpen()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
}

bool MidiInputAutoOpen::isOpen (const juce::String& identifier) const
{
    return deviceManager.isMidiInputDeviceEnabled (identifier);
}

void MidiInputAutoOpen::timerCallback()
{
    const auto isOpenNow = [this] (const juce::String& identifier) { return isOpen (identifier); };
    const auto changes = choice.inputsPresent (juce::MidiInput::getAvailableDevices(), isOpenNow);
    for (const auto& identifier : changes.toClose)
        deviceManager.setMidiInputDeviceEnabled (identifier, false);
    for (const auto& identifier : changes.toOpen)
        deviceManager.setMidiInputDeviceEnabled (identifier, true);

    // Take in what was just opened before any change message, so it is not mistaken for the user's.
    if (choice.openInputsMayHaveChanged (isOpenNow))
        storeTurnedOff();
}

void MidiInputAutoOpen::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (choice.openInputsMayHaveChanged ([this] (const juce::String& identifier) { return isOpen (identifier); }))
        storeTurnedOff();
}

void MidiInputAutoOpen::storeTurnedOff()
{
    if (settings == nullptr)
        return;
    if (choice.turnedOffNames().isEmpty())
        settings->removeValue (settingsKey);
    else
        settings->setValue (settingsKey, choice.turnedOffNames().joinIntoString ("\n"));
}
} // namespace tovrakolt
