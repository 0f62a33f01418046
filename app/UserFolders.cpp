#include "app/UserFolders.h"

namespace tovrakolt
{
namespace
{
// The variable's folder when it is set to an absolute path (the rules say to ignore any other),
// else the fallback under the home folder.
juce::File xdgFolder (const char* variable, const char* fallbackInHome)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    if (juce::File::isAbsolutePath (value))
        return juce::File (value);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackInHome);
}
} // namespace

juce::File userPresetFolder (const juce::String& programName)
{
    return xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile (programName).getChildFile ("Presets");
}

juce::File userConfigFolder (const juce::String& programName)
{
    return xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile (programName);
}
} // namespace tovrakolt
