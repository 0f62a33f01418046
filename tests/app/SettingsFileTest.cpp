// The standalone programs' settings file, on real files: the same bytes as JUCE's PropertiesFile
// writes (so either can read the other's file), read back as written, and never half replaced.
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

namespace tovrakolt
{
namespace
{
class SettingsFileTest : public ::testing::Test
{
protected:
    ~SettingsFileTest() override { folder.deleteRecursively(); }

    juce::PropertiesFile::Options optionsFor (const juce::String& name) const
    {
        juce::PropertiesFile::Options options;
        options.applicationName = name;
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile temporaryFolder;
    juce::File folder = temporaryFolder.getFile();
};

// Values of every kind the programs store: XML (the device setup), long text (the sound), several
// lines (turned-off MIDI inputs), numbers, flags, an empty value and text that needs escaping.
const std::vector<std::pair<juce::String, juce::String>> storedValues {
    { "audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"><MIDIINPUT name=\"Keys\"/></DEVICESETUP>" },
    { "filterState", juce::String::repeatedString ("QUJDRA", 400) },
    { "disabledMidiInputs", "USB Keys\nPads & Knobs <2>" },
    { "windowX", "-12" },
    { "shouldMuteInput", "1" },
    { "lastStateFile", "" },
    { "quoted", "\"a\" 'b' & c ü" },
};

TEST_F (SettingsFileTest, writesTheBytesJucesPropertiesFileWritesAndReadsThemBack)
{
    juce::PropertiesFile reference (optionsFor ("Reference"));
    SettingsFile settings (optionsFor ("Ours"));
    for (const auto& [key, value] : storedValues)
    {
        reference.setValue (key, value);
        settings.setValue (key, value);
    }
    ASSERT_TRUE (reference.save());
    ASSERT_TRUE (settings.save());
    EXPECT_EQ (settings.getFile().loadFileAsString(), reference.getFile().loadFileAsString());

    const SettingsFile reread (optionsFor ("Ours"));
    juce::PropertiesFile readByJuce (optionsFor ("Ours"));
    for (const auto& [key, value] : storedValues)
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (reread.getValue (key, "absent"), readByJuce.getValue (key, "absent"));
        EXPECT_TRUE (reread.containsKey (key));
    }
    EXPECT_EQ (reread.getValue ("disabledMidiInputs"), "USB Keys\nPads & Knobs <2>");
    EXPECT_EQ (reread.getValue ("filterState"), storedValues[1].second);
}

TEST_F (SettingsFileTest, changesAreSavedWhenItIsDestroyedAndOnlyThen)
{
    {
        SettingsFile settings (optionsFor ("Ours"));
        settings.setValue ("windowY", 40);
        EXPECT_FALSE (settings.getFile().exists()); // the saving delay is off in these options
    }
    EXPECT_EQ (SettingsFile (optionsFor ("Ours")).getIntValue ("windowY"), 40);
}

TEST_F (SettingsFileTest, aTargetThatCannotBeReplacedIsLeftAsItWasWithNothingBeside)
{
    const auto blockedByFolder = folder.getChildFile ("a.settings");
    ASSERT_TRUE (blockedByFolder.createDirectory());
    EXPECT_FALSE (replaceFileWhole (blockedByFolder, "text", 4));
    EXPECT_TRUE (blockedByFolder.isDirectory());

    const auto underAFile = folder.getChildFile ("plain").getChildFile ("b.settings");
    ASSERT_TRUE (underAFile.getParentDirectory().replaceWithText ("a file, not a folder"));
    EXPECT_FALSE (replaceFileWhole (underAFile, "text", 4));

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}
} // namespace
} // namespace tovrakolt
