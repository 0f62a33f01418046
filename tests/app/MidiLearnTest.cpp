/*
 * Feeds controller messages through processBlock and checks which parameters move, to what value
 * and in which block. The parameterised tests run on both programs through a shared fixture, while
 * a table of worked values checks the conversion from controller steps to parameter ranges.
 * Further tests follow a change to the host's listeners and the mappings through saved states and
 * sounds, where a full state can replace the mappings but a sound must not. The synth's own tests
 * listen to the output, since a learned controller can also have a meaning of its own there.
 */
#include "app/StateBlock.h"
#include "tests/app/PlayerToolsTestSupport.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// MIDI learn in both programs' processors, driven through processBlock as a host drives it.
namespace tovrakolt::test
{
namespace
{
constexpr double sampleRate = 48000.0;
// At 48000 Hz one block lasts about 10.7 ms, which sets the time scale of the tests that count
// blocks.
constexpr int blockSize = 512;

struct Controller
{
    // The order matters for the brace lists in the tests: { 21, 127, 16, 200 } is controller 21 at
    // value 127 on channel 16, at sample 200. With two numbers the message is on channel 1 at the
    // start of the block.
    int number, value, channel = 1, samplePosition = 0;
};

class MidiLearnTest : public testing::TestWithParam<Program>
{
protected:
    // Creates a fresh processor for each test, so mappings and parameter values never carry over
    // from one test to another.
    void SetUp() override
    {
        processor = GetParam().create();
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    MidiLearn& learn() { return toolsOf (*processor).midiLearn; }

    // One block with the given controller messages; returns the output's left channel.
    std::vector<float> play (const std::vector<Controller>& controllers, const std::vector<juce::MidiMessage>& others = {})
    {
        juce::MidiBuffer midi;
        for (const auto& c : controllers)
            midi.addEvent (juce::MidiMessage::controllerEvent (c.channel, c.number, c.value), c.samplePosition);
        // These go in after the controllers, and a MIDI buffer keeps insertion order at equal
        // positions, so a controller at sample 0 comes before a note at sample 0.
        for (const auto& message : others)
            midi.addEvent (message, 0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        // A new audio buffer's contents are undefined; clearing it gives the effect silent input
        // and makes the measured levels repeatable.
        buffer.clear();
        processor->processBlock (buffer, midi);
        // The pair of pointers selects the vector's range constructor, which copies the samples
        // before the buffer goes away.
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
    }

    // Declared before the processor so that it is destroyed after it: the processor needs JUCE's
    // message thread set up for its whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor;
};

// A controller's value and the plain value it gives the parameter, worked out by hand from the
// parameter's range: skewed numbers keep their skew, choices share the travel evenly, switches are
// on from 64 up.
struct RangeCase
{
    const Program* program;
    const char* id;
    int controllerValue;
    // In the parameter's own units, not 0..1; for a choice it is the index of the entry, for a
    // switch 0 or 1.
    float expected;
};

void PrintTo (const RangeCase& c, std::ostream* out) { *out << c.program->name << " " << c.id << " at " << c.controllerValue; }

// Detune at 64 is -100 + 200 * 64 / 127 = 0.787402, so 64 lies just above the middle. The five
// filter types get 128 / 5 = 25.6 steps each: 25 * 5 / 128 = 0.98 still gives type 0 and 26 * 5 /
// 128 = 1.02 gives type 1. Rounding 25 / 127 * 4 = 0.79 would already give type 1, which is why
// the rows sit on both sides of each boundary. Cutoff at 64 gives 1748.44, where an unskewed range
// would give about 10089.
const RangeCase rangeCases[] = {
    { &synth, "f_cut", 0, 20.0f },         { &synth, "f_cut", 64, 1748.44f },   { &synth, "f_cut", 127, 20000.0f },
    { &synth, "fm", 64, 1.80277f },        { &synth, "o1_detune", 0, -100.0f }, { &synth, "o1_detune", 64, 0.787402f },
    { &synth, "o1_detune", 127, 100.0f },  { &synth, "f_type", 0, 0.0f },       { &synth, "f_type", 25, 0.0f },
    { &synth, "f_type", 26, 1.0f },        { &synth, "f_type", 51, 1.0f },      { &synth, "f_type", 52, 2.0f },
    { &synth, "f_type", 102, 3.0f },       { &synth, "f_type", 103, 4.0f },     { &synth, "f_type", 127, 4.0f },
    { &synth, "r_type", 63, 0.0f },        { &synth, "r_type", 64, 1.0f },      { &effect, "env_on", 0, 0.0f },
    { &effect, "env_on", 63, 0.0f },       { &effect, "env_on", 64, 1.0f },     { &effect, "env_on", 127, 1.0f },
    { &effect, "env_midi", 100, 1.0f },    { &effect, "env_rtg", 0, 5.0f },     { &effect, "env_rtg", 32, 14.642f },
    { &effect, "env_rtg", 127, 500.0f },   { &effect, "f_cut", 100, 8528.79f }, { &effect, "f_type", 127, 4.0f },
};

class ControllerRangeTest : public testing::TestWithParam<RangeCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (ControllerRangeTest, theControllerGivesTheParameterItsValueInTheSameBlock)
{
    const auto& c = GetParam();
    auto processor = c.program->create();
    processor->prepareToPlay (sampleRate, blockSize);
    auto& learn = toolsOf (*processor).midiLearn;
    ASSERT_TRUE (learn.map (74, c.id));

    // Start from the other end, so that every row sees a change.
    automate (*processor, c.id, c.controllerValue < 64 ? 1.0f : 0.0f);

    juce::MidiBuffer midi;
    // Channel 5 and sample 300 show that neither the channel nor a position late in the block
    // keeps the value from arriving in this block.
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 74, c.controllerValue), 300);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    processor->processBlock (buffer, midi);

    auto& parameter = parameterOf (*processor, c.id);
    // The relative part allows for float rounding at large values, about 0.2 at 20000; the fixed
    // part keeps the tolerance above zero where the expected value is 0.
    const auto tolerance = std::abs (c.expected) * 1.0e-5f + 1.0e-5f;
    EXPECT_NEAR (engineValue (*processor, c.id), c.expected, tolerance);
    // The parameter stores 0..1, so it is converted to plain units first. Both this value and the
    // engine's are checked because a change has to reach both.
    EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValue()), c.expected, tolerance);
}

INSTANTIATE_TEST_SUITE_P (NumbersChoicesAndSwitches, ControllerRangeTest, testing::ValuesIn (rangeCases));

TEST_P (MidiLearnTest, theNextControllerOnAnyChannelIsLearnedAndMovesTheParameterFromThen)
{
    learn().startLearning ("f_res");
    EXPECT_EQ (learn().learningParameter(), "f_res");

    // "All notes off" is a channel mode message, as hosts send when their transport stops.
    play ({ { 123, 0 } });
    // Controller 123 neither ends the learning nor becomes a mapping, so a stopping transport
    // cannot take the place of the knob the user is about to turn.
    EXPECT_EQ (learn().learningParameter(), "f_res");
    EXPECT_EQ (learn().controllerFor ("f_res"), MidiLearn::noController);

    // The message that teaches the controller also moves the parameter, so a single block ends the
    // learning, stores 21 and sets the value to 1.
    play ({ { 21, 127, 16, 200 } });
    EXPECT_EQ (learn().learningParameter(), "");
    EXPECT_EQ (learn().controllerFor ("f_res"), 21);
    EXPECT_EQ (engineValue (*processor, "f_res"), 1.0f);

    // Learned on channel 16, moved from channel 3: the mapping holds the controller number without
    // its channel.
    play ({ { 21, 0, 3 } });
    EXPECT_EQ (engineValue (*processor, "f_res"), 0.0f);
    // Another controller at full value has to leave the parameter at 0, now that learning is over.
    play ({ { 22, 127 } });
    EXPECT_EQ (engineValue (*processor, "f_res"), 0.0f);

    // The last message of a block is the value the block plays with.
    play ({ { 21, 127, 1, 10 }, { 21, 0, 1, 20 } });
    EXPECT_EQ (engineValue (*processor, "f_res"), 0.0f);
}

TEST_P (MidiLearnTest, oneControllerDrivesSeveralParametersAndEachParameterFollowsOne)
{
    ASSERT_TRUE (learn().map (74, "f_cut"));
    ASSERT_TRUE (learn().map (74, "f_res"));
    play ({ { 74, 0 } });
    EXPECT_EQ (engineValue (*processor, "f_cut"), 20.0f);
    EXPECT_EQ (engineValue (*processor, "f_res"), 0.0f);

    // A parameter has one controller at most, so this takes the cutoff away from 74 while the
    // resonance stays with it.
    ASSERT_TRUE (learn().map (75, "f_cut"));
    play ({ { 74, 127 } });
    EXPECT_EQ (engineValue (*processor, "f_cut"), 20.0f);
    EXPECT_EQ (engineValue (*processor, "f_res"), 1.0f);

    // The cutoff is listed first although its mapping was made last, so the list does not follow
    // the order of mapping.
    const std::vector<MidiLearn::Mapping> expected { { 75, "f_cut" }, { 74, "f_res" } };
    EXPECT_EQ (learn().getMappings(), expected);

    learn().forget ("f_res");
    play ({ { 74, 0 } });
    // The value stays at the 1 that controller 74 last gave it: forgetting a mapping does not move
    // the parameter, and the 0 just sent no longer reaches it.
    EXPECT_EQ (engineValue (*processor, "f_res"), 1.0f);
    EXPECT_EQ (learn().controllerFor ("f_res"), MidiLearn::noController);

    learn().clear();
    // With the mapping still in place this would take the cutoff to 20000.
    play ({ { 75, 127 } });
    EXPECT_EQ (engineValue (*processor, "f_cut"), 20.0f);
    EXPECT_TRUE (learn().getMappings().empty());
}

TEST_P (MidiLearnTest, aControllerOutside0To127OrAnUnknownIdMapsNothing)
{
    EXPECT_FALSE (learn().map (128, "f_cut"));
    EXPECT_FALSE (learn().map (-1, "f_cut"));
    EXPECT_FALSE (learn().map (74, "no_such_parameter"));
    // An unknown id must not leave learning switched on, or the next controller would be taken for
    // a parameter that does not exist.
    learn().startLearning ("no_such_parameter");
    EXPECT_EQ (learn().learningParameter(), "");
    EXPECT_TRUE (learn().getMappings().empty());
}

// What a host sees: a parameter listener on the message thread, as the plug-in wrappers are.
class HostView : public juce::AudioProcessorParameter::Listener
{
public:
    // Four decimals turn the value into text that compares exactly, so 100 / 127 is recorded as
    // "value 0.7874".
    void parameterValueChanged (int, float newValue) override { events.add ("value " + juce::String (newValue, 4)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::StringArray events;
};

TEST_P (MidiLearnTest, theHostIsToldOfTheChangeWithAGestureWhichIsNoUndoStep)
{
    ASSERT_TRUE (learn().map (74, "f_res"));
    // The parameter was set and saved before, as most are by the time a controller moves them.
    automate (*processor, "f_res", 0.5f);
    stateOf (*processor);
    auto& parameter = parameterOf (*processor, "f_res");
    HostView host;
    // Added after the automation above, so that change is not among the recorded events.
    parameter.addListener (&host);

    play ({ { 74, 100 } });
    EXPECT_TRUE (host.events.isEmpty()) << "the audio thread tells nobody";
    // The host's notification waits for the message thread, so the test has to let its loop run
    // before looking at the events.
    runMessageLoop (200);
    // The processor outlives the local listener, so leaving it registered would keep a pointer to
    // a destroyed object.
    parameter.removeListener (&host);

    // One controller move gives exactly one value inside one gesture; a missing end or a second
    // value fails the comparison.
    const juce::StringArray expected { "begin", "value " + juce::String (100.0f / 127.0f, 4), "end" };
    EXPECT_EQ (host.events, expected);
    EXPECT_FALSE (toolsOf (*processor).undoHistory.canUndo());

    // The saved state holds the controller's value.
    auto fresh = GetParam().create();
    loadBlock (*fresh, stateOf (*processor));
    EXPECT_FLOAT_EQ (engineValue (*fresh, "f_res"), 100.0f / 127.0f);
}

TEST_P (MidiLearnTest, mappingsComeBackFromTheStateAndAStateWithoutAnyKeepsThem)
{
    ASSERT_TRUE (learn().map (74, "f_cut"));
    ASSERT_TRUE (learn().map (1, "f_res"));
    const auto withMappings = stateOf (*processor);

    auto other = GetParam().create();
    const auto withoutMappings = stateOf (*other);
    // A program without mappings writes no element at all, and that absence is what the later load
    // relies on to tell "none stored" from a list to take over.
    EXPECT_EQ (xmlFromStateBlock (withoutMappings.getData(), (int) withoutMappings.getSize())->getChildByName (midiLearnElementType),
               nullptr);

    loadBlock (*other, withMappings);
    EXPECT_EQ (toolsOf (*other).midiLearn.getMappings(), learn().getMappings());

    // A third mapping, which neither saved state holds, shows whether a load keeps the list or
    // replaces it.
    toolsOf (*other).midiLearn.map (7, "drive");
    loadBlock (*other, withoutMappings);
    // All three survive a state without the element. The drive comes first although it was mapped
    // last.
    const std::vector<MidiLearn::Mapping> kept { { 7, "drive" }, { 74, "f_cut" }, { 1, "f_res" } };
    EXPECT_EQ (toolsOf (*other).midiLearn.getMappings(), kept);

    loadBlock (*other, withMappings);
    // A state that has the element replaces the whole list, so the drive's mapping is gone again
    // and nothing is merged.
    EXPECT_EQ (toolsOf (*other).midiLearn.getMappings(), learn().getMappings());

    // Saving what was loaded writes the same bytes.
    EXPECT_EQ (stateOf (*other), withMappings);
}

TEST_P (MidiLearnTest, mapEntriesThatNameNoControllerOrNoParameterAreIgnored)
{
    // One valid mapping makes sure that the saved state has the element the entries below are
    // added to.
    ASSERT_TRUE (learn().map (9, "drive"));
    auto xml = xmlFromStateBlock (stateOf (*processor).getData(), (int) stateOf (*processor).getSize());
    auto* element = xml->getChildByName (midiLearnElementType);
    ASSERT_NE (element, nullptr);
    // The first two numbers lie outside 0..127, the next three are not whole numbers and the sixth
    // names an unknown parameter. The last two are valid but share a parameter, so the later one,
    // 14, has to win.
    for (const auto& [cc, id] : std::vector<std::pair<const char*, const char*>> {
             { "128", "f_res" }, { "-1", "f_res" }, { "7x", "f_res" }, { "7.5", "f_res" }, { "", "f_res" },
             { "12", "no_such_parameter" }, { "13", "f_cut" }, { "14", "f_cut" } })
    {
        auto* map = element->createNewChildElement ("MAP");
        map->setAttribute ("cc", cc);
        map->setAttribute ("id", id);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    auto other = GetParam().create();
    loadBlock (*other, block);
    // The bad entries are skipped one by one: the valid entry before them and the one after them
    // both load.
    const std::vector<MidiLearn::Mapping> expected { { 9, "drive" }, { 14, "f_cut" } };
    EXPECT_EQ (toolsOf (*other).midiLearn.getMappings(), expected);
}

TEST_P (MidiLearnTest, aSoundLeavesTheMappingsOutAndLoadingOneKeepsThem)
{
    ASSERT_TRUE (learn().map (74, "f_cut"));
    const auto sound = soundStateOf (*processor);
    EXPECT_EQ (xmlFromStateBlock (sound.getData(), (int) sound.getSize())->getChildByName (midiLearnElementType), nullptr);

    // A sound file that holds mappings (a state saved elsewhere) leaves the player's as they are.
    auto other = GetParam().create();
    toolsOf (*other).midiLearn.map (20, "f_res");
    // The full state of the other processor does hold a mapping, 20 to the resonance. Loaded as a
    // sound it must neither add that one nor remove 74, unlike a full state load.
    loadSound (*processor, stateOf (*other));
    const std::vector<MidiLearn::Mapping> expected { { 74, "f_cut" } };
    EXPECT_EQ (learn().getMappings(), expected);
}

// Runs every test of the fixture once for each program, with the program's name in the test name.
INSTANTIATE_TEST_SUITE_P (BothPrograms, MidiLearnTest, testing::Values (synth, effect),
                          [] (const auto& instance) { return std::string (instance.param.name); });

class SynthMidiLearnTest : public MidiLearnTest
{
protected:
    // These tests are not parameterised, so the base SetUp, which calls GetParam, cannot be used;
    // the synth is created directly.
    void SetUp() override
    {
        processor = createSynth();
        processor->prepareToPlay (sampleRate, blockSize);
    }
};

TEST_F (SynthMidiLearnTest, aMappedVolumeSilencesTheVeryBlockItsControllerArrivesIn)
{
    automate (*processor, "h_wet", 0.0f); // no chorus echo of the earlier block
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, 1.0f);
    // The first half shows that the note is audible while controller 7 is unmapped; without it,
    // the silence checked below could simply be a note that never sounded.
    ASSERT_GT (rms (play ({ { 7, 0, 1, 256 } }, { noteOn })), 0.001) << "an unmapped controller changes nothing";

    ASSERT_TRUE (learn().map (7, "a_vol"));
    // The controller arrives at sample 256, yet the whole block has to be silent, including the
    // half before it, with the first note still held and a second one starting.
    EXPECT_EQ (rms (play ({ { 7, 0, 1, 256 } }, { juce::MidiMessage::noteOn (1, 64, 1.0f) })), 0.0);
}

TEST_F (SynthMidiLearnTest, theSustainPedalLearnedStillHoldsNotes)
{
    // Full sustain keeps the held note from fading by itself, and the shortest release lets it end
    // soon after the pedal lifts, so the level shows whether the note is being held.
    automate (*processor, "a_sus", 1.0f);
    automate (*processor, "a_rel", 0.0f);
    automate (*processor, "h_wet", 0.0f);
    ASSERT_TRUE (learn().map (64, "f_cut"));

    // The pedal message is inserted before the note at the same sample, so it is down when the
    // note starts.
    play ({ { 64, 127 } }, { juce::MidiMessage::noteOn (1, 60, 1.0f) });
    play ({}, { juce::MidiMessage::noteOff (1, 60) });
    for (int block = 0; block < 4; ++block)
        EXPECT_GT (rms (play ({})), 0.01) << "block " << block << " after the note-off, pedal down";
    // The same messages also drive the mapped cutoff: pedal down is 127, the top of the range.
    EXPECT_EQ (engineValue (*processor, "f_cut"), 20000.0f);

    play ({ { 64, 0 } });
    EXPECT_EQ (engineValue (*processor, "f_cut"), 20.0f);
    // Two blocks, about 21 ms, pass unchecked to give the release time to run out before exact
    // silence is expected.
    play ({});
    play ({});
    EXPECT_EQ (rms (play ({})), 0.0) << "the pedal's release ends the note";
}

TEST_F (SynthMidiLearnTest, aFactorySoundKeepsTheMappings)
{
    ASSERT_TRUE (learn().map (74, "f_cut"));
    // Choosing a factory sound changes the parameters, but the controller assignments belong to
    // the player and have to stay.
    processor->setCurrentProgram (3);
    const std::vector<MidiLearn::Mapping> expected { { 74, "f_cut" } };
    EXPECT_EQ (learn().getMappings(), expected);
}
} // namespace
} // namespace tovrakolt::test
