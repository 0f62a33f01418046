#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Debian's Ardour 7, headless, in a folder of its own: its own configuration (never the user's
// ~/.config/ardour7), the Dummy backend at 48 kHz, our LV2 bundles on its LV2 path and our VST3
// bundles in its scanner's cache.
namespace tovrakolt::test
{
struct ArdourRun
{
    int exitCode = -1;
    std::string output; // standard output and error together
};

class ArdourHost
{
public:
    ArdourHost (const juce::File& home, const juce::File& lv2Folder, const juce::File& vst3Folder);

    // Whether the VST3 scan succeeded; what went wrong otherwise.
    bool isReady() const noexcept { return ready; }
    const std::string& error() const noexcept { return problem; }

    // Runs the script in ardour7-lua, after the test's session functions (tests/ardour/session.lua).
    ArdourRun runLua (const juce::String& script) const;

    // Bounces the session's range from its master bus into a 32-bit float WAV file of `length`
    // stereo samples, without normalising, dither or fades. Ardour 7.3's exporter sometimes aborts
    // while tearing down after the file is written, sometimes hangs, and now and then ends well
    // without a file or with a file its own heap damage has scribbled over (samples of 1e27 in
    // one channel while the other is exact). Such runs are retried and counted; a bounce that is
    // merely different from what a test expects is never retried.
    ArdourRun bounce (const juce::File& sessionFolder, const juce::String& sessionName, const juce::File& output, int length);
    int exporterFailuresRetried() const noexcept { return failuresRetried; }

private:
    ArdourRun run (const juce::StringArray& command, int timeoutSeconds) const;

    juce::File home;
    bool ready = false;
    std::string problem;
    int failuresRetried = 0;
};
} // namespace tovrakolt::test
