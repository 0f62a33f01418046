/*
 * Loads and stores one zoom factor through a property set picked at construction: the one
 * registered by the standalone program, or else a settings file the object opens and owns.
 * Registration affects only objects constructed after it, and a registered set must outlive those
 * using it.
 */
#include "app/ZoomSetting.h"

#include "app/SettingsFile.h"
#include "app/UserFolders.h"

namespace tovrakolt
{
namespace
{
constexpr const char* zoomKey = "zoom";

// Set only by the standalone program, on the message thread; plug-ins never see one.
juce::PropertySet* standaloneSettings = nullptr;

std::unique_ptr<SettingsFile> openPluginSettings (const juce::String& programName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "plugin";
    options.filenameSuffix = ".settings";
    options.folderName = userConfigFolder (programName).getFullPathName();
    options.millisecondsBeforeSaving = 500; // a corner dragged changes the zoom many times a second
    return std::make_unique<SettingsFile> (options);
}
} // namespace

void ZoomSetting::keepInStandaloneSettings (juce::PropertySet* settings)
{
    standaloneSettings = settings;
}

// Members initialise in the header's order, so settings must stay declared before pluginSettings,
// whose initialiser tests it.
ZoomSetting::ZoomSetting (const juce::String& programName)
    : settings (standaloneSettings),
      pluginSettings (settings == nullptr ? openPluginSettings (programName) : nullptr)
{
    if (settings == nullptr)
        settings = pluginSettings.get();
}

// Defined here because the unique_ptr's deleter needs the complete SettingsFile.
ZoomSetting::~ZoomSetting() = default;

std::optional<float> ZoomSetting::load() const
{
    const auto text = settings->getValue (zoomKey).trim();
    // getFloatValue() gives 0 for text without a number; signs and commas fail the character test,
    // so "1,5" yields nothing.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.getFloatValue() <= 0.0f)
        return std::nullopt;
    return text.getFloatValue();
}

void ZoomSetting::store (float zoom)
{
    settings->setValue (zoomKey, juce::String (zoom, 2));
}
} // namespace tovrakolt
