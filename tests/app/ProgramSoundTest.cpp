// The synthesizer program played without a MIDI keyboard, for real: on a private X display, with its
// audio going to a private JACK server (dummy driver) chosen through its settings file, and what it
// plays recorded at its JACK output ports.
#include "app/KeyboardStrip.h"
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/DesktopSession.h"
#include "tests/helpers/JackSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace tovrakolt
{
namespace
{
using test::DesktopSession;
using test::JackSession;
using test::Recording;
using namespace std::chrono_literals;

constexpr int windowBorder = 1; // around JUCE's own title bar and the content
constexpr int titleBarHeight = 26;
constexpr float silence = 1.0e-5f;

// A plain sine from OSC1 at the played note's pitch through an open filter, no chorus: its
// loudness follows the velocity in full and its pitch can be counted.
juce::MemoryBlock plainSineState()
{
    const std::map<juce::String, float> values {
        { ids::o1OctA, 2.0f }, { ids::o1OctB, 2.0f }, { ids::o1Morph, 0.0f }, { ids::o1Detune, 0.0f },
        { ids::oscMix, 0.0f }, { ids::fm, 0.0f }, { ids::drive, 0.0f }, { ids::spread, 0.0f },
        { ids::filterCutoff, 20000.0f }, { ids::filterResonance, 0.0f }, { ids::filterType, 0.0f },
        { ids::filterDepth, 0.0f }, { ids::ampVelocity, 1.0f }, { ids::ampRelease, 0.05f },
        { ids::chorusWet, 0.0f },
    };
    TovraKoltAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto found = values.find (withId->getParameterID()); found != values.end())
                withId->setValueNotifyingHost (withId->convertTo0to1 (found->second));
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The same sound with "nan" stored as the values of some of its parameters.
juce::MemoryBlock withNaNValues (const juce::MemoryBlock& state, const juce::StringArray& parameterIds)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    for (auto* child : xml->getChildIterator())
        if (parameterIds.contains (child->getStringAttribute ("id")))
            child->setAttribute ("value", "nan");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

float peakOf (const Recording& take)
{
    float peak = 0.0f;
    for (const auto* channel : { &take.left, &take.right })
        for (const auto sample : *channel)
            peak = std::max (peak, std::abs (sample));
    return peak;
}

bool allFinite (const Recording& take)
{
    return std::all_of (take.left.begin(), take.left.end(), [] (float s) { return std::isfinite (s); })
           && std::all_of (take.right.begin(), take.right.end(), [] (float s) { return std::isfinite (s); });
}

// Where the note starts: the first sample of either channel above a whisper.
std::optional<std::size_t> onsetOf (const Recording& take)
{
    for (std::size_t i = 0; i < take.left.size(); ++i)
        if (std::abs (take.left[i]) > 1.0e-3f || std::abs (take.right[i]) > 1.0e-3f)
            return i;
    return std::nullopt;
}

// The held part of a note: from 100 ms after its onset, for 400 ms.
std::pair<std::size_t, std::size_t> heldPart (const Recording& take)
{
    const auto start = *onsetOf (take) + static_cast<std::size_t> (take.sampleRate / 10);
    return { start, std::min (take.left.size(), start + static_cast<std::size_t> (take.sampleRate * 2 / 5)) };
}

float heldLevel (const Recording& take)
{
    const auto [start, end] = heldPart (take);
    double sum = 0.0;
    for (auto i = start; i < end; ++i)
        sum += static_cast<double> (take.left[i]) * take.left[i];
    return end > start ? static_cast<float> (std::sqrt (sum / static_cast<double> (end - start))) : 0.0f;
}

// The held part's pitch, from the median time between rising zero crossings (robust against a
// block the sound card dropped on a busy machine).
double heldPitch (const Recording& take)
{
    const auto [start, end] = heldPart (take);
    std::vector<double> crossings, periods;
    for (auto i = start + 1; i < end; ++i)
        if (take.left[i - 1] < 0.0f && take.left[i] >= 0.0f)
            crossings.push_back (static_cast<double> (i - 1) + take.left[i - 1] / (take.left[i - 1] - take.left[i]));
    for (std::size_t i = 1; i < crossings.size(); ++i)
        periods.push_back (crossings[i] - crossings[i - 1]);
    if (periods.empty())
        return 0.0;
    std::nth_element (periods.begin(), periods.begin() + static_cast<std::ptrdiff_t> (periods.size() / 2), periods.end());
    return take.sampleRate / periods[periods.size() / 2];
}

double pitchOfNote (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

class SynthProgramSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (session.isReady()) << session.error();
        ASSERT_TRUE (jack.isReady()) << jack.error();
    }

    void TearDown() override
    {
        if (HasFailure() && pid > 0)
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            session.saveScreenshot ((std::filesystem::current_path() / (std::string (test->name()) + ".png")).string());
            std::cerr << session.programLog (pid);
        }
    }

    // Starts the program (the synthesizer unless said otherwise) with its audio on the test's JACK
    // server and the given sound, and records from its output ports.
    void start (const juce::MemoryBlock& state, const std::string& name = "TovraKolt", const char* executable = TOVRAKOLT_SYNTH_PROGRAM)
    {
        const auto file = juce::File (session.homeFolder()).getChildFile (".config/" + name + ".settings");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (file, options);
        juce::XmlElement audioSetup ("DEVICESETUP");
        audioSetup.setAttribute ("deviceType", "JACK");
        audioSetup.setAttribute ("audioOutputDeviceName", "system");
        settings.setValue ("audioSetup", &audioSetup);
        settings.setValue ("filterState", state.toBase64Encoding());
        ASSERT_TRUE (settings.save());

        pid = session.launch (executable, {}, { jack.environmentEntry() });
        ASSERT_GT (pid, 0);
        windowId = session.waitForWindow (name, 30s);
        ASSERT_FALSE (windowId.empty()) << "no window\n" << session.programLog (pid);
        programPorts = jack.connectRecorderToProgram (20s);
        ASSERT_EQ (programPorts.size(), 2u) << "no output ports of the program on the JACK server";
        std::this_thread::sleep_for (500ms); // the first paint
    }

    // The keyboard strip on the screen: the bottom of the window, inside its border.
    juce::Rectangle<int> strip()
    {
        const auto bounds = session.geometry (windowId);
        if (! bounds)
            return {};
        return { bounds->x + windowBorder, bounds->y + bounds->height - windowBorder - KeyboardStrip::height,
                 bounds->width - 2 * windowBorder, KeyboardStrip::height };
    }

    // The horizontal centre (on the screen) of a black key right of the strip's middle, found in a
    // screenshot: the first dark run along a row through the black keys.
    std::optional<int> blackKeyNearTheMiddle()
    {
        const auto area = strip();
        const auto image = session.screenshot();
        const auto y = area.getY() + 15;
        const auto isDark = [&] (int x)
        {
            const auto p = image.at (x, y);
            return p.r < 80 && p.g < 80 && p.b < 80;
        };
        auto x = area.getCentreX();
        while (x < area.getRight() && isDark (x))
            ++x;
        while (x < area.getRight() && ! isDark (x))
            ++x;
        const auto left = x;
        while (x < area.getRight() && isDark (x))
            ++x;
        if (x - left < 6 || x >= area.getRight())
            return std::nullopt;
        return (left + x) / 2;
    }

    Recording holdMouse (int screenX, int screenY, std::chrono::milliseconds length)
    {
        jack.startRecording();
        EXPECT_TRUE (session.pressMouse (screenX, screenY));
        std::this_thread::sleep_for (length);
        EXPECT_TRUE (session.releaseMouse());
        std::this_thread::sleep_for (200ms);
        return jack.stopRecording();
    }

    Recording holdKey (const std::string& key, std::chrono::milliseconds length)
    {
        jack.startRecording();
        EXPECT_TRUE (session.holdKey (key));
        std::this_thread::sleep_for (length);
        EXPECT_TRUE (session.releaseKey (key));
        std::this_thread::sleep_for (200ms);
        return jack.stopRecording();
    }

    // After every note is let go: nothing sounds any more.
    void expectSilenceAfterRelease()
    {
        std::this_thread::sleep_for (500ms);
        EXPECT_LT (peakOf (jack.record (300ms)), silence) << "a note keeps sounding after its key was let go";
    }

    // The server outlives the program, which is ended first and leaves the server as a client should.
    JackSession jack;
    DesktopSession session;
    pid_t pid = -1;
    std::string windowId;
    std::vector<std::string> programPorts;
};

TEST_F (SynthProgramSoundTest, holdingAKeyOfTheStripPlaysLouderTheLowerItIsHit)
{
    start (plainSineState());
    const auto quiet = jack.record (400ms);
    ASSERT_FALSE (quiet.left.empty()) << "nothing recorded from the program's ports";
    EXPECT_LT (peakOf (quiet), silence) << "sound before any key was played";

    const auto key = blackKeyNearTheMiddle();
    ASSERT_TRUE (key.has_value()) << "no black key found on the strip";
    const auto keyTop = strip().getY() + 2;

    const auto nearTheTip = holdMouse (*key, keyTop + 50, 800ms);
    expectSilenceAfterRelease();
    const auto nearTheBack = holdMouse (*key, keyTop + 6, 800ms);
    expectSilenceAfterRelease();

    for (const auto* take : { &nearTheTip, &nearTheBack })
    {
        ASSERT_TRUE (allFinite (*take));
        ASSERT_TRUE (onsetOf (*take).has_value()) << "holding a key of the strip played nothing";
        EXPECT_LT (peakOf (*take), 1.0f);
    }
    EXPECT_GT (heldLevel (nearTheTip), 0.05f);
    // The velocity follows the position along the key, and the patch's loudness follows the velocity.
    EXPECT_LT (heldLevel (nearTheBack), 0.4f * heldLevel (nearTheTip));
    EXPECT_NEAR (heldPitch (nearTheTip), heldPitch (nearTheBack), 1.0) << "both presses are the same key";
}

TEST_F (SynthProgramSoundTest, computerKeysPlayFromMiddleCAndShiftByOctaves)
{
    start (plainSineState());

    // Keys go to the window under the pointer; rest it on the editor's header, away from the strip.
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.moveMouse (bounds->x + 300, bounds->y + windowBorder + titleBarHeight + 17));
    std::this_thread::sleep_for (300ms);

    struct Played
    {
        const char* octaveKeys; // pressed before the note
        const char* noteKey;
        int expectedNote;
    };
    const std::vector<Played> table {
        { "", "a", 60 },  // A is middle C at first
        { "", "k", 72 },  // K an octave above A
        { "", "w", 61 },  // the row above holds the black keys
        { "x", "a", 72 }, // X: an octave up
        { "z", "a", 60 }, // Z: back down
        { "z", "e", 51 }, // and another octave down
    };
    for (const auto& played : table)
    {
        SCOPED_TRACE (std::string (played.octaveKeys) + " then " + played.noteKey);
        if (*played.octaveKeys != '\0')
        {
            ASSERT_TRUE (session.pressKeys ({ played.octaveKeys }));
        }
        const auto take = holdKey (played.noteKey, 700ms);
        ASSERT_TRUE (allFinite (take));
        ASSERT_TRUE (onsetOf (take).has_value()) << "the key played nothing";
        EXPECT_NEAR (heldPitch (take), pitchOfNote (played.expectedNote), pitchOfNote (played.expectedNote) * 0.005);
        expectSilenceAfterRelease();
    }
}
TEST_F (SynthProgramSoundTest, aStoredSoundHoldingNaNPlaysFiniteAndIsNotStoredAgain)
{
    start (withNaNValues (plainSineState(), { ids::filterCutoff, ids::ampVolume, ids::chorusWet }));
    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.moveMouse (bounds->x + 300, bounds->y + windowBorder + titleBarHeight + 17));

    const auto take = holdKey ("a", 700ms);
    EXPECT_TRUE (allFinite (take));
    EXPECT_TRUE (onsetOf (take).has_value()) << "the key played nothing";
    EXPECT_LT (peakOf (take), 1.0f);

    ASSERT_EQ (kill (pid, SIGTERM), 0); // stores the sound and quits
    ASSERT_TRUE (session.waitForExit (pid, 20s).has_value());
    juce::PropertiesFile settings (juce::File (session.homeFolder()).getChildFile (".config/TovraKolt.settings"), {});
    juce::MemoryBlock stored;
    ASSERT_TRUE (stored.fromBase64Encoding (settings.getValue ("filterState")));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (stored.getData(), static_cast<int> (stored.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan")) << xml->toString();
}
TEST_F (SynthProgramSoundTest, theProgramsAreJackClientsOfTheirOwnNames)
{
    start (plainSineState());
    EXPECT_EQ (programPorts, (std::vector<std::string> { "TovraKolt:out_1", "TovraKolt:out_2" }));
    ASSERT_EQ (kill (pid, SIGTERM), 0);
    ASSERT_TRUE (session.waitForExit (pid, 20s).has_value());

    juce::MemoryBlock effectState;
    TovraKoltAudioProcessor().getStateInformation (effectState); // refused by the effect: its defaults
    start (effectState, "TovraKoltFX", TOVRAKOLT_EFFECT_PROGRAM);
    EXPECT_EQ (programPorts, (std::vector<std::string> { "TovraKoltFX:out_1", "TovraKoltFX:out_2" }));
}

TEST_F (SynthProgramSoundTest, afterTheJackServerRestartsTheProgramSaysSoAndPlaysThereAgain)
{
    start (plainSineState());
    ASSERT_TRUE (jack.restart()) << jack.error();
    EXPECT_TRUE (DesktopSession::waitUntil ([&] { return session.programLog (pid).find ("the JACK server went away") != std::string::npos; }, 10s))
        << session.programLog (pid);

    EXPECT_EQ (jack.connectRecorderToProgram (20s), (std::vector<std::string> { "TovraKolt:out_1", "TovraKolt:out_2" }));
    EXPECT_TRUE (DesktopSession::waitUntil ([&] { return session.programLog (pid).find ("connected to the JACK server again") != std::string::npos; }, 10s))
        << session.programLog (pid);

    const auto bounds = session.geometry (windowId);
    ASSERT_TRUE (bounds.has_value());
    ASSERT_TRUE (session.moveMouse (bounds->x + 300, bounds->y + windowBorder + titleBarHeight + 17));
    std::this_thread::sleep_for (300ms);
    const auto take = holdKey ("a", 700ms);
    ASSERT_TRUE (onsetOf (take).has_value()) << "nothing is heard after the restart";
    EXPECT_NEAR (heldPitch (take), pitchOfNote (60), pitchOfNote (60) * 0.005);
}
} // namespace
} // namespace tovrakolt
