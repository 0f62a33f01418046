#include "tests/ardour/ArdourHost.h"

#include "tests/tools/RenderToolRunner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tovrakolt::test
{
namespace
{
constexpr int luaTimeoutSeconds = 120;
// A bounce of a few seconds takes about four, session loading included. Now and then, most often
// on a busy machine, ardour7-export hangs while writing (seen in both formats, never ending within a
// minute) and the same export run again completes, so a hung export is retried as a crashed one is.
constexpr int exportTimeoutSeconds = 25;
constexpr int exportAttempts = 6;

// timeout(1) reports a command ended by a signal as 128 plus the signal's number, and 124 when the
// time ran out.
constexpr int timedOut = 124;
bool crashedOrHung (int exitCode)
{
    return exitCode > 128 || exitCode == timedOut;
}

// Neither plug-in can put out a sample beyond +60 dBFS, let alone one that is not a number; such a
// sample in a bounce was written by the exporter's own damaged memory.
constexpr float beyondAnyPlugin = 1000.0f;

// What is wrong with a bounce file whatever the session holds, or an empty text.
std::string damageIn (const juce::File& output, int length)
{
    if (! output.existsAsFile())
        return "no file";
    const auto audio = readWav (output).audio;
    if (audio.getNumChannels() != 2 || audio.getNumSamples() != length)
        return std::to_string (audio.getNumChannels()) + " channels of " + std::to_string (audio.getNumSamples()) + " samples";
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            if (const auto sample = audio.getSample (channel, i); ! (std::abs (sample) < beyondAnyPlugin))
                return "channel " + std::to_string (channel) + " holds " + std::to_string (sample) + " at sample " + std::to_string (i);
    return {};
}
} // namespace

ArdourHost::ArdourHost (const juce::File& homeFolder, const juce::File& lv2Folder, const juce::File& vst3Folder)
    : home (homeFolder)
{
    // Ardour keeps its configuration, caches and session list under the XDG folders; the LV2 path
    // holds our bundles and the LV2 core bundles (lv2-dev) lilv needs. JUCE inside the plug-ins connects
    // to ":0.0" without a DISPLAY, which may be another test's X server, so it gets one that cannot
    // exist.
    const auto config = home.getChildFile ("config");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("LV2_PATH", (lv2Folder.getFullPathName() + ":/usr/lib/lv2").toRawUTF8(), 1);
    setenv ("DISPLAY", ":65000", 1);

    // The first start of Ardour's window otherwise shows its welcome pages; the Dummy backend is
    // hidden from its engine dialog unless asked for.
    const auto ardourConfig = config.getChildFile ("ardour7");
    ardourConfig.createDirectory();
    ardourConfig.getChildFile (".a7").create();
    ardourConfig.getChildFile ("config").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
        "    <Option name=\"plugin-path-vst3\" value=\"" + vst3Folder.getFullPathName() + "\"/>\n"
        "    <Option name=\"hide-dummy-backend\" value=\"0\"/>\n"
        "  </Config>\n</Ardour>\n");

    // Headless Ardour reads VST3 plug-ins only from its scanner's cache.
    for (const auto& bundle : vst3Folder.findChildFiles (juce::File::findDirectories, false, "*.vst3"))
    {
        const auto scan = run ({ "/usr/lib/ardour7/ardour-vst3-scanner", "-f", bundle.getFullPathName() }, 60);
        if (scan.exitCode != 0)
        {
            problem = "ardour-vst3-scanner failed on " + bundle.getFullPathName().toStdString() + ": " + scan.output;
            return;
        }
    }
    ready = true;
}

ArdourRun ArdourHost::run (const juce::StringArray& command, int timeoutSeconds) const
{
    // The scanner and the session tools find Ardour's libraries only through the wrapper scripts'
    // library path.
    juce::StringArray arguments { "timeout", "--kill-after=10", juce::String (timeoutSeconds),
                                  "env", "LD_LIBRARY_PATH=/usr/lib/ardour7" };
    arguments.addArray (command);
    juce::ChildProcess process;
    ArdourRun result;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start " + command[0].toStdString();
        return result;
    }
    result.output = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish (10000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

ArdourRun ArdourHost::runLua (const juce::String& script) const
{
    const auto file = home.getNonexistentChildFile ("script", ".lua");
    file.replaceWithText ("dofile (\"" TOVRAKOLT_ARDOUR_SESSION_LUA "\")\n" + script);
    return run ({ "ardour7-lua", file.getFullPathName() }, luaTimeoutSeconds);
}

ArdourRun ArdourHost::bounce (const juce::File& sessionFolder, const juce::String& sessionName, const juce::File& output, int length)
{
    ArdourRun result;
    for (int attempt = 0; attempt < exportAttempts; ++attempt)
    {
        output.deleteFile();
        result = run ({ "ardour7-export", "--bitdepth", "float", "--samplerate", "48000", "--output",
                        output.getFullPathName(), sessionFolder.getFullPathName(), sessionName },
                      exportTimeoutSeconds);
        std::string failure;
        if (crashedOrHung (result.exitCode))
            failure = result.exitCode == timedOut ? "hung" : "crashed (exit status " + std::to_string (result.exitCode) + ")";
        else if (const auto damage = result.exitCode == 0 ? damageIn (output, length) : std::string(); ! damage.empty())
            failure = "ended well, but its file is damaged: " + damage;
        if (failure.empty())
            return result;
        ++failuresRetried;
        std::printf ("ardour7-export %s, retry %d; it wrote:\n%s\n", failure.c_str(), failuresRetried, result.output.c_str());
    }
    return result;
}
} // namespace tovrakolt::test
