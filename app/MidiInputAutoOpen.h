#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace tovrakolt
{
// Which MIDI inputs to open: every input that is present, at start-up or when it is plugged in, is
// opened unless the user turned it off in the settings dialog. Turned-off inputs are remembered by
// name, which (unlike the identifier) stays the same when a device is plugged in again.
class MidiInputChoice
{
public:
    using IsOpen = std::function<bool (const juce::String& identifier)>;

    struct Changes
    {
        juce::StringArray toOpen, toClose; // identifiers
    };

    explicit MidiInputChoice (juce::StringArray turnedOffNames = {});

    // The inputs present now: those that appeared are to be opened (unless turned off), those
    // that went away and are still open are to be closed.
    Changes inputsPresent (const juce::Array<juce::MidiDeviceInfo>& present, const IsOpen& isOpen);

    // Called whenever the device setup may have changed: an input that was open and is now closed
    // while present was turned off by the user; one reopened is no longer turned off. Returns
    // whether the turned-off list changed.
    bool openInputsMayHaveChanged (const IsOpen& isOpen);

    const juce::StringArray& turnedOffNames() const { return turnedOff; }

private:
    juce::Array<juce::MidiDeviceInfo> present;
    juce::StringArray openAtLastLook; // identifiers
    juce::StringArray turnedOff;      // names
};

// Keeps a device manager's MIDI inputs opened as MidiInputChoice says, looking for new devices
// twice a second, and stores the turned-off inputs under "disabledMidiInputs" in the settings.
class MidiInputAutoOpen final : private juce::Timer,
                                private juce::ChangeListener
{
public:
    static constexpr const char* settingsKey = "disabledMidiInputs";

    MidiInputAutoOpen (juce::AudioDeviceManager& deviceManager, juce::PropertySet* settings);
    ~MidiInputAutoOpen() override;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isOpen (const juce::String& identifier) const;
    void storeTurnedOff();

    juce::AudioDeviceManager& deviceManager;
    juce::PropertySet* settings;
    MidiInputChoice choice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputAutoOpen)
};
} // namespace tovrakolt
