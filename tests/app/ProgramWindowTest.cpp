// The built programs, run for real on a private X display: start-up, the settings file, the
// Options menu with its file choosers, and quitting through the window's close button.
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/DesktopSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovrakolt
{
namespace
{
using test::DesktopSession;
using namespace std::chrono_literals;

struct ProgramUnderTest
{
    std::string name; // application name, window title and settings file name
    std::string executable;
    std::function<std::unique_ptr<juce::AudioProcessor>()> createProcessor;
};

void PrintTo (const ProgramUnderTest& program, std::ostream* stream) { *stream << program.name; }

const ProgramUnderTest synthProgram { "TovraKolt", TOVRAKOLT_SYNTH_PROGRAM,
                                      [] { return std::make_unique<TovraKoltAudioProcessor>(); } };
const ProgramUnderTest effectProgram { "TovraKoltFX", TOVRAKOLT_EFFECT_PROGRAM,
                                       [] { return std::make_unique<TovraKoltFXAudioProcessor>(); } };

// Where JUCE's standalone window draws its own title bar (no native title bar): a one-pixel
// border, then a 26-pixel title bar with "Options" at the left and the close button at the right.
constexpr int windowBorder = 1;
constexpr int titleBarHeight = 26;
constexpr int optionsButtonCentreX = 38;
constexpr int fileNameBoxAboveBottom = 62; // in JUCE's file chooser dialog

// Entries of the Options menu, counted in presses of the Down key (the first press highlights the
// first entry; separators are skipped by the menu itself).
enum class OptionsEntry
{
    audioSettings = 1,
    saveState = 2,
    loadState = 3,
    resetToDefault = 4
};

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The state of a processor whose every parameter was moved far from its default.
juce::MemoryBlock changedStateOf (const ProgramUnderTest& program)
{
    auto processor = program.createProcessor();
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
    return stateOf (*processor);
}

juce::PropertiesFile::Options settingsOptions (const ProgramUnderTest& program)
{
    juce::PropertiesFile::Options options;
    options.applicationName = program.name;
    options.filenameSuffix = ".settings";
    options.millisecondsBeforeSaving = -1;
    return options;
}

class ProgramWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (session.isReady()) << session.error();
    }

    // On failure, a screenshot of the screen next to the test program, and the program's output.
    void TearDown() override
    {
        if (! HasFailure() || ! session.isReady())
            return;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        auto name = std::string (test->test_suite_name()) + "." + test->name();
        for (auto& c : name)
            if (c == '/')
                c = '_';
        session.saveScreenshot ((std::filesystem::current_path() / (name + ".png")).string());
        if (pid > 0)
            std::cerr << session.programLog (pid);
    }

    juce::File settingsFile (const ProgramUnderTest& program) const
    {
        return juce::File (session.homeFolder()).getChildFile (".config").getChildFile (program.name + ".settings");
    }

    void writeSettings (const ProgramUnderTest& program, const std::vector<std::pair<juce::String, juce::String>>& values)
    {
        const auto file = settingsFile (program);
        file.deleteFile();
        file.getParentDirectory().createDirectory();
        juce::PropertiesFile settings (file, settingsOptions (program));
        for (const auto& [key, value] : values)
            settings.setValue (key, value);
        ASSERT_TRUE (settings.save());
    }

    std::unique_ptr<juce::PropertiesFile> readSettings (const ProgramUnderTest& program)
    {
        return std::make_unique<juce::PropertiesFile> (settingsFile (program), settingsOptions (program));
    }

    // The state block stored under "filterState", decoded as the shell decodes it.
    juce::MemoryBlock storedState (const ProgramUnderTest& program)
    {
        const auto settings = readSettings (program);
        juce::MemoryBlock block;
        EXPECT_TRUE (settings->containsKey ("filterState"));
        EXPECT_TRUE (block.fromBase64Encoding (settings->getValue ("filterState")));
        return block;
    }

    void start (const ProgramUnderTest& program)
    {
        pid = session.launch (program.executable);
        ASSERT_GT (pid, 0);
        windowId = session.waitForWindow (program.name, 30s);
        ASSERT_FALSE (windowId.empty()) << "no window titled " << program.name << "\n" << session.programLog (pid);
        std::this_thread::sleep_for (1s); // let the first paint and the device start-up settle
    }

    void quitWithCloseButton()
    {
        const auto bounds = session.geometry (windowId);
        ASSERT_TRUE (bounds.has_value());
        ASSERT_TRUE (session.click (bounds->x + bounds->width - windowBorder - 16,
                                    bounds->y + windowBorder + titleBarHeight / 2));
        const auto exitCode = session.waitForExit (pid, 20s);
        ASSERT_TRUE (exitCode.has_value()) << "the program did not quit";
        EXPECT_EQ (*exitCode, 0);
        windowId.clear();
    }

    void chooseFromOptionsMenu (OptionsEntry entry)
    {
        ASSERT_TRUE (session.clickInWindow (windowId, optionsButtonCentreX, windowBorder + titleBarHeight / 2));
        ASSERT_FALSE (session.waitForWindow ("menu", 5s).empty()) << "the Options menu did not open";

        // The menu opens at the pointer; a pointer resting on it would choose where the keys start.
        const auto bounds = session.geometry (windowId);
        ASSERT_TRUE (bounds.has_value());
        ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width - 20, bounds->y + bounds->height - 20));
        std::this_thread::sleep_for (300ms);
        std::vector<std::string> keys (static_cast<std::size_t> (entry), "Down");
        keys.push_back ("Return");
        ASSERT_TRUE (session.pressKeys (keys));
    }

    // Types a full path into the file name box of JUCE's own file chooser (it lies above the row
    // of buttons at the bottom): the first Return takes the path apart into folder and file name,
    // the second confirms the choice.
    void answerFileChooser (const std::string& title, const juce::File& file)
    {
        const auto chooser = session.waitForWindow (title, 15s);
        ASSERT_FALSE (chooser.empty()) << "no file chooser titled " << title;
        std::this_thread::sleep_for (700ms);
        const auto bounds = session.geometry (chooser);
        ASSERT_TRUE (bounds.has_value());
        ASSERT_TRUE (session.clickInWindow (chooser, bounds->width / 2, bounds->height - fileNameBoxAboveBottom));
        ASSERT_TRUE (session.pressKeys ({ "ctrl+a" }));
        ASSERT_TRUE (session.typeText (file.getFullPathName().toStdString()));
        ASSERT_TRUE (session.pressKeys ({ "Return" }));
        std::this_thread::sleep_for (300ms);
        ASSERT_TRUE (session.pressKeys ({ "Return" }));
        ASSERT_TRUE (session.waitForWindowGone (title, 10s)) << "the file chooser stayed open";
    }

    void expectOnlyTheMainWindow (const ProgramUnderTest& program)
    {
        EXPECT_EQ (session.visibleWindowTitles(), std::vector<std::string> { program.name });
    }

    bool showsInputMutedNotification()
    {
        // The notification bar sits right under the title bar and is painted light goldenrod yellow.
        const auto image = session.screenshot (windowId);
        const auto pixel = image.at (windowBorder + 4, windowBorder + titleBarHeight + 15);
        return pixel.r == 250 && pixel.g == 250 && pixel.b == 210;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    DesktopSession session;
    pid_t pid = -1;
    std::string windowId;
};

class EveryProgramWindowTest : public ProgramWindowTest,
                               public ::testing::WithParamInterface<ProgramUnderTest>
{
};

TEST_P (EveryProgramWindowTest, firstRunOpensCentredWindowAndCloseButtonStoresDefaultState)
{
    const auto& program = GetParam();
    ASSERT_FALSE (settingsFile (program).exists());

    start (program);
    expectOnlyTheMainWindow (program);

    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    EXPECT_NEAR (bounds->x + bounds->width / 2, 1600 / 2, 2);
    EXPECT_NEAR (bounds->y + bounds->height / 2, 1000 / 2, 2);

    // Only the effect has an input, so only it mutes it and says so.
    EXPECT_EQ (showsInputMutedNotification(), program.name == "TovraKoltFX");

    quitWithCloseButton();
    ASSERT_TRUE (settingsFile (program).existsAsFile());

    const auto settings = readSettings (program);
    for (const auto* key : { "audioSetup", "shouldMuteInput", "windowX", "windowY" })
        EXPECT_TRUE (settings->containsKey (key)) << key;
    if (program.name == "TovraKoltFX")
    {
        EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput"));
    }
    EXPECT_EQ (settings->getIntValue ("windowX"), bounds->x);
    EXPECT_EQ (settings->getIntValue ("windowY"), bounds->y);

    const auto state = storedState (program);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String (program.name));
    EXPECT_EQ (state, stateOf (*program.createProcessor())); // every parameter at its default
}

TEST_P (EveryProgramWindowTest, stateStoredInSettingsIsAppliedAtStartUp)
{
    const auto& program = GetParam();
    const auto changed = changedStateOf (program);
    writeSettings (program, { { "filterState", changed.toBase64Encoding() } });

    start (program);
    quitWithCloseButton();

    // Had the stored state not been applied, quitting would have stored the defaults.
    EXPECT_EQ (storedState (program), changed);
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, EveryProgramWindowTest, ::testing::Values (synthProgram, effectProgram),
                          [] (const auto& instance) { return instance.param.name; });

TEST_F (ProgramWindowTest, resetToDefaultStateBringsEveryParameterBackToDefault)
{
    writeSettings (synthProgram, { { "filterState", changedStateOf (synthProgram).toBase64Encoding() } });

    start (synthProgram);
    chooseFromOptionsMenu (OptionsEntry::resetToDefault);
    std::this_thread::sleep_for (1s);
    expectOnlyTheMainWindow (synthProgram);
    quitWithCloseButton();

    EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
}

TEST_F (ProgramWindowTest, saveCurrentStateWritesTheStateBlockToTheChosenFile)
{
    const auto changed = changedStateOf (synthProgram);
    writeSettings (synthProgram, { { "filterState", changed.toBase64Encoding() } });
    const auto target = juce::File (session.homeFolder()).getChildFile ("saved.state");

    start (synthProgram);
    chooseFromOptionsMenu (OptionsEntry::saveState);
    answerFileChooser ("Save current state", target);
    ASSERT_TRUE (DesktopSession::waitUntil ([&] { return target.existsAsFile(); }, 10s));

    // The bytes a processor with the same state gives.
    auto reference = synthProgram.createProcessor();
    reference->setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, stateOf (*reference));
    expectOnlyTheMainWindow (synthProgram);

    quitWithCloseButton();
    EXPECT_EQ (readSettings (synthProgram)->getValue ("lastStateFile"), target.getFullPathName());
}

TEST_F (ProgramWindowTest, loadASavedStateAppliesTheChosenFile)
{
    const auto changed = changedStateOf (synthProgram);
    const auto source = juce::File (session.homeFolder()).getChildFile ("my sound.state");
    ASSERT_TRUE (source.replaceWithData (changed.getData(), changed.getSize()));

    start (synthProgram);
    chooseFromOptionsMenu (OptionsEntry::loadState);
    answerFileChooser ("Load a saved state", source);
    std::this_thread::sleep_for (500ms);
    expectOnlyTheMainWindow (synthProgram);
    quitWithCloseButton();

    EXPECT_EQ (storedState (synthProgram), changed);
    EXPECT_EQ (readSettings (synthProgram)->getValue ("lastStateFile"), source.getFullPathName());
}

TEST_F (ProgramWindowTest, foreignOrUnreadableStateFilesChangeNothingAndRaiseNoAlert)
{
    const auto home = juce::File (session.homeFolder());
    const auto effectState = changedStateOf (effectProgram);
    const auto effectFile = home.getChildFile ("effect.state");
    ASSERT_TRUE (effectFile.replaceWithData (effectState.getData(), effectState.getSize()));
    const auto textFile = home.getChildFile ("notes.txt");
    ASSERT_TRUE (textFile.replaceWithText ("not a saved state\n"));

    for (const auto& file : { effectFile, textFile })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        start (synthProgram);
        chooseFromOptionsMenu (OptionsEntry::loadState);
        answerFileChooser ("Load a saved state", file);
        std::this_thread::sleep_for (500ms);
        expectOnlyTheMainWindow (synthProgram);
        quitWithCloseButton();

        EXPECT_EQ (readSettings (synthProgram)->getValue ("lastStateFile"), file.getFullPathName()); // it was chosen
        EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
    }
}

TEST_F (ProgramWindowTest, undecodableOrForeignStoredStateLeavesDefaultsSilently)
{
    const std::vector<std::pair<std::string, juce::String>> storedStates {
        { "text that is no encoding", "this is not a state" },
        { "an encoding of bytes that are no state", juce::MemoryBlock ("VC2!\x05\0\0\0junk", 12).toBase64Encoding() },
        { "the effect's state", changedStateOf (effectProgram).toBase64Encoding() },
    };

    for (const auto& [description, stored] : storedStates)
    {
        SCOPED_TRACE (description);
        writeSettings (synthProgram, { { "filterState", stored } });
        start (synthProgram);
        expectOnlyTheMainWindow (synthProgram);
        quitWithCloseButton();
        EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
    }

    SCOPED_TRACE ("a settings file that is not XML");
    ASSERT_TRUE (settingsFile (synthProgram).replaceWithText ("<PROPERTIES><VALUE name=\"filterState\" val="));
    start (synthProgram);
    expectOnlyTheMainWindow (synthProgram);
    quitWithCloseButton();
    EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
}
} // namespace
} // namespace tovrakolt
