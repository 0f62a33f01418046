// The built programs, run for real on a private X display: start-up, the settings file, the
// Options menu with its file choosers, the keyboard strip's switch, the synthesizer's tunings, and
// quitting through the window's close button or by signal.
#include "app/KeyboardStrip.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/DesktopSession.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <csignal>
#include <memory>
#include <sys/stat.h>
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
constexpr int buttonRowAboveBottom = 23;    // its Open and Cancel buttons
constexpr int openButtonLeftOfRight = 45;

// Entries of the Options menu, counted in presses of the Down key (the first press highlights the
// first entry; separators are skipped by the menu itself).
enum class OptionsEntry
{
    audioSettings = 1,
    saveState = 2,
    loadState = 3,
    resetToDefault = 4,
    showKeyboard = 5, // the synthesizer only from here on
    tuning = 6,
    equalTemperament = 7,
    tempo = 5, // the effect only
    zoom = 9   // the synthesizer's, after "MIDI controllers"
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

// A synthesizer state block whose XML nests its elements that deep.
juce::MemoryBlock nestedStateBlock (int depth)
{
    std::string text = "<TovraKolt>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    juce::MemoryOutputStream block;
    block.write ("VC2!", 4);
    block.writeInt (static_cast<int> (text.size()));
    block.write (text.data(), text.size());
    block.writeByte (0);
    return block.getMemoryBlock();
}

class ProgramWindowTest : public ::testing::Test
{
protected:
    ProgramWindowTest() = default;
    ProgramWindowTest (int screenWidth, int screenHeight) : session (screenWidth, screenHeight) {}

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

    void expectCentredOnScreen()
    {
        const auto bounds = session.geometry (windowId);
        ASSERT_TRUE (bounds.has_value());
        EXPECT_NEAR (bounds->x + bounds->width / 2, 1600 / 2, 2);
        EXPECT_NEAR (bounds->y + bounds->height / 2, 1000 / 2, 2);
    }

    int windowHeight()
    {
        const auto bounds = session.geometry (windowId);
        return bounds ? bounds->height : -1;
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

    // The entry, then in its sub-menu (opened with Right) the further keys given.
    void chooseFromOptionsMenu (OptionsEntry entry, const std::vector<std::string>& inSubMenu = {})
    {
        ASSERT_TRUE (session.clickInWindow (windowId, optionsButtonCentreX, windowBorder + titleBarHeight / 2));
        ASSERT_FALSE (session.waitForWindow ("menu", 5s).empty()) << "the Options menu did not open";

        // The menu opens at the pointer; a pointer resting on it would choose where the keys start.
        const auto bounds = session.geometry (windowId);
        ASSERT_TRUE (bounds.has_value());
        ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width - 20, bounds->y + bounds->height - 20));
        std::this_thread::sleep_for (300ms);
        std::vector<std::string> keys (static_cast<std::size_t> (entry), "Down");
        if (! inSubMenu.empty())
        {
            keys.push_back ("Right");
            keys.insert (keys.end(), inSubMenu.begin(), inSubMenu.end());
        }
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

    // Waits for a message box with this title and answers it with Return, the pointer resting on it.
    void dismissMessageBox (const std::string& title)
    {
        const auto box = session.waitForWindow (title, 10s);
        ASSERT_FALSE (box.empty()) << "no message box titled " << title;
        const auto bounds = session.geometry (box);
        ASSERT_TRUE (bounds.has_value());
        ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width / 2, bounds->y + 10));
        std::this_thread::sleep_for (300ms);
        ASSERT_TRUE (session.pressKeys ({ "Return" }));
        ASSERT_TRUE (session.waitForWindowGone (title, 10s)) << "the message box stayed open";
    }

    bool programSaid (const std::string& text) const { return session.programLog (pid).find (text) != std::string::npos; }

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
    expectCentredOnScreen();
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());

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
        { "a sound nested 100,000 levels deep", nestedStateBlock (100000).toBase64Encoding() },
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

namespace tovrakolt
{
namespace
{
// Xlib may read a click or key into its own queue while the program waits for the server during a
// repaint (as when the pointer has just entered a button); the program must still handle it at
// once, not when the mouse next moves. Without that, about one click in ten here waited, so
// fifteen in a row show it.
TEST_F (ProgramWindowTest, clicksAndKeysAreHandledWhileThePointerRests)
{
    start (synthProgram);
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    for (int attempt = 0; attempt < 15; ++attempt)
    {
        SCOPED_TRACE ("click " + std::to_string (attempt + 1));
        ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width / 2, bounds->y + bounds->height / 2));
        ASSERT_TRUE (session.clickInWindow (windowId, optionsButtonCentreX, windowBorder + titleBarHeight / 2));
        ASSERT_FALSE (session.waitForWindow ("menu", 2s).empty()) << "the Options menu did not open";
        ASSERT_TRUE (session.pressKeys ({ "Escape" }));
        ASSERT_TRUE (session.waitForWindowGone ("menu", 2s)) << "the Options menu did not close";
    }
    quitWithCloseButton();
}

TEST_F (ProgramWindowTest, optionsMenuShowsAndHidesTheKeyboardStripAndTheChoiceIsKept)
{
    start (synthProgram);
    const auto withStrip = windowHeight();

    // At least four octaves in sight: five black keys each, counted along a row through them as
    // dark runs of a black key's width (the strip's dark panel beside the keys is far wider).
    const auto image = session.screenshot (windowId);
    const auto row = image.height - windowBorder - KeyboardStrip::height + 15;
    int blackKeys = 0, run = 0;
    for (int x = 0; x <= image.width; ++x)
    {
        const auto p = image.at (x, row); // -1s past the right edge end the last run
        if (p.r >= 0 && p.r < 80 && p.g < 80 && p.b < 80)
        {
            ++run;
            continue;
        }
        blackKeys += (run >= 6 && run < 20) ? 1 : 0;
        run = 0;
    }
    EXPECT_GE (blackKeys, 4 * 5);

    chooseFromOptionsMenu (OptionsEntry::showKeyboard);
    ASSERT_TRUE (DesktopSession::waitUntil ([&] { return windowHeight() == withStrip - KeyboardStrip::height; }, 5s))
        << "the window is " << windowHeight() << " pixels high";
    quitWithCloseButton();
    EXPECT_FALSE (readSettings (synthProgram)->getBoolValue ("showKeyboard", true));

    start (synthProgram);
    EXPECT_EQ (windowHeight(), withStrip - KeyboardStrip::height) << "the strip came back at the next start";
    chooseFromOptionsMenu (OptionsEntry::showKeyboard);
    ASSERT_TRUE (DesktopSession::waitUntil ([&] { return windowHeight() == withStrip; }, 5s));
    quitWithCloseButton();
    EXPECT_TRUE (readSettings (synthProgram)->getBoolValue ("showKeyboard", false));
}

// A right-click on a knob or its caption opens its MIDI learn menu; its first entry sets the knob
// waiting for a controller, which its outline shows.
TEST_F (ProgramWindowTest, rightClickingAKnobOpensItsLearnMenuAndItsFirstEntryLearns)
{
    start (synthProgram);
    // The Cutoff knob, in the editor's first row; the editor lies below the title bar.
    const juce::Point<int> editorOrigin { windowBorder, windowBorder + titleBarHeight };
    const juce::Rectangle<int> cutoffSlider { 402, 34, 95, 79 };
    const auto outline = editorOrigin + juce::Point<int> { cutoffSlider.getX() + 1, cutoffSlider.getCentreY() };
    const auto showsOutline = [&]
    {
        const auto p = session.screenshot (windowId).at (outline.x, outline.y);
        const auto& c = palette::learning;
        return std::abs (p.r - c.getRed()) <= 8 && std::abs (p.g - c.getGreen()) <= 8 && std::abs (p.b - c.getBlue()) <= 8;
    };
    EXPECT_FALSE (showsOutline());

    // The caption under the knob opens the same menu.
    const auto caption = editorOrigin + juce::Point<int> { cutoffSlider.getCentreX(), cutoffSlider.getBottom() + 6 };
    ASSERT_TRUE (session.clickInWindow (windowId, caption.x, caption.y, 3));
    ASSERT_FALSE (session.waitForWindow ("menu", 5s).empty()) << "no learn menu from the knob's caption";
    ASSERT_TRUE (session.pressKeys ({ "Escape" }));
    ASSERT_TRUE (session.waitForWindowGone ("menu", 5s));

    const auto knobCentre = editorOrigin + cutoffSlider.getCentre();
    ASSERT_TRUE (session.clickInWindow (windowId, knobCentre.x, knobCentre.y, 3));
    ASSERT_FALSE (session.waitForWindow ("menu", 5s).empty()) << "the learn menu did not open";

    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width - 20, bounds->y + bounds->height - 20));
    std::this_thread::sleep_for (300ms);
    ASSERT_TRUE (session.pressKeys ({ "Down", "Return" }));
    ASSERT_TRUE (session.waitForWindowGone ("menu", 5s)) << "the learn menu stayed open";
    EXPECT_TRUE (DesktopSession::waitUntil (showsOutline, 5s)) << "the knob shows no outline while it learns";
    quitWithCloseButton();
}

// The grey level of a screenshot's pixel; outside the picture, the nearest pixel's.
double greyAt (const test::Screenshot& image, int x, int y)
{
    const auto pixel = image.at (std::clamp (x, 0, image.width - 1), std::clamp (y, 0, image.height - 1));
    return (pixel.r + pixel.g + pixel.b) / 3.0;
}

// The picture at (left, top) of the given size, scaled by `zoom` with an average over each of its
// pixels' areas, as grey levels: what the eye sees of a larger picture at the smaller size.
std::vector<double> shrunk (const test::Screenshot& image, int left, int top, int width, int height, float zoom)
{
    std::vector<double> grey;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double sum = 0.0;
            int count = 0;
            for (int sy = (int) std::floor (y * zoom); sy < (int) std::ceil ((y + 1) * zoom); ++sy)
                for (int sx = (int) std::floor (x * zoom); sx < (int) std::ceil ((x + 1) * zoom); ++sx, ++count)
                    sum += greyAt (image, left + sx, top + sy);
            grey.push_back (sum / count);
        }
    return grey;
}

// How sharp a picture's edges are: the mean square step between neighbouring pixels. An edge drawn
// anew at a larger size steps within a pixel; one stretched from a smaller picture ramps over
// several pixels, which squares to less.
template <typename GreyAt>
double edgeSharpness (int width, int height, GreyAt&& grey)
{
    double sum = 0.0;
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x)
            sum += juce::square (grey (x + 1, y) - grey (x, y)) + juce::square (grey (x, y + 1) - grey (x, y));
    return sum / (width * height);
}

// A screen on which the synthesizer's window fits at twice its size, so that no zoom is made
// smaller to fit it.
class LargeScreenWindowTest : public ProgramWindowTest
{
protected:
    LargeScreenWindowTest() : ProgramWindowTest (2000, 1700) {}
};

// Zoom in the Options menu scales the whole window, keyboard strip included, drawn anew at its
// size rather than stretched, and the window opens at that zoom the next time.
TEST_F (LargeScreenWindowTest, theZoomChosenInTheOptionsMenuScalesTheWindowAndIsKept)
{
    const auto editorSize = [&]
    {
        const auto bounds = session.geometry (windowId);
        return bounds ? juce::Point<int> { bounds->width - 2 * windowBorder, bounds->height - 2 * windowBorder - titleBarHeight }
                      : juce::Point<int>();
    };

    // The editor's picture inside the window's frame.
    const auto editorLeft = windowBorder, editorTop = windowBorder + titleBarHeight;

    start (synthProgram);
    const auto atFullSize = editorSize();
    ASSERT_GT (atFullSize.x, 0);
    const auto atFullZoom = session.screenshot (windowId);
    ASSERT_TRUE (atFullZoom.isValid());
    const auto fullZoomGrey = [&] (int x, int y) { return greyAt (atFullZoom, editorLeft + x, editorTop + y); };

    // The sub-menu opens with its first zoom, 75 %, highlighted; 150 % is three further down.
    for (const auto& [downs, zoom] : { std::pair { 3, 1.5f }, std::pair { 4, 2.0f } })
    {
        SCOPED_TRACE (zoom);
        chooseFromOptionsMenu (OptionsEntry::zoom, std::vector<std::string> (static_cast<std::size_t> (downs), "Down"));
        const auto expected = juce::Point<int> { juce::roundToInt (static_cast<float> (atFullSize.x) * zoom),
                                                 juce::roundToInt (static_cast<float> (atFullSize.y) * zoom) };
        EXPECT_TRUE (DesktopSession::waitUntil ([&] { return std::abs (editorSize().x - expected.x) <= 1 && std::abs (editorSize().y - expected.y) <= 1; }, 5s))
            << "the window shows " << editorSize().x << " x " << editorSize().y << ", not " << expected.x << " x " << expected.y;

        // The editor, header, knobs and keyboard strip, is the same picture at the larger size:
        // shrunk back, it is the picture at 100 %. The screen shows the part of the window on it.
        std::this_thread::sleep_for (500ms);
        const auto zoomed = session.screenshot (windowId);
        ASSERT_TRUE (zoomed.isValid());
        const auto shown = juce::Point<int> { std::min (atFullSize.x, (int) ((zoomed.width - editorLeft) / zoom)),
                                              std::min (atFullSize.y, (int) ((zoomed.height - editorTop) / zoom)) };
        ASSERT_GT (shown.x * shown.y, atFullSize.x * atFullSize.y / 2) << "too little of the window is on the screen";
        const auto back = shrunk (zoomed, editorLeft, editorTop, shown.x, shown.y, zoom);
        double difference = 0.0;
        for (int y = 0; y < shown.y; ++y)
            for (int x = 0; x < shown.x; ++x)
                difference += std::abs (back[(std::size_t) (y * shown.x + x)] - fullZoomGrey (x, y));
        EXPECT_LT (difference / (shown.x * shown.y), 6.0) << "shrunk back, the zoomed editor is not the editor at 100 %";

        // Drawn anew, not stretched: its edges are sharper than those of the 100 % picture stretched
        // to the same size.
        const auto width = (int) (shown.x * zoom), height = (int) (shown.y * zoom);
        const auto drawn = edgeSharpness (width, height, [&] (int x, int y) { return greyAt (zoomed, editorLeft + x, editorTop + y); });
        const auto stretched = edgeSharpness (width, height, [&] (int x, int y)
                                              {
                                                  const auto fx = (x + 0.5) / zoom - 0.5, fy = (y + 0.5) / zoom - 0.5;
                                                  const auto x0 = (int) std::floor (fx), y0 = (int) std::floor (fy);
                                                  const auto ax = fx - x0, ay = fy - y0;
                                                  return (1 - ay) * ((1 - ax) * fullZoomGrey (x0, y0) + ax * fullZoomGrey (x0 + 1, y0))
                                                         + ay * ((1 - ax) * fullZoomGrey (x0, y0 + 1) + ax * fullZoomGrey (x0 + 1, y0 + 1));
                                              });
        EXPECT_GT (drawn, 1.2 * stretched) << "the zoomed editor looks stretched, not drawn at its size";
    }
    // Grown from its top left corner, the window's close button now lies past the screen's edge.
    session.terminate (pid);
    ASSERT_TRUE (session.waitForWindowGone (synthProgram.name, 10s));

    start (synthProgram);
    EXPECT_NEAR (editorSize().x, atFullSize.x * 2, 1) << "the zoom came back at the next start";
    EXPECT_NEAR (editorSize().y, atFullSize.y * 2, 1);
    quitWithCloseButton();
}

// Ctrl+Z in the window takes a Randomize back; Ctrl+Y brings it again.
TEST_F (ProgramWindowTest, ctrlZUndoesARandomizeAndCtrlYRedoesIt)
{
    const auto defaults = stateOf (*synthProgram.createProcessor());
    // The Randomize button, in the editor's first column below the oscillators.
    const juce::Point<int> randomize { windowBorder + 48, windowBorder + titleBarHeight + 449 };
    const auto randomizeThen = [&] (const std::vector<std::string>& keys)
    {
        start (synthProgram);
        ASSERT_TRUE (session.clickInWindow (windowId, randomize.x, randomize.y));
        std::this_thread::sleep_for (300ms);
        if (! keys.empty())
        {
            ASSERT_TRUE (session.pressKeys (keys));
        }
        std::this_thread::sleep_for (300ms);
        quitWithCloseButton();
    };

    randomizeThen ({});
    const auto randomized = storedState (synthProgram);
    ASSERT_NE (randomized, defaults) << "the click did not randomize the sound";

    randomizeThen ({ "ctrl+z" });
    EXPECT_EQ (storedState (synthProgram), randomized) << "Ctrl+Z did not take the Randomize back";

    randomizeThen ({ "ctrl+z", "ctrl+y" });
    EXPECT_NE (storedState (synthProgram), randomized) << "Ctrl+Y did not bring the Randomize back";
}

// Dragging the window's bottom-right corner zooms the editor with its proportions kept, and the
// window opens at that zoom the next time.
TEST_F (LargeScreenWindowTest, draggingTheWindowsCornerZoomsItAndTheZoomIsKept)
{
    const auto windowSize = [&]
    {
        const auto bounds = session.geometry (windowId);
        return bounds ? juce::Point<int> { bounds->width, bounds->height } : juce::Point<int>();
    };
    const auto editorAspect = [&]
    {
        const auto size = windowSize();
        return (double) (size.x - 2 * windowBorder) / (double) (size.y - 2 * windowBorder - titleBarHeight);
    };

    start (synthProgram);
    const auto before = windowSize();
    const auto aspect = editorAspect();
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    // The corner, a few pixels inside the window's border; dragged out by a quarter of the width.
    const juce::Point<int> corner { bounds->x + bounds->width - windowBorder - 4, bounds->y + bounds->height - windowBorder - 4 };
    ASSERT_TRUE (session.pressMouse (corner.x, corner.y));
    for (int step = 1; step <= 10; ++step)
    {
        ASSERT_TRUE (session.moveMouse (corner.x + step * before.x / 40, corner.y + step * 10));
        std::this_thread::sleep_for (30ms);
    }
    ASSERT_TRUE (session.releaseMouse());

    ASSERT_TRUE (DesktopSession::waitUntil ([&] { return windowSize().x > before.x * 6 / 5; }, 5s))
        << "the window is " << windowSize().x << " wide after the drag, " << before.x << " before";
    EXPECT_NEAR (editorAspect(), aspect, 0.01) << "the editor's proportions changed";
    const auto dragged = windowSize();

    session.terminate (pid);
    ASSERT_TRUE (session.waitForWindowGone (synthProgram.name, 10s));
    start (synthProgram);
    EXPECT_NEAR (windowSize().x, dragged.x, 2) << "the zoom came back at the next start";
    EXPECT_NEAR (windowSize().y, dragged.y, 2);
    session.terminate (pid);
}

// The player's own sounds follow the factory bank in the header's sound menu; choosing one loads it.
TEST_F (ProgramWindowTest, theHeadersSoundMenuListsAndLoadsThePlayersOwnSounds)
{
    const auto mine = changedStateOf (synthProgram);
    const auto folder = juce::File (session.homeFolder()).getChildFile (".local/share/TovraKolt/Presets");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Mine.tkpreset").replaceWithData (mine.getData(), mine.getSize()));
    const auto factorySounds = synthProgram.createProcessor()->getNumPrograms();

    start (synthProgram);
    // The sound's name, in the header right of the logo.
    ASSERT_TRUE (session.clickInWindow (windowId, windowBorder + 350, windowBorder + titleBarHeight + 17));
    ASSERT_FALSE (session.waitForWindow ("menu", 5s).empty()) << "the sound menu did not open";
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width - 20, bounds->y + bounds->height - 20));
    std::this_thread::sleep_for (300ms);
    // The first press highlights the bank's first sound; the menu skips its headings, "User" too.
    std::vector<std::string> keys ((std::size_t) factorySounds + 1, "Down");
    keys.push_back ("Return");
    ASSERT_TRUE (session.pressKeys (keys));
    ASSERT_TRUE (session.waitForWindowGone ("menu", 5s)) << "the sound menu stayed open";
    quitWithCloseButton();
    EXPECT_EQ (storedState (synthProgram), mine) << "the player's sound was not loaded from the menu";
}

// The effect's Tempo... entry takes a number of beats per minute, limited to 20 .. 300, keeps it in
// the settings file and offers it again the next time; anything but a number changes nothing.
TEST_F (ProgramWindowTest, theEffectsTempoIsSetFromTheOptionsMenuAndKept)
{
    const struct
    {
        const char* typed;
        double kept;
    } entries[] = { { "95", 95.0 }, { "fast", 95.0 }, { "400", 300.0 }, { "72.5", 72.5 } };

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.typed);
        start (effectProgram);
        chooseFromOptionsMenu (OptionsEntry::tempo);
        const auto dialog = session.waitForWindow ("Tempo", 10s);
        ASSERT_FALSE (dialog.empty()) << "no Tempo dialog";
        std::this_thread::sleep_for (500ms);
        const auto bounds = session.geometry (dialog);
        ASSERT_TRUE (bounds.has_value());
        ASSERT_TRUE (session.moveMouse (bounds->x + bounds->width / 2, bounds->y + 10));
        ASSERT_TRUE (session.typeText (entry.typed));
        ASSERT_TRUE (session.pressKeys ({ "Return" }));
        ASSERT_TRUE (session.waitForWindowGone ("Tempo", 10s)) << "the Tempo dialog stayed open";
        quitWithCloseButton();
        EXPECT_EQ (readSettings (effectProgram)->getDoubleValue ("tempo", 0.0), entry.kept);
    }
}

// A settings file the program cannot use, made in the fresh HOME before the program starts.
struct UnusableSettings
{
    std::string description;
    std::function<void (const juce::File& settingsFile)> make;
    bool canBeRewritten; // false: the program cannot store its settings at all
};

void PrintTo (const UnusableSettings& settings, std::ostream* stream) { *stream << settings.description; }

// The text of a settings file with a stored window position and a changed sound.
juce::String validSettingsText()
{
    juce::XmlElement properties ("PROPERTIES");
    for (const auto& [key, value] : { std::pair<juce::String, juce::String> { "windowX", "10" }, { "windowY", "10" },
                                      { "filterState", changedStateOf (synthProgram).toBase64Encoding() } })
    {
        auto* entry = properties.createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);
        entry->setAttribute ("val", value);
    }
    return properties.toString();
}

// Writes the bytes in place of the settings file.
void replaceSettings (const juce::File& file, const void* bytes, std::size_t size)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytes, size));
}

const UnusableSettings unusableSettings[] {
    { "empty", [] (const juce::File& file) { replaceSettings (file, "", 0); }, true },
    { "truncated in the stored sound",
      [] (const juce::File& file)
      {
          const auto text = validSettingsText().toStdString();
          replaceSettings (file, text.data(), text.size() / 2);
      },
      true },
    { "random bytes",
      [] (const juce::File& file)
      {
          juce::MemoryBlock bytes (4096);
          juce::Random random (17);
          random.fillBitsRandomly (bytes.getData(), bytes.getSize());
          replaceSettings (file, bytes.getData(), bytes.getSize());
      },
      true },
    { "binary properties claiming two billion entries",
      [] (const juce::File& file) { replaceSettings (file, "PROP\xff\xff\xff\x7f\x05\0\0\0ab", 14); }, true },
    { "compressed properties that are no compressed data",
      [] (const juce::File& file) { replaceSettings (file, "CPRP\x1f\x8b\x08\0garbage", 15); }, true },
    { "a folder in the settings file's place",
      [] (const juce::File& file) { ASSERT_TRUE (file.createDirectory()); }, false },
    { "a file in the settings folder's place",
      [] (const juce::File& file) { ASSERT_TRUE (file.getParentDirectory().replaceWithText ("not a folder\n")); }, false },
};

class UnusableSettingsTest : public ProgramWindowTest,
                             public ::testing::WithParamInterface<UnusableSettings>
{
};

TEST_P (UnusableSettingsTest, programStartsWithDefaultsAndQuitsCleanly)
{
    const auto file = settingsFile (synthProgram);
    GetParam().make (file);

    start (synthProgram);
    if (! GetParam().canBeRewritten)
    {
        // The user is told at once, while the sound can still be saved elsewhere.
        dismissMessageBox ("Settings not stored");
        EXPECT_TRUE (programSaid ("TovraKolt: the settings cannot be stored: ")) << session.programLog (pid);
    }
    expectOnlyTheMainWindow (synthProgram);
    expectCentredOnScreen(); // no stored position was read
    quitWithCloseButton();

    if (GetParam().canBeRewritten)
    {
        // Stored afresh, with the default sound.
        EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
    }
    else
    {
        EXPECT_FALSE (file.existsAsFile());
    }
}

INSTANTIATE_TEST_SUITE_P (SettingsFiles, UnusableSettingsTest, ::testing::ValuesIn (unusableSettings),
                          [] (const auto& instance)
                          {
                              auto name = instance.param.description;
                              for (auto& c : name)
                                  if (! std::isalnum (static_cast<unsigned char> (c)))
                                      c = '_';
                              return name;
                          });

// A broken scale is reported in a warning box and changes nothing; a good one, played from middle C,
// becomes part of the sound that is stored when the program ends.
TEST_F (ProgramWindowTest, optionsMenuLoadsAScalaTuningIntoTheSound)
{
    const juce::File fixtures (TOVRAKOLT_TUNING_FIXTURES);
    start (synthProgram);

    chooseFromOptionsMenu (OptionsEntry::tuning);
    answerFileChooser ("Choose a Scala scale", fixtures.getChildFile ("zero-ratio.scl"));
    ASSERT_FALSE (session.waitForWindow ("Tuning not loaded", 10s).empty()) << "no warning for the broken scale";
    ASSERT_TRUE (session.pressKeys ({ "Return" }));
    ASSERT_TRUE (session.waitForWindowGone ("Tuning not loaded", 10s));

    chooseFromOptionsMenu (OptionsEntry::tuning);
    answerFileChooser ("Choose a Scala scale", fixtures.getChildFile ("19-equal.scl"));
    ASSERT_FALSE (session.waitForWindow ("Keyboard map", 10s).empty()) << "no question about a keyboard map";
    ASSERT_TRUE (session.pressKeys ({ "Return" })); // "Middle C"
    ASSERT_TRUE (session.waitForWindowGone ("Keyboard map", 10s));
    expectOnlyTheMainWindow (synthProgram);
    quitWithCloseButton();

    const auto state = storedState (synthProgram);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (xml, nullptr);
    const auto* tuning = xml->getChildByName ("TUNING");
    ASSERT_NE (tuning, nullptr);
    EXPECT_EQ (tuning->getStringAttribute ("name"), "19-equal");
    EXPECT_EQ (tuning->getStringAttribute ("scale"), fixtures.getChildFile ("19-equal.scl").loadFileAsString());
    EXPECT_FALSE (tuning->hasAttribute ("keymap"));
}

TEST_F (ProgramWindowTest, settingsWriteCutShortKeepsThePreviousSettings)
{
    writeSettings (synthProgram, { { "filterState", changedStateOf (synthProgram).toBase64Encoding() },
                                   { "windowX", "10" }, { "windowY", "10" } });
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFile (synthProgram).loadFileAsData (before));
    ASSERT_GT (before.getSize(), 2048u);

    start (synthProgram);
    // From now on the program's files may grow to 1 kB only: storing the settings on quitting is cut
    // short, as on a full disk. (Not from the start: libraries the program loads create their own
    // shared files then, and would leave them broken for every other program.)
    const auto limit = session.run ({ "prlimit", "--pid", std::to_string (pid), "--fsize=1024" });
    ASSERT_TRUE (limit.finished && limit.exitCode == 0);
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.click (bounds->x + bounds->width - windowBorder - 16, bounds->y + windowBorder + titleBarHeight / 2));
    const auto exitCode = session.waitForExit (pid, 20s);
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFile (synthProgram).loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (settingsFile (synthProgram).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "the cut-short copy was left behind";
}

// Logging out, Ctrl+C in a terminal and kill end the program as its close button does.
class QuitSignalTest : public ProgramWindowTest,
                       public ::testing::WithParamInterface<int>
{
};

TEST_P (QuitSignalTest, storesTheSoundAndQuits)
{
    // The sound changes while the program runs, so only storing it on the signal brings it to the file.
    writeSettings (synthProgram, { { "filterState", changedStateOf (synthProgram).toBase64Encoding() } });
    start (synthProgram);
    chooseFromOptionsMenu (OptionsEntry::resetToDefault);
    std::this_thread::sleep_for (1s);

    ASSERT_EQ (kill (pid, GetParam()), 0);
    const auto exitCode = session.waitForExit (pid, 20s);
    ASSERT_TRUE (exitCode.has_value()) << "the program did not quit";
    EXPECT_EQ (*exitCode, 0);
    EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
}

INSTANTIATE_TEST_SUITE_P (Signals, QuitSignalTest, ::testing::Values (SIGTERM, SIGINT, SIGHUP),
                          [] (const auto& instance) { return std::string (sigabbrev_np (instance.param)); });
//==============================================================================
// The settings file as the user keeps it: a read-only file stays as it is (and the user is told
// that the sound will not be kept), a link is written through, and the leftover of a write cut
// short by kill -9 is removed at the next start.
TEST_F (ProgramWindowTest, aReadOnlySettingsFileIsLeftAsItIsAndTheUserIsTold)
{
    writeSettings (synthProgram, { { "filterState", changedStateOf (synthProgram).toBase64Encoding() } });
    const auto file = settingsFile (synthProgram);
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    start (synthProgram);
    dismissMessageBox ("Settings not stored");
    EXPECT_TRUE (programSaid (file.getFullPathName().toStdString() + " is read-only")) << session.programLog (pid);
    chooseFromOptionsMenu (OptionsEntry::resetToDefault); // a change that would be stored
    std::this_thread::sleep_for (1s);
    quitWithCloseButton();

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    struct stat status {};
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0444u);
}

TEST_F (ProgramWindowTest, aLinkedSettingsFileIsWrittenThroughAndStaysALink)
{
    const auto kept = juce::File (session.homeFolder()).getChildFile ("dotfiles").getChildFile ("TovraKolt.settings");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("<PROPERTIES/>"));
    ASSERT_EQ (chmod (kept.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = settingsFile (synthProgram);
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.createSymbolicLink (link, true));

    start (synthProgram);
    expectOnlyTheMainWindow (synthProgram);
    quitWithCloseButton();

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
    struct stat status {};
    ASSERT_EQ (stat (kept.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0600u);
}

TEST_F (ProgramWindowTest, theLeftoverOfAnInterruptedSettingsWriteIsRemovedAtTheNextStart)
{
    writeSettings (synthProgram, { { "windowX", "10" }, { "windowY", "10" } });
    const auto leftover = settingsFile (synthProgram).getSiblingFile ("TovraKolt_temp5e1f00d2.settings");
    ASSERT_TRUE (leftover.replaceWithText (juce::String::repeatedString ("<VALUE name=\"junk\"/>", 50000)));
    ASSERT_TRUE (leftover.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));

    start (synthProgram);
    quitWithCloseButton();
    EXPECT_FALSE (leftover.exists());
    EXPECT_EQ (settingsFile (synthProgram).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ProgramWindowTest, aSettingsFileGrownHugeIsPutAsideAndTheProgramStartsAfresh)
{
    const auto file = settingsFile (synthProgram);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::String huge ("<PROPERTIES><VALUE name=\"windowX\" val=\"10\"/><VALUE name=\"windowY\" val=\"10\"/>");
    huge << juce::String::repeatedString ("<JUNK/>", 800000) << "</PROPERTIES>";
    ASSERT_TRUE (file.replaceWithText (huge));

    start (synthProgram);
    expectCentredOnScreen();
    EXPECT_TRUE (programSaid ("it was moved to " + file.getFullPathName().toStdString() + ".too-large")) << session.programLog (pid);
    quitWithCloseButton();

    EXPECT_EQ (file.getSiblingFile ("TovraKolt.settings.too-large").getSize(), huge.getNumBytesAsUTF8());
    EXPECT_LT (file.getSize(), 20000);
    EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
}

//==============================================================================
TEST_F (ProgramWindowTest, loadingAFifoSaysSoAtOnceAndTheWindowGoesOn)
{
    const auto fifo = juce::File (session.homeFolder()).getChildFile ("sound.fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    start (synthProgram);
    chooseFromOptionsMenu (OptionsEntry::loadState);
    answerFileChooser ("Load a saved state", fifo);
    dismissMessageBox ("Error whilst loading");
    quitWithCloseButton();
    EXPECT_EQ (storedState (synthProgram), stateOf (*synthProgram.createProcessor()));
}

// JUCE's own file chooser (no zenity or kdialog here) opens at the last state file, highlighted in
// its list. A name typed into its file name box is what is loaded, however the choice is confirmed.
TEST_F (ProgramWindowTest, theNameTypedIntoTheLoadDialogIsTheFileLoaded)
{
    const auto home = juce::File (session.homeFolder());
    const auto last = home.getChildFile ("last.state");
    const auto defaults = stateOf (*synthProgram.createProcessor());
    ASSERT_TRUE (last.replaceWithData (defaults.getData(), defaults.getSize()));
    const auto wanted = home.getChildFile ("wanted.state");
    const auto changed = changedStateOf (synthProgram);
    ASSERT_TRUE (wanted.replaceWithData (changed.getData(), changed.getSize()));
    writeSettings (synthProgram, { { "lastStateFile", last.getFullPathName() } });

    start (synthProgram);
    chooseFromOptionsMenu (OptionsEntry::loadState);
    const auto chooser = session.waitForWindow ("Load a saved state", 15s);
    ASSERT_FALSE (chooser.empty());
    std::this_thread::sleep_for (1s); // the list shows the folder, last.state highlighted
    const auto bounds = session.geometry (chooser);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.clickInWindow (chooser, bounds->width / 2, bounds->height - fileNameBoxAboveBottom));
    ASSERT_TRUE (session.pressKeys ({ "ctrl+a" }));
    ASSERT_TRUE (session.typeText ("wanted.state"));
    std::this_thread::sleep_for (300ms);
    ASSERT_TRUE (session.clickInWindow (chooser, bounds->width - openButtonLeftOfRight, bounds->height - buttonRowAboveBottom));
    ASSERT_TRUE (session.waitForWindowGone ("Load a saved state", 10s)) << "the file chooser stayed open";
    std::this_thread::sleep_for (500ms);
    quitWithCloseButton();

    EXPECT_EQ (readSettings (synthProgram)->getValue ("lastStateFile"), wanted.getFullPathName());
    EXPECT_EQ (storedState (synthProgram), changed);
}

//==============================================================================
TEST_F (ProgramWindowTest, startedWithoutADisplayTheProgramSaysSoAndEnds)
{
    for (const auto& program : { synthProgram, effectProgram })
    {
        SCOPED_TRACE (program.name);
        pid = session.launch ("/usr/bin/env", { "DISPLAY=:65000", program.executable });
        ASSERT_GT (pid, 0);
        const auto log = [&] { return session.programLog (pid); };
        ASSERT_TRUE (DesktopSession::waitUntil ([&] { return log().find ("cannot open its window") != std::string::npos; }, 20s)) << log();
        EXPECT_NE (log().find (program.name + ": cannot open its window: no X display could be reached (DISPLAY is \":65000\")"), std::string::npos) << log();
        const auto exitCode = session.waitForExit (pid, 20s);
        ASSERT_TRUE (exitCode.has_value()) << "the program runs on without a window";
        EXPECT_EQ (*exitCode, 1);
    }
}

TEST_F (ProgramWindowTest, withoutAnAudioDeviceTheWindowAndTheTerminalSaySo)
{
    // No JACK server by that name, and an ALSA without any device.
    const auto emptyAlsaConfig = juce::File (session.homeFolder()).getChildFile ("alsa.conf");
    ASSERT_TRUE (emptyAlsaConfig.replaceWithText (""));
    for (const auto& program : { synthProgram, effectProgram })
    {
        SCOPED_TRACE (program.name);
        pid = session.launch (program.executable, {}, { "ALSA_CONFIG_PATH=" + emptyAlsaConfig.getFullPathName().toStdString(),
                                                        "JACK_DEFAULT_SERVER=tovrakolt-no-such-server" });
        ASSERT_GT (pid, 0);
        windowId = session.waitForWindow (program.name, 30s);
        ASSERT_FALSE (windowId.empty()) << session.programLog (pid);
        std::this_thread::sleep_for (1s);

        EXPECT_TRUE (programSaid (program.name + ": no audio device could be opened; choose one under Options > Audio/MIDI Settings..."))
            << session.programLog (pid);
        // The status line, in amber, in the title bar between the Options button and the title.
        const auto image = session.screenshot (windowId);
        int amber = 0;
        for (int y = windowBorder; y < windowBorder + titleBarHeight; ++y)
            for (int x = 76; x < 300; ++x)
            {
                const auto p = image.at (x, y);
                amber += (p.r > 200 && p.g > 130 && p.g < 200 && p.b < 100) ? 1 : 0;
            }
        EXPECT_GT (amber, 50) << "no status line in the title bar";
        quitWithCloseButton();
    }
}
} // namespace
} // namespace tovrakolt
