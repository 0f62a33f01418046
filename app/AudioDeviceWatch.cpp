/*
 * Polls the device manager and turns what it finds into status changes. While lostJackSetup holds
 * a setup, a tick only tries to reopen that setup; otherwise it inspects the current device and
 * may enter that mode. All outcomes go through show(), which drops repeats.
 */
#include "app/AudioDeviceWatch.h"

namespace tovrakolt
{
AudioDeviceWatch::AudioDeviceWatch (juce::AudioDeviceManager& deviceManager, std::function<void (const juce::String&)> statusText,
                                    std::function<void (const juce::String&)> reportSentence)
    : devices (deviceManager), status (std::move (statusText)), report (std::move (reportSentence))
{
    // The first check runs here, so both callbacks must be usable before construction ends.
    timerCallback();
    startTimer (500);
}

AudioDeviceWatch::~AudioDeviceWatch() { stopTimer(); }

void AudioDeviceWatch::show (const juce::String& text, const juce::String& sentence)
{
    // An unset shown differs even from an empty text, so the first check always reaches status.
    if (shown == text)
        return;
    shown = text;
    status (text);
    if (sentence.isNotEmpty())
        report (sentence);
}

void AudioDeviceWatch::timerCallback()
{
    if (lostJackSetup)
    {
        // The device list is read afresh: the server may have come back.
        if (auto* type = devices.getCurrentDeviceTypeObject())
            type->scanForDevices();
        const auto error = devices.setAudioDeviceSetup (*lostJackSetup, false);
        if (error.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
            return;
        lostJackSetup.reset();
        show ({}, "connected to the JACK server again");
        return;
    }

    auto* device = devices.getCurrentAudioDevice();
    const auto setup = devices.getAudioDeviceSetup();
    const auto wasOpened = setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty();
    if (device != nullptr && device->getTypeName() == "JACK" && ! device->isOpen() && wasOpened)
    {
        // Storing the setup makes later ticks take the reconnecting branch.
        lostJackSetup = setup;
        devices.closeAudioDevice();
        show (jackLostStatus, "the JACK server went away; the program connects to it again as soon as it runs");
        return;
    }

    // Finding a device is reported only after the no-device status; a normal start just clears the
    // text.
    if (device == nullptr || ! device->isOpen())
        show (noDeviceStatus, "no audio device could be opened; choose one under Options > Audio/MIDI Settings...");
    else
        show ({}, shown == juce::String (noDeviceStatus) ? "playing to " + device->getName() : juce::String());
}
} // namespace tovrakolt
