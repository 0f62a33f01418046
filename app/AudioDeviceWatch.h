#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <optional>

namespace tovrakolt
{
// Keeps the user told about the audio device of a standalone program, and keeps it playing where
// it can. Without any device open it says so. When the JACK server the program plays to goes away
// (JUCE then closes the device and leaves it so), it says so and connects to the server again as
// soon as one of the same name runs, with the same ports. Checks twice a second on the message
// thread.
class AudioDeviceWatch final : private juce::Timer
{
public:
    // `status` gets a short text for the window (empty when all is well); `report` a sentence for
    // the terminal whenever the state changes.
    AudioDeviceWatch (juce::AudioDeviceManager& deviceManager, std::function<void (const juce::String&)> status,
                      std::function<void (const juce::String&)> report);
    ~AudioDeviceWatch() override;

    static constexpr const char* noDeviceStatus = "No audio device: see Options";
    static constexpr const char* jackLostStatus = "JACK server gone: reconnecting";

private:
    void timerCallback() override;
    void show (const juce::String& text, const juce::String& sentence);

    juce::AudioDeviceManager& devices;
    std::function<void (const juce::String&)> status, report;
    std::optional<juce::AudioDeviceManager::AudioDeviceSetup> lostJackSetup;
    std::optional<juce::String> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceWatch)
};
} // namespace tovrakolt
