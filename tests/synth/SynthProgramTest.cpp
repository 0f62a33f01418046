// The factory bank as the processor's programs, the way hosts use them: listing and choosing
// programs, restoring a session, and being told when the program changes.
#include "app/ParameterIds.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <gtest/gtest.h>

namespace tovrakolt
{
namespace
{
// Gives the bytes a host would store for a session, in a form that compares with ==.
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// Takes a value from 0 to 1 and notifies listeners, as a change by the user or by automation
// would.
void setNormalised (TovraKoltAudioProcessor& processor, const char* id, float value)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (value);
}

// Counts the program changes the processor reports to its host.
struct HostListener : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The callback also reports other kinds of change, such as latency, which must not be
        // counted.
        if (details.programChanged)
            ++programChanges;
    }
    int programChanges = 0;
};

class SynthPrograms : public ::testing::Test
{
protected:
    // Declared ahead of the processor, so JUCE is running before the processor is built and is
    // shut down only after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor processor;
};

TEST_F (SynthPrograms, listTheBankByName)
{
    ASSERT_EQ (processor.getNumPrograms(), numFactorySounds);
    EXPECT_GE (processor.getNumPrograms(), 25);
    for (int program = 0; program < numFactorySounds; ++program)
    {
        EXPECT_EQ (processor.getProgramName (program), juce::String (factorySounds[program].name));
        EXPECT_EQ (processor.programs.category (program), juce::String (factorySounds[program].category));
    }
    // One past the end and -1 are the nearest invalid indices; both give an empty name.
    EXPECT_EQ (processor.getProgramName (numFactorySounds), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST_F (SynthPrograms, aNewProcessorIsOnInitUnmodified)
{
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.programs.isCurrentModified());
}

TEST_F (SynthPrograms, everyProgramRoundTripsThroughTheStateBlock)
{
    // Runs downwards because a new processor is already on program 0: starting at the last one
    // makes the first selection a real change.
    for (int program = numFactorySounds - 1; program >= 0; --program)
    {
        SCOPED_TRACE (factorySounds[program].name);
        processor.setCurrentProgram (program);
        EXPECT_EQ (processor.getCurrentProgram(), program);
        EXPECT_FALSE (processor.programs.isCurrentModified());
        // Byte equality with the stored block means that loading and saving again loses and rounds
        // nothing.
        EXPECT_EQ (stateOf (processor), juce::MemoryBlock (factorySounds[program].stateBlock, factorySounds[program].size));

        // What a host stored for the session brings back the same program.
        TovraKoltAudioProcessor restored;
        // The new processor starts on program 0, so it can only learn the right number from the
        // state.
        restore (restored, stateOf (processor));
        EXPECT_EQ (restored.getCurrentProgram(), program);
        EXPECT_FALSE (restored.programs.isCurrentModified());
    }
}

TEST_F (SynthPrograms, aChangedParameterMarksTheProgramModifiedUntilItIsChosenAgain)
{
    processor.setCurrentProgram (3);
    const auto cutoff = processor.parameters.getParameter (ids::filterCutoff)->getValue();
    // Moves 0.1 towards the middle, so the result stays between 0 and 1: 0.95 becomes 0.85 and
    // 0.02 becomes 0.12.
    setNormalised (processor, ids::filterCutoff, cutoff < 0.5f ? cutoff + 0.1f : cutoff - 0.1f);
    EXPECT_TRUE (processor.programs.isCurrentModified());

    processor.setCurrentProgram (3);
    EXPECT_FALSE (processor.programs.isCurrentModified());
    EXPECT_EQ (processor.parameters.getParameter (ids::filterCutoff)->getValue(), cutoff);

    setNormalised (processor, ids::filterCutoff, cutoff < 0.5f ? cutoff + 0.1f : cutoff - 0.1f);
    setNormalised (processor, ids::filterCutoff, cutoff);
    // The mark follows from comparing values with the program's, so undoing a change by hand
    // clears it without choosing the program again.
    EXPECT_FALSE (processor.programs.isCurrentModified()) << "moved back to the program's value";
}

// A host restoring a session sets the state, then shows the processor's current program and
// changes the program only where the two differ (as the VST3 wrapper does). The restored sound
// must survive that, also when the user had changed it after choosing the program.
TEST_F (SynthPrograms, aRestoredSessionNamesItsOwnProgramSoTheHostLeavesItAlone)
{
    const struct
    {
        const char* what;
        int program;
        // Changes a parameter after the program is chosen, which a reload of the program would
        // wipe out.
        bool changeAfterwards;
    } cases[] = {
        { "a factory sound", 7, false },
        { "a factory sound the user changed", 7, true },
        { "Init changed", 0, true },
        { "the last sound", numFactorySounds - 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TovraKoltAudioProcessor session;
        session.setCurrentProgram (c.program);
        if (c.changeAfterwards)
            setNormalised (session, ids::ampAttack, 0.77f);
        const auto saved = stateOf (session);
        // The two things a host keeps: the state and the number of the program it was showing.
        const auto hostProgram = session.getCurrentProgram();

        TovraKoltAudioProcessor reopened;
        restore (reopened, saved);
        EXPECT_EQ (reopened.getCurrentProgram(), hostProgram);
        EXPECT_EQ (reopened.programs.isCurrentModified(), c.changeAfterwards);

        // Plays the host's part. If the numbers differed, this call would load the factory sound
        // over the restored one, and for the changed sounds the comparison below would fail.
        if (reopened.getCurrentProgram() != hostProgram)
            reopened.setCurrentProgram (hostProgram);
        EXPECT_EQ (stateOf (reopened), saved);
    }
}

TEST_F (SynthPrograms, aSoundUnlikeAnyProgramKeepsTheCurrentProgramMarkedModified)
{
    processor.setCurrentProgram (5);
    TovraKoltAudioProcessor other;
    // Sends each parameter to the far side of its range, at least 0.43 away from where it was, so
    // that the result resembles no factory sound.
    for (auto* parameter : other.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.93f : 0.07f);

    restore (processor, stateOf (other));
    // With no matching program to move to, the number stays at 5 and only the modified mark tells
    // that the sound is a different one.
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (processor.programs.isCurrentModified());
}

TEST_F (SynthPrograms, programChangesAreReportedToTheHost)
{
    HostListener host;
    processor.addListener (&host);

    processor.setCurrentProgram (2);
    EXPECT_EQ (host.programChanges, 1);
    processor.setCurrentProgram (2);
    EXPECT_EQ (host.programChanges, 2) << "choosing the program again reloads it";

    // A restored state of another program moves the current program with it.
    TovraKoltAudioProcessor other;
    other.setCurrentProgram (9);
    // The state alone moves the processor from program 2 to 9, and this counts as one more report
    // to the host.
    restore (processor, stateOf (other));
    EXPECT_EQ (host.programChanges, 3);
    EXPECT_EQ (processor.getCurrentProgram(), 9);

    // The listener is a local and is destroyed before the fixture's processor, which would
    // otherwise keep a dangling pointer to it.
    processor.removeListener (&host);
}

TEST_F (SynthPrograms, anIndexOutsideTheBankOrAForeignStateChangesNothing)
{
    processor.setCurrentProgram (4);
    const auto before = stateOf (processor);
    // Just below the bank, just past its end and far outside it.
    for (const auto index : { -1, numFactorySounds, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 4);
        EXPECT_EQ (stateOf (processor), before);
    }

    // Has the header that JUCE puts in front of XML state, but the root tag of a different
    // processor, so looking at the header alone would not be enough to refuse it.
    const char foreign[] = "VC2!\x10\0\0\0<TovraKoltFX/>";
    processor.setStateInformation (foreign, (int) sizeof (foreign));
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_EQ (stateOf (processor), before);
}
} // namespace
} // namespace tovrakolt
