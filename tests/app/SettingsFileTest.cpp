// The standalone programs' settings file, on real files: the same bytes as JUCE's PropertiesFile
// writes (so either can read the other's file), read back as written, never half replaced, and
// kept where and how the user keeps it.
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace tovrakolt
{
namespace
{
// The tests run against real files in a temporary folder that each test gets for itself.
// optionsFor turns a short name into JUCE options that resolve to that name plus ".settings" in
// this folder, so a test can open the same file several times, through SettingsFile or JUCE's
// PropertiesFile, or prepare it by hand before opening. What a save did is checked from disk, with
// a new object, the raw text or the file's status.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // This runs before the members are destroyed, so the folder and its contents are already gone
    // when temporaryFolder deletes its own path, which would fail on a folder that still holds
    // files.
    ~SettingsFileTest() override { folder.deleteRecursively(); }

    juce::PropertiesFile::Options optionsFor (const juce::String& name) const
    {
        juce::PropertiesFile::Options options;
        options.applicationName = name;
        options.filenameSuffix = ".settings";
        // An absolute path takes the place of JUCE's usual settings location, which keeps the
        // user's own settings out of the tests.
        options.folderName = folder.getFullPathName();
        // A negative delay turns off timed saving, so files change only on an explicit save or on
        // destruction.
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // TemporaryFile only picks an unused path and creates nothing; SetUp makes it a folder. It
    // must be declared before folder, which is initialised from it.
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

    // New objects have to load from disk, and opening the same file with PropertiesFile also
    // checks that JUCE can read what SettingsFile wrote.
    const SettingsFile reread (optionsFor ("Ours"));
    juce::PropertiesFile readByJuce (optionsFor ("Ours"));
    for (const auto& [key, value] : storedValues)
    {
        SCOPED_TRACE (key);
        // The yardstick is JUCE's reading, not the original text: JUCE stores a value that is
        // itself XML as a child element and prints it anew, so audioSetup need not return
        // character for character.
        EXPECT_EQ (reread.getValue (key, "absent"), readByJuce.getValue (key, "absent"));
        // Two missing keys would both give "absent" and compare equal, so presence is checked
        // separately.
        EXPECT_TRUE (reread.containsKey (key));
    }
    EXPECT_EQ (reread.getValue ("disabledMidiInputs"), "USB Keys\nPads & Knobs <2>");
    // Index 1 is filterState, so this depends on the order of storedValues.
    EXPECT_EQ (reread.getValue ("filterState"), storedValues[1].second);
}

TEST_F (SettingsFileTest, changesAreSavedWhenItIsDestroyedAndOnlyThen)
{
    {
        SettingsFile settings (optionsFor ("Ours"));
        settings.setValue ("windowY", 40);
        EXPECT_FALSE (settings.getFile().exists()); // the saving delay is off in these options
    }
    // A second object reads the file, so 40 can only come from the save made as the first one left
    // its scope.
    EXPECT_EQ (SettingsFile (optionsFor ("Ours")).getIntValue ("windowY"), 40);
}

TEST_F (SettingsFileTest, aTargetThatCannotBeReplacedIsLeftAsItWasWithNothingBeside)
{
    const auto blockedByFolder = folder.getChildFile ("a.settings");
    ASSERT_TRUE (blockedByFolder.createDirectory());
    // The last argument is the number of bytes, 4 for "text" without its terminator.
    EXPECT_FALSE (replaceFileWhole (blockedByFolder, "text", 4));
    EXPECT_TRUE (blockedByFolder.isDirectory());

    const auto underAFile = folder.getChildFile ("plain").getChildFile ("b.settings");
    // With "plain" a regular file, nothing can be created beneath it, so this write fails for want
    // of a folder.
    ASSERT_TRUE (underAFile.getParentDirectory().replaceWithText ("a file, not a folder"));
    EXPECT_FALSE (replaceFileWhole (underAFile, "text", 4));

    // The two entries are the folder a.settings and the file plain; a temporary file left behind
    // would make three.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}
// The user's arrangements are kept: a link is written through, permissions stay as they were, and a
// file without write permission is not replaced at all, and says so.
TEST_F (SettingsFileTest, aLinkIsWrittenThroughAndPermissionsAreKept)
{
    const auto elsewhere = folder.getChildFile ("dotfiles").getChildFile ("Ours.settings");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (elsewhere.replaceWithText ("<PROPERTIES/>"));
    ASSERT_EQ (chmod (elsewhere.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("Ours.settings");
    // The call is made on the target and takes the link's path, so Ours.settings in the test
    // folder points to the file in dotfiles.
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));

    SettingsFile settings (optionsFor ("Ours"));
    EXPECT_EQ (settings.whySettingsCannotBeStored(), "");
    settings.setValue ("windowX", 12);
    ASSERT_TRUE (settings.save());

    // Renaming a new file onto the link's path would have left a regular file here.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (SettingsFile (optionsFor ("Ours")).getIntValue ("windowX"), 12);
    struct stat status {};
    ASSERT_EQ (stat (elsewhere.getFullPathName().toRawUTF8(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits.
    EXPECT_EQ (status.st_mode & 07777, 0600u);
}

TEST_F (SettingsFileTest, aReadOnlyFileIsLeftAsItIsAndTheReasonIsGiven)
{
    const auto file = folder.getChildFile ("Ours.settings");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"windowX\" val=\"3\"/></PROPERTIES>"));
    // The folder stays writable, so the system would still allow a rename over this file; the
    // refusal has to come from looking at the file's own permissions.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    SettingsFile settings (optionsFor ("Ours"));
    EXPECT_EQ (settings.getIntValue ("windowX"), 3);
    EXPECT_EQ (settings.whySettingsCannotBeStored(), file.getFullPathName() + " is read-only");
    settings.setValue ("windowX", 12);
    EXPECT_FALSE (settings.save());

    EXPECT_EQ (file.loadFileAsString(), "<PROPERTIES><VALUE name=\"windowX\" val=\"3\"/></PROPERTIES>");
    struct stat status {};
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0444u);
}

TEST_F (SettingsFileTest, aFolderThatCannotBeMadeIsGivenAsTheReason)
{
    ASSERT_TRUE (folder.getChildFile ("config").replaceWithText ("a file, not a folder"));
    auto options = optionsFor ("Ours");
    options.folderName = folder.getChildFile ("config").getFullPathName();

    SettingsFile settings (options);
    // The reason names the folder's path, not the settings file's.
    EXPECT_EQ (settings.whySettingsCannotBeStored(), folder.getChildFile ("config").getFullPathName() + " is not a folder");
    settings.setValue ("windowX", 12);
    EXPECT_FALSE (settings.save());
}

TEST_F (SettingsFileTest, temporaryFilesLeftByAnInterruptedWriteAreRemovedWhenItIsOpened)
{
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto leftover = folder.getChildFile ("Ours_temp1a2b3c4d.settings");
    const auto beingWritten = folder.getChildFile ("Ours_temp99aa.settings"); // another instance's, just now
    // Each name misses the pattern in one way: no hexadecimal digits after "_temp", another
    // program's name, another suffix. All are an hour old, so only their names can save them.
    const std::vector<juce::File> unrelated { folder.getChildFile ("Ours_temp notes.settings"),
                                              folder.getChildFile ("OursFX_temp1a2b.settings"),
                                              folder.getChildFile ("Ours_temp1a2b.txt") };
    for (const auto& file : unrelated)
    {
        ASSERT_TRUE (file.replaceWithText ("kept"));
        ASSERT_TRUE (file.setLastModificationTime (anHourAgo));
    }
    ASSERT_TRUE (leftover.replaceWithText (juce::String::repeatedString ("x", 100000)));
    // Set after writing, since writing would bring the time up to now.
    ASSERT_TRUE (leftover.setLastModificationTime (anHourAgo));
    ASSERT_TRUE (beingWritten.replaceWithText ("in progress"));

    const SettingsFile settings (optionsFor ("Ours"));
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (beingWritten.exists());
    for (const auto& file : unrelated)
        EXPECT_TRUE (file.exists()) << file.getFileName();
}

TEST_F (SettingsFileTest, aHugeOrTooDeeplyNestedFileGivesDefaultsAndAHugeOneIsPutAside)
{
    const auto file = folder.getChildFile ("Ours.settings");
    // The value comes before the nesting, so its absence later shows that nothing is kept from a
    // file that is turned down.
    std::string nested = "<PROPERTIES><VALUE name=\"windowX\" val=\"3\"/>";
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    ASSERT_TRUE (file.replaceWithData (nested.data(), nested.size()));
    {
        const SettingsFile settings (optionsFor ("Ours"));
        EXPECT_FALSE (settings.containsKey ("windowX"));
        EXPECT_EQ (settings.noticeOnOpening(), "");
    }

    juce::String huge ("<PROPERTIES><VALUE name=\"windowX\" val=\"3\"/>");
    // "<JUNK/>" is 7 bytes, so the repeats end at most 6 bytes short of maxBytes, and the 56 bytes
    // around them always push the file over. It is well formed, leaving size as the only ground
    // for refusal.
    huge << juce::String::repeatedString ("<JUNK/>", static_cast<int> (SettingsFile::maxBytes / 7)) << "</PROPERTIES>";
    ASSERT_TRUE (file.replaceWithText (huge));
    const SettingsFile settings (optionsFor ("Ours"));
    EXPECT_FALSE (settings.containsKey ("windowX"));
    const auto aside = folder.getChildFile ("Ours.settings.too-large");
    EXPECT_EQ (aside.loadFileAsString(), huge);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (settings.noticeOnOpening().contains (aside.getFullPathName())) << settings.noticeOnOpening();
}
} // namespace
} // namespace tovrakolt
