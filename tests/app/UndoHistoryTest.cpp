#include "app/StateBlock.h"
#include "fx/FactoryBank.h"
#include "synth/Presets.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningMenu.h"
#include "tests/app/PlayerToolsTestSupport.h"
#include "ui/UndoKeys.h"

#include <gtest/gtest.h>

#include <functional>

// The undo history of both programs' processors, on the real processors and real preset files.
namespace tovrakolt::test
{
namespace
{
// Gives every parameter a value away from its default, as automation does (no undo step).
void automateDistinctSound (juce::AudioProcessor& processor, float normalised)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (normalised);
}

// One action a player takes, which must be one step.
struct StepCase
{
    const char* name;
    const Program* program;
    std::function<void (juce::AudioProcessor&)> action;
};

void PrintTo (const StepCase& c, std::ostream* out) { *out << c.name; }

void loadPresetOfAnotherSound (juce::AudioProcessor& processor)
{
    const auto isSynth = dynamic_cast<TovraKoltAudioProcessor*> (&processor) != nullptr;
    const auto& format = isSynth ? synthPresetFormat : effectPresetFormat;
    const juce::TemporaryFile file (format.extension);
    auto other = isSynth ? createSynth() : createEffect();
    automateDistinctSound (*other, 0.9f);
    const auto noAlert = [] (const juce::String&, const juce::String&) { FAIL(); };
    savePreset (*other, file.getFile(), format, noAlert);
    loadPreset (processor, file.getFile(), noAlert);
}

void resetToDefaults (juce::AudioProcessor& processor)
{
    auto fresh = dynamic_cast<TovraKoltAudioProcessor*> (&processor) != nullptr ? createSynth() : createEffect();
    resetSound (processor, *fresh);
}

void loadStateOfAnotherSound (juce::AudioProcessor& processor)
{
    auto other = dynamic_cast<TovraKoltAudioProcessor*> (&processor) != nullptr ? createSynth() : createEffect();
    automateDistinctSound (*other, 0.1f);
    loadState (processor, stateOf (*other));
}

void randomize (juce::AudioProcessor& processor)
{
    juce::Random random (42);
    randomizeParameters (dynamic_cast<TovraKoltAudioProcessor&> (processor).parameters, random, randomizeExcludedIds());
}

// Five equal steps to the octave, from middle C.
void loadFiveEqualStepsTuning (juce::AudioProcessor& processor)
{
    const juce::TemporaryFile scale (".scl");
    ASSERT_TRUE (scale.getFile().replaceWithText ("! five.scl\nFive equal steps\n 5\n!\n 240.\n 480.\n 720.\n 960.\n 2/1\n"));
    loadTuningFiles (dynamic_cast<TovraKoltAudioProcessor&> (processor), scale.getFile(), std::nullopt);
}

const StepCase stepCases[] = {
    { "SynthKnobDrag", &synth, [] (auto& p) { drag (p, "f_cut", 0.9f); } },
    { "SynthChoice", &synth, [] (auto& p) { drag (p, "f_type", 0.0f); } },
    { "SynthPreset", &synth, loadPresetOfAnotherSound },
    { "SynthFactorySound", &synth, [] (auto& p) { p.setCurrentProgram (5); } },
    { "SynthRandomize", &synth, randomize },
    { "SynthReset", &synth, resetToDefaults },
    { "SynthLoadedState", &synth, loadStateOfAnotherSound },
    { "SynthTuning", &synth, loadFiveEqualStepsTuning },
    { "EffectKnobDrag", &effect, [] (auto& p) { drag (p, "env_rel", 0.05f); } },
    { "EffectSwitch", &effect, [] (auto& p) { drag (p, "env_midi", 1.0f); } },
    { "EffectPreset", &effect, loadPresetOfAnotherSound },
    { "EffectFactorySound", &effect, [] (auto& p) { p.setCurrentProgram (5); } },
    { "EffectReset", &effect, resetToDefaults },
    { "EffectLoadedState", &effect, loadStateOfAnotherSound },
};

class UndoStepTest : public testing::TestWithParam<StepCase>
{
protected:
    void SetUp() override
    {
        processor = GetParam().program->create();
        automateDistinctSound (*processor, 0.4f);
        history().clear();
        // The player's setup, which undo leaves alone.
        ASSERT_TRUE (toolsOf (*processor).midiLearn.map (74, "f_res"));
    }

    UndoHistory& history() { return toolsOf (*processor).undoHistory; }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor;
};

TEST_P (UndoStepTest, isOneStepThatUndoAndRedoTakeBackAndDoAgainByteForByte)
{
    const auto before = stateOf (*processor);
    GetParam().action (*processor);
    const auto after = stateOf (*processor);
    ASSERT_NE (after, before) << "the action changed nothing";
    ASSERT_EQ (history().numUndoSteps(), 1);

    ASSERT_TRUE (history().undo());
    EXPECT_EQ (stateOf (*processor), before);
    EXPECT_FALSE (history().canUndo());

    ASSERT_TRUE (history().redo());
    EXPECT_EQ (stateOf (*processor), after);
    EXPECT_FALSE (history().canRedo());

    const std::vector<MidiLearn::Mapping> setup { { 74, "f_res" } };
    EXPECT_EQ (toolsOf (*processor).midiLearn.getMappings(), setup);
}

INSTANTIATE_TEST_SUITE_P (PlayerActions, UndoStepTest, testing::ValuesIn (stepCases),
                          [] (const auto& instance) { return std::string (instance.param.name); });

class UndoHistoryTest : public testing::TestWithParam<Program>
{
protected:
    void SetUp() override
    {
        processor = GetParam().create();
        processor->prepareToPlay (48000.0, 512);
    }

    UndoHistory& history() { return toolsOf (*processor).undoHistory; }
    float value (const char* id) { return parameterOf (*processor, id).getValue(); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor;
};

TEST_P (UndoHistoryTest, automationAndMidiControllersMakeNoStep)
{
    automate (*processor, "f_cut", 0.7f);
    automate (*processor, "f_res", 0.2f);

    ASSERT_TRUE (toolsOf (*processor).midiLearn.map (74, "drive"));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 90), 0);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    processor->processBlock (buffer, midi);
    runMessageLoop (150); // the controller's change reaches the host, with a gesture

    EXPECT_FALSE (history().canUndo());
    EXPECT_NEAR (value ("drive"), 90.0f / 127.0f, 1.0e-6f);
}

TEST_P (UndoHistoryTest, undoTakesBackTheStepAndKeepsWhatAutomationDidSince)
{
    drag (*processor, "f_cut", 0.9f);
    automate (*processor, "f_res", 0.15f);
    drag (*processor, "drive", 0.5f);
    automate (*processor, "drive", 0.25f); // automation after the drag of the same parameter

    ASSERT_TRUE (history().undo());
    EXPECT_NEAR (value ("drive"), parameterOf (*processor, "drive").getDefaultValue(), 1.0e-6f);
    EXPECT_NEAR (value ("f_cut"), 0.9f, 1.0e-6f);
    EXPECT_NEAR (value ("f_res"), 0.15f, 1.0e-6f);

    ASSERT_TRUE (history().undo());
    EXPECT_NEAR (value ("f_cut"), parameterOf (*processor, "f_cut").getDefaultValue(), 1.0e-6f);
    EXPECT_NEAR (value ("f_res"), 0.15f, 1.0e-6f);

    ASSERT_TRUE (history().redo());
    EXPECT_NEAR (value ("f_cut"), 0.9f, 1.0e-6f);
    EXPECT_NEAR (value ("f_res"), 0.15f, 1.0e-6f);
}

// The editors' keys: Ctrl+Z takes the drag back, Ctrl+Shift+Z and Ctrl+Y do it again, and any
// other key (a plain z plays a note on the keyboard strip) passes on.
TEST_P (UndoHistoryTest, theEditorsKeysUndoAndRedo)
{
    UndoKeys keys (*processor);
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    const auto press = [&] (int key, int mods) { return keys.keyPressed (juce::KeyPress (key, juce::ModifierKeys (mods), 0), nullptr); };
    const auto dragged = 0.9f, before = parameterOf (*processor, "f_cut").getDefaultValue();
    drag (*processor, "f_cut", dragged);

    EXPECT_FALSE (press ('z', 0));
    EXPECT_FALSE (press ('z', ctrl | juce::ModifierKeys::altModifier));
    EXPECT_NEAR (value ("f_cut"), dragged, 1.0e-6f);

    struct KeyCase
    {
        int key, mods;
        float expected;
    };
    for (const auto& c : { KeyCase { 'z', ctrl, before }, KeyCase { 'Z', ctrl | shift, dragged }, KeyCase { 'z', ctrl, before },
                           KeyCase { 'y', ctrl, dragged } })
    {
        EXPECT_TRUE (press (c.key, c.mods)) << static_cast<char> (c.key) << " with modifiers " << c.mods;
        EXPECT_NEAR (value ("f_cut"), c.expected, 1.0e-6f) << static_cast<char> (c.key) << " with modifiers " << c.mods;
    }
}

TEST_P (UndoHistoryTest, keepsTwoHundredStepsAndANewStepDropsTheRedoSteps)
{
    const auto start = stateOf (*processor);
    for (int i = 1; i <= 150; ++i)
        drag (*processor, i % 2 == 0 ? "f_cut" : "f_res", static_cast<float> (i) / 151.0f);
    const auto end = stateOf (*processor);
    EXPECT_EQ (history().numUndoSteps(), 150);

    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE (history().undo()) << i;
    EXPECT_FALSE (history().undo());
    EXPECT_EQ (stateOf (*processor), start);

    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE (history().redo()) << i;
    EXPECT_EQ (stateOf (*processor), end);

    for (int i = 0; i < 5; ++i)
        history().undo();
    drag (*processor, "drive", 0.3f);
    EXPECT_FALSE (history().canRedo());
    EXPECT_EQ (history().undoName(), parameterOf (*processor, "drive").getName (64));

    for (int i = 0; i < 100; ++i)
        drag (*processor, "f_cut", static_cast<float> (i % 10) / 10.0f + 0.05f);
    EXPECT_EQ (history().numUndoSteps(), UndoHistory::maximumSteps);
}

TEST_P (UndoHistoryTest, aDragThatEndsWhereItBeganIsNoStep)
{
    auto& parameter = parameterOf (*processor, "f_cut");
    const auto start = parameter.getValue();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (0.99f);
    parameter.setValueNotifyingHost (start);
    parameter.endChangeGesture();
    EXPECT_FALSE (history().canUndo());
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, UndoHistoryTest, testing::Values (synth, effect),
                          [] (const auto& instance) { return std::string (instance.param.name); });

TEST (ResetTest, givesEveryParameterItsDefaultAsANewProcessorHasIt)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (const auto* program : { &synth, &effect })
    {
        auto processor = program->create();
        automateDistinctSound (*processor, 0.85f);
        toolsOf (*processor).midiLearn.map (3, "drive");

        auto fresh = program->create();
        resetSound (*processor, *fresh);
        EXPECT_EQ (soundStateOf (*processor), stateOf (*fresh)) << program->name;
        EXPECT_EQ (toolsOf (*processor).midiLearn.controllerFor ("drive"), 3) << program->name;
    }
}
} // namespace
} // namespace tovrakolt::test
