#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

namespace tovrakolt
{
class SettingsFile;

// Where a program keeps the zoom its player chose for the editor, as a factor (1.5 for 150 %): in
// the standalone program's settings file while that program runs, or else, in a plug-in, in a
// small file of the plug-ins' own, <XDG config folder>/<program>/plugin.settings.
class ZoomSetting
{
public:
    // The standalone program hands over its settings when it starts and takes them back (nullptr)
    // before it ends.
    static void keepInStandaloneSettings (juce::PropertySet* settings);

    explicit ZoomSetting (const juce::String& programName);
    ~ZoomSetting();

    // Nothing when no zoom was ever chosen, or when the stored text is no number.
    std::optional<float> load() const;
    void store (float zoom);

private:
    juce::PropertySet* settings;
    std::unique_ptr<SettingsFile> pluginSettings;

    JUCE_DECLARE_NON_COPYABLE (ZoomSetting)
};
} // namespace tovrakolt
