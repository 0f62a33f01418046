#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
class StandalonePluginHolder;
} // namespace juce

namespace tovrakolt
{
class AudioDeviceWatch;
class MidiInputAutoOpen;
class SettingsFile;

// The desktop application around either program's processor: JUCE's standalone plug-in holder and
// window, the settings file "<name>.settings" (never left half written, keeping the editor's zoom,
// and left as the user keeps it), MIDI inputs opened as they appear, a watch on the audio device
// that reconnects to a JACK server that restarted and, for the synthesizer, the on-screen keyboard
// below the editor. Quitting by signal stores the sound as the window's close button does. What the
// user must know (no display, no audio device, settings that cannot be stored) is said on stderr
// and, where there is a window, in it.
class StandaloneShell final : public juce::JUCEApplication
{
public:
    struct Program
    {
        juce::String name; // application name, window title and settings file name
        juce::String version;
        bool hasKeyboard = false;
    };

    explicit StandaloneShell (Program program);
    ~StandaloneShell() override;

    const juce::String getApplicationName() override { return program.name; }
    const juce::String getApplicationVersion() override { return program.version; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder();

    Program program;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<MidiInputAutoOpen> midiInputs;
    std::unique_ptr<AudioDeviceWatch> audioWatch;
    juce::TimedCallback quitSignalWatch; // turns SIGTERM, SIGINT and SIGHUP into a quit request
    juce::TimedCallback heldWindowEvents; // hands JUCE window events Xlib has read but not passed on
};
} // namespace tovrakolt
