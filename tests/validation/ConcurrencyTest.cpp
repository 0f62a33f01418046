/*
 * Runs a processor's audio on one thread while other threads load states, change MIDI mappings,
 * automate parameters or swap tunings. AudioThread does the audio side: it feeds random MIDI and
 * noise, audits each block and keeps the first failure as text. The tests follow one pattern:
 * create the processor, start the audio, make many changes, note the block count, stop, then read
 * the failure. That order matters, because the text is not protected and may be read only after
 * the thread has been joined. The main thread also acts as JUCE's message thread, so a test with
 * an editor has to dispatch messages itself.
 */
#include "app/PlayerTools.h"
#include "app/StateBlock.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/validation/HostSimulation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

namespace juce::detail
{
// The Linux message loop's single step, which JUCE's own plug-in wrappers call to run a message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Other threads working on a processor while its audio runs: state saved and loaded, parameters
// set hundreds of times, with and without an editor showing them, the synthesizer's tuning changed.
namespace tovrakolt::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// processBlock on a thread of its own, as an audio device calls it, until stopped. Every block is
// checked and audited like a host session's.
class AudioThread
{
public:
    // The lock permissions and prepareToPlay come before the thread starts, so the first audited
    // block already finds both in place. The processor and the program are held by reference and
    // must outlive this object.
    AudioThread (juce::AudioProcessor& processorToRun, const ProgramUnderTest& programRunning)
        : processor (processorToRun), program (programRunning), permittedLocks (program.permitFrameworkLocks (processor))
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
        // The other threads start their work once audio is really running (or has already failed).
        while (blocksProcessed.load() < 4 && ! finished.load())
            std::this_thread::yield();
    }

    ~AudioThread() { stop(); }

    // Can be called twice: after the first join the thread is no longer joinable, so the
    // destructor's call does nothing more. The join also makes the last write to the failure text
    // visible to the caller.
    void stop()
    {
        keepRunning.store (false);
        if (thread.joinable())
            thread.join();
    }

    int blocks() const noexcept { return blocksProcessed.load(); }
    std::string failure; // read after stop()

private:
    void run()
    {
        // The fixed seed gives the same MIDI and noise on each run; only the timing against the
        // other threads varies.
        RandomHost host (99);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // The loop has no pacing of its own, so blocks follow each other as fast as they can be
        // processed, which gives the other threads more chances to collide with one. It ends at
        // the first failure.
        while (keepRunning.load() && failure.empty())
        {
            host.fillMidi (midi, blockSize);
            host.fillNoise (buffer, blockSize);
            const auto violations = processAudited (processor, buffer, midi);
            // A violation of the audio thread's rules is reported ahead of a bad sample; the
            // samples are examined only if the block had no violation.
            if (violations.total() != 0)
            {
                std::ostringstream description;
                description << "block " << blocksProcessed.load() << ": the audio thread made " << violations;
                failure = description.str();
            }
            else if (const auto fault = findBadSample (buffer, blockSize, program.outputBound); ! fault.empty())
                failure = "block " + std::to_string (blocksProcessed.load()) + ": " + fault;
            // Counted after the checks, so the number in a failure message is the zero-based index
            // of the block.
            blocksProcessed.fetch_add (1);
        }
        finished.store (true);
    }

    juce::AudioProcessor& processor;
    const ProgramUnderTest& program;
    std::unique_ptr<PermittedLocks> permittedLocks;
    std::atomic<bool> keepRunning { true };
    // Ends the constructor's wait when the audio fails before its fourth block; without it that
    // loop would spin forever.
    std::atomic<bool> finished { false };
    std::atomic<int> blocksProcessed { 0 };
    // Started in the constructor's body, when all the members that run() uses exist. The
    // destructor's body joins it before any of them is destroyed.
    std::thread thread;
};

// Uses a processor of its own, so the one under test is not touched. The same seed gives the same
// parameter values.
juce::MemoryBlock randomState (const ProgramUnderTest& program, int seed)
{
    const auto processor = program.create();
    juce::Random random (seed);
    randomizeEveryParameter (*processor, random);
    return stateOf (*processor);
}

// Every knob's value, ascending.
std::vector<float> knobValues (juce::Component& editor)
{
    std::vector<float> values;
    // A lambda cannot refer to itself by an auto name, so the recursion goes through a
    // std::function captured by reference. The narrowing to float allows an exact comparison with
    // the parameters' values.
    std::function<void (juce::Component&)> collect = [&values, &collect] (juce::Component& component)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&component))
            values.push_back (static_cast<float> (slider->getValue()));
        for (auto* child : component.getChildren())
            collect (*child);
    };
    collect (editor);
    std::sort (values.begin(), values.end());
    return values;
}

// Every continuous parameter's plain value, ascending.
std::vector<float> floatParameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* continuous = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            values.push_back (continuous->get());
    // Sorted because the component tree and the parameter list need not have the same order.
    // Comparing the two lists therefore matches values, not names.
    std::sort (values.begin(), values.end());
    return values;
}

// A hung thread cannot be joined; the test process stops instead of waiting for ctest's timeout.
void failIfPast (std::chrono::steady_clock::time_point deadline, const char* what)
{
    if (std::chrono::steady_clock::now() > deadline)
    {
        // Written straight to stderr, because abort ends the process before GoogleTest can report
        // anything.
        std::fprintf (stderr, "%s did not finish in time\n", what);
        std::abort();
    }
}

class ConcurrencyTest : public testing::TestWithParam<const ProgramUnderTest*>
{
protected:
    // Sets up JUCE's message handling before the test body runs and takes it down after the
    // processor and editor made there are gone.
    juce::ScopedJuceInitialiser_GUI juce;
};

std::string programName (const testing::TestParamInfo<const ProgramUnderTest*>& instance) { return instance.param->name; }
} // namespace

TEST_P (ConcurrencyTest, stateSavedAndLoadedWhileAudioRunsReadsBackExactly)
{
    const auto& program = *GetParam();
    const auto processor = program.create();
    // Two different states are loaded in turn, so each load has to replace the values of the one
    // before.
    const juce::MemoryBlock states[] = { randomState (program, 1), randomState (program, 2) };

    AudioThread audio (*processor, program);
    int mismatches = 0;
    for (int i = 0; i < 200; ++i)
    {
        const auto& state = states[i % 2];
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        mismatches += stateOf (*processor) == state ? 0 : 1;
    }
    // Read before stop(), so it counts only blocks completed by the end of the loads. The
    // constructor has already waited for four, so a count above 4 shows that audio went on during
    // the work.
    const int blocksDuringLoads = audio.blocks();
    audio.stop();

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (audio.failure, "");
    EXPECT_GT (blocksDuringLoads, 4);
}

TEST_P (ConcurrencyTest, midiLearnChangedOnTheMessageThreadWhileAudioLearnsAndAppliesControllers)
{
    const auto& program = *GetParam();
    const auto processor = program.create();
    auto& learn = playerToolsOf (*processor)->midiLearn;
    const auto& parameters = processor->getParameters();

    AudioThread audio (*processor, program);
    juce::Random random (11);
    // Each of the four actions gets 100 turns, and the pauses spread them over at least 120
    // milliseconds of running audio.
    for (int i = 0; i < 400; ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameters[random.nextInt (parameters.size())])->paramID;
        switch (i % 4)
        {
            case 0: learn.startLearning (id); break;
            case 1: learn.map (1 + random.nextInt (64), id); break; // the controllers the host sends
            case 2: learn.forget (id); break;
            default: learn.reportControllerChanges(); break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    const int blocksDuringChanges = audio.blocks();
    audio.stop();
    // Reports once more after the audio has stopped, since its last blocks may have moved
    // controllers after the loop's final report.
    learn.reportControllerChanges();

    EXPECT_EQ (audio.failure, "");
    EXPECT_GT (blocksDuringChanges, 4);
    EXPECT_FALSE (learn.getMappings().empty());

    // What the engine plays is what a saved state holds.
    const auto saved = xmlFromStateBlock (stateOf (*processor).getData(), static_cast<int> (stateOf (*processor).getSize()));
    ASSERT_NE (saved, nullptr);
    for (auto* parameter : parameters)
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        const auto playing = program.parameterTree (*processor).getRawParameterValue (id)->load();
        // The saved value has been through text, so a small error is allowed: a millionth of the
        // value plus a millionth, which still works when the value is 0.
        EXPECT_NEAR (saved->getChildByAttribute ("id", id)->getDoubleAttribute ("value"), playing, std::abs (playing) * 1.0e-6 + 1.0e-6) << id;
    }
}

namespace
{
using EditorCase = std::tuple<const ProgramUnderTest*, bool>;

class ParameterThreadTest : public testing::TestWithParam<EditorCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (ParameterThreadTest, parametersSetHundredsOfTimesFromAnotherThreadWhileAudioRuns)
{
    const auto& [program, withEditor] = GetParam();
    const auto processor = program->create();
    // Created before the audio starts and declared after the processor, so it is destroyed before
    // the processor it shows.
    std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor ? processor->createEditorIfNeeded() : nullptr);
    AudioThread audio (*processor, *program);

    std::atomic<bool> done { false };
    std::thread automation ([&processor, &done]
                            {
                                juce::Random random (5);
                                const auto& parameters = processor->getParameters();
                                for (int i = 0; i < 500; ++i)
                                {
                                    auto* parameter = parameters[random.nextInt (parameters.size())];
                                    // The change is wrapped in a gesture, as JUCE expects from
                                    // whoever moves a parameter. The values are normalised, so any
                                    // float from 0 to 1 suits every parameter.
                                    parameter->beginChangeGesture();
                                    parameter->setValueNotifyingHost (random.nextFloat());
                                    parameter->endChangeGesture();
                                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                                }
                                // Set last, so that the waiting loop ends only after the final
                                // change has been made.
                                done.store (true);
                            });

    // This thread is the message thread: it runs the editor's updates while the others work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    int messagesDispatched = 0;
    const auto dispatchPendingMessages = [&messagesDispatched]
    {
        // The argument makes the call return when nothing is pending, so this drains the queue
        // without blocking.
        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
            ++messagesDispatched;
    };
    // Polls a flag instead of joining straight away: a blocked message thread could not run the
    // editor's updates while the parameters are changing.
    while (! done.load())
    {
        failIfPast (deadline, "the automation thread");
        dispatchPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    automation.join();
    const int blocksDuringAutomation = audio.blocks();
    audio.stop();
    // The last changes may have posted updates after the loop's final dispatch. Without this drain
    // the knobs could still show older values in the comparison below.
    dispatchPendingMessages();

    EXPECT_EQ (audio.failure, "");
    EXPECT_GT (blocksDuringAutomation, 4);
    if (editor != nullptr)
    {
        // Once its updates have run, the editor shows where the other thread left the parameters.
        EXPECT_GT (messagesDispatched, 0);
        EXPECT_EQ (knobValues (*editor), floatParameterValues (*processor));
    }
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, ParameterThreadTest, testing::Combine (testing::ValuesIn (bothPrograms()), testing::Bool()),
                          [] (const testing::TestParamInfo<EditorCase>& instance)
                          {
                              // Each program runs with and without an editor, so the suffix is
                              // needed to keep the test names unique.
                              return std::string (std::get<0> (instance.param)->name)
                                     + (std::get<1> (instance.param) ? "_withEditor" : "_withoutEditor");
                          });

INSTANTIATE_TEST_SUITE_P (BothPrograms, ConcurrencyTest, testing::ValuesIn (bothPrograms()), programName);

// Tunings reach the voices, which play random notes all the while, through a hand-over that needs
// no lock, heap or wait on the audio thread: loaded from files, from a state, and left again.
TEST (SynthTuningWhileAudioRuns, tuningsChangedHundredsOfTimesFromAnotherThread)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& program = synthProgram();
    const auto processor = program.create();
    auto& synth = dynamic_cast<TovraKoltAudioProcessor&> (*processor);

    // Five equal steps of 1200 / 5 = 240 cents; in the Scala format a number with a point is in
    // cents and 2/1 is a ratio, here the octave.
    const TovraKoltAudioProcessor::NamedTuning fiveEqual { "five", { { "5.scl", "Five equal\n5\n240.\n480.\n720.\n960.\n2/1\n" }, {} } };
    // The keyboard map repeats every 12 keys from note 60 and marks the black keys with x, so they
    // have no pitch. Note 69 is the tenth entry, degree 5, or 5/3; with it at 440 Hz, note 60 is
    // 440 * 3 / 5 = 264 Hz.
    const TovraKoltAudioProcessor::NamedTuning whiteKeys {
        "white keys",
        { { "7.scl", "Just\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n" },
          TuningFile { "w.kbm", "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n" } }
    };
    // An empty result means that the tuning was loaded; a value counts as a failure, here and in
    // the loop.
    ASSERT_FALSE (synth.loadTuning (whiteKeys).has_value());
    const auto stateWithTuning = stateOf (synth);
    // Goes back to equal temperament once the state is captured, so the white-key tuning can
    // return only by loading that state.
    synth.useEqualTemperament();

    AudioThread audio (synth, program);
    int failedLoads = 0;
    for (int i = 0; i < 300; ++i)
    {
        // The three ways of changing the tuning take turns, 100 times each, so each step replaces
        // a tuning different from the one it sets.
        if (i % 3 == 0)
            failedLoads += synth.loadTuning (fiveEqual).has_value() ? 1 : 0;
        else if (i % 3 == 1)
            synth.setStateInformation (stateWithTuning.getData(), static_cast<int> (stateWithTuning.getSize()));
        else
            synth.useEqualTemperament();
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    const int blocksDuringChanges = audio.blocks();
    audio.stop();

    EXPECT_EQ (failedLoads, 0);
    EXPECT_EQ (audio.failure, "");
    EXPECT_GT (blocksDuringChanges, 4);
}
} // namespace tovrakolt::test
