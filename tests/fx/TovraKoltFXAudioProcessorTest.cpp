/*
 * Exercises the effect processor through its public interface: parameters, buses, MIDI, saved
 * states, programs and the sound itself. Most sound tests set parameters, prepare the processor,
 * push a signal through in blocks and compare the result with another run or with a reference
 * built from the same drive, envelope and filter parts. The reference reads its settings back from
 * the processor under test, so both work from the same rounded values and the outputs can be
 * compared bit for bit. Because filters and envelope carry state from block to block, reference
 * and processor must see the same blocks in the same order. The tempo-synced LFO is judged
 * differently, by measuring where the level of a filtered tone rises.
 */
#include "fx/TovraKoltFXAudioProcessor.h"

#include "app/ParameterIds.h"
#include "dsp/DriveStage.h"
#include "fx/FactoryBank.h"
#include "tests/helpers/MovingPlayHead.h"
#include "tests/helpers/RealTimeAudit.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tovrakolt
{
namespace
{
// At this rate one millisecond is 48 samples and a block of 512 lasts about 10.7 ms, which helps
// when reading the sample positions below.
constexpr double sampleRate = 48000.0;

// The message manager the parameter tree's timer expects, created once for the whole run.
class JuceEnvironment : public testing::Environment
{
public:
    // GoogleTest calls this before the first test runs, so processors built inside the tests find
    // JUCE already initialised.
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    // Shuts JUCE down when the tests have finished, while the program is still running, instead of
    // leaving it to the destruction of static objects.
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// GoogleTest takes ownership of the environment, so it must come from new and must not be deleted
// here. The variable exists for the side effect of its initialiser, which registers the
// environment before main starts the tests.
[[maybe_unused]] const auto* const juceEnvironment = testing::AddGlobalTestEnvironment (new JuceEnvironment);

using test::Stereo;

// A timed MIDI message; the position counts from the start of the whole signal.
using TimedMessage = std::pair<int, juce::MidiMessage>;

// The channels get different seeds, so a processor that swapped left and right or copied one over
// the other would not match the expected output.
Stereo noiseInput (std::size_t numSamples, float amplitude)
{
    return { test::whiteNoise (numSamples, 7u, amplitude), test::whiteNoise (numSamples, 99u, amplitude) };
}

// High-frequency energy: the RMS of the first difference, which weights each component by its frequency.
double brightness (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    // The range is half open and yields to - from - 1 differences: from 3000 to 12000 gives 8999.
    // The caller must keep to within the vector's size, as nothing is checked here.
    std::vector<float> difference;
    for (std::size_t i = from + 1; i < to; ++i)
        difference.push_back (samples[i] - samples[i - 1]);
    return test::rms (difference);
}

// Takes the value in the parameter's own unit: hertz, seconds, a choice index, or 0 and 1 for a
// switch. The id must exist, because the pointer is used without a check.
void setParameter (TovraKoltFXAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The host-facing setter expects a value from 0 to 1. Index 3 of the five filter types, for
    // example, becomes 0.75. With a skewed range the trip there and back can round slightly, which
    // is why expected values are read back with rawValue where exact equality matters.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Returns the value in the parameter's own unit after any rounding in the conversion. Choices come
// back as their index and switches as 0 or 1, all as floats.
float rawValue (const TovraKoltFXAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Runs a whole signal through the processor in blocks, delivering each message in its block.
Stereo run (TovraKoltFXAudioProcessor& processor, const Stereo& input, int blockSize,
            const std::vector<TimedMessage>& messages = {})
{
    // The copy gives the output its size; the loop then overwrites each sample of it.
    Stereo output = input;
    const int total = static_cast<int> (input.left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 6000 samples in blocks of 512 make eleven full blocks and
        // one of 368.
        const int length = std::min (blockSize, total - start);
        juce::AudioBuffer<float> buffer (2, length);
        buffer.copyFrom (0, 0, input.left.data() + start, length);
        buffer.copyFrom (1, 0, input.right.data() + start, length);

        juce::MidiBuffer midi;
        // Positions become relative to the block: a message at 1300 falls in the block starting at
        // 1024 and is delivered at 276. The half-open test puts a message on a block boundary into
        // the later block, so it is delivered once.
        for (const auto& [position, message] : messages)
            if (position >= start && position < start + length)
                midi.addEvent (message, position - start);

        processor.processBlock (buffer, midi);
        // Checked for each block of each run, so tests using this helper also verify that the
        // processor empties the MIDI buffer. A failure is reported but the run goes on.
        EXPECT_TRUE (midi.isEmpty());
        std::copy_n (buffer.getReadPointer (0), length, output.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), length, output.right.data() + start);
    }
    return output;
}

// The effect built straight from its sound-shaping blocks, for bit-exact comparison with the processor
// while the chorus is bypassed.
struct ReferenceChain
{
    // One filter pair per channel, kept as members so that their state carries over from one
    // process call to the next, just as the processor's must.
    SmoothLadder ladders[2];
    SmoothSvf svfs[2];
    FilterEnvelope envelope;

    // Sets the sample rate in the filters and the envelope before any sample runs. It has to equal
    // the rate given to the processor's prepareToPlay, or the coefficients differ and the
    // bit-exact comparison fails.
    explicit ReferenceChain (float fs)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            ladders[channel].sampleRate = fs;
            svfs[channel].sampleRate = fs;
        }
        envelope.prepare (fs);
    }

    // Processes samples [start, end) of both channels as one block with the processor's current settings.
    void process (Stereo& signal, std::size_t start, std::size_t end, const TovraKoltFXAudioProcessor& settings,
                  const std::vector<NoteEvent>& blockNotes = {})
    {
        // Settings are taken from the processor at the time of the call, so process must run
        // before the test changes a parameter for the next block.
        const auto value = [&settings] (const char* id) { return rawValue (settings, id); };
        // Built anew for each block, so in the reference the drive brings nothing over from the
        // block before.
        BlockDrive drive;
        drive.setDrive (value (ids::drive));
        const auto type = static_cast<int> (value (ids::filterType));
        const auto curve = static_cast<int> (value (ids::resonanceCurve));
        const float cutoffHz = value (ids::filterCutoff);
        const float resonance = value (ids::filterResonance);
        // Only the resonance curve is replaced. The filters' state stays as it is, which lets the
        // reference show that a change of curve or type in mid-play does not reset anything.
        for (int channel = 0; channel < 2; ++channel)
        {
            ladders[channel].curve = curve;
            svfs[channel].curve = curve;
        }
        // Switches are stored as floats, so anything above 0.5 counts as on. The parameters are
        // set once, ahead of the first sample of the block.
        envelope.setParameters (value (ids::envelopeAttack), value (ids::envelopeDecay), value (ids::envelopeSustain),
                                value (ids::envelopeRelease), value (ids::envelopeMidi) > 0.5f,
                                value (ids::envelopeRetrigger));

        // Note positions count from the start of the block, so the place in the note list starts
        // again at zero with each block too.
        std::size_t nextNote = 0;
        for (std::size_t i = start; i < end; ++i)
        {
            // These are references into the signal, which is processed in place. The envelope
            // therefore has to read both inputs before either is overwritten below.
            auto& left = signal.left[i];
            auto& right = signal.right[i];
            // One envelope serves both channels and follows the input before the drive. Feeding it
            // driven samples would lift quiet passages over the AUTO threshold and open the gate
            // at the wrong time.
            const float e = envelope.process (static_cast<int> (i - start), followerInput (left, right), blockNotes, nextNote);
            // The cutoff is worked out afresh for each sample from the envelope value of that same
            // sample, so a note takes effect at its exact position and not at the next block.
            const float cutoff = envelopeCutoff (cutoffHz, value (ids::envelopeOn) > 0.5f, value (ids::envelopeAmount), e);
            // Drive comes before the filter. Both filter structures are passed in together and
            // type decides how they are used, so switching type goes on with the same two objects.
            left = processMultimode (ladders[0], svfs[0], type, cutoff, resonance, drive.process (left));
            right = processMultimode (ladders[1], svfs[1], type, cutoff, resonance, drive.process (right));
        }
    }
};

// A note played into the effect: velocity 0 stands for a note-off.
struct PlayedNote
{
    // Counted from the start of the whole signal, like TimedMessage; notesInBlock turns it into a
    // position within a block.
    int position;
    int velocity;
};

// Gives the processor the same notes that notesInBlock gives the reference, so the two helpers
// must agree on what velocity 0 means and on the order of the notes.
std::vector<TimedMessage> toMessages (const std::vector<PlayedNote>& notes)
{
    std::vector<TimedMessage> messages;
    for (const auto& note : notes)
        messages.emplace_back (note.position, note.velocity > 0 ? juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (note.velocity))
                                                                : juce::MidiMessage::noteOff (1, 60));
    return messages;
}

// The block's notes as the envelope expects them, with positions relative to the block start.
std::vector<NoteEvent> notesInBlock (const std::vector<PlayedNote>& notes, std::size_t start, std::size_t end)
{
    // Keeps the order of the list, so the notes must already be sorted by position. With blocks of
    // 512, a note at 2047 lands in the block starting at 1536, at position 511, its last sample.
    // Velocity is multiplied by 1/127 and not divided by 127, because the two can round
    // differently and the comparison is bit exact.
    std::vector<NoteEvent> events;
    for (const auto& note : notes)
        if (note.position >= static_cast<int> (start) && note.position < static_cast<int> (end))
            events.push_back ({ note.position - static_cast<int> (start), note.velocity > 0,
                                static_cast<float> (note.velocity) * (1.0f / 127.0f) });
    return events;
}

class FxProcessorTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each starts from a processor with default
    // settings, prepared at 48 kHz for blocks of 512.
    void SetUp() override { processor.prepareToPlay (sampleRate, 512); }

    void set (const char* id, float value) { setParameter (processor, id, value); }

    TovraKoltFXAudioProcessor processor;
};

//==============================================================================
enum class Kind
{
    // Selects which JUCE parameter class a table row must have, and whether its range is checked
    // as well.
    Float,
    Choice,
    Bool
};

// What a host can see of one parameter. The range fields are compared for Float rows only; Choice
// and Bool rows leave them at their defaults.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    // In the parameter's own unit; for a choice it is the index of the item.
    float defaultValue;
    float start = 0.0f;
    float end = 0.0f;
    // A skew of 1 means a linear range, which is what rows without a value here expect.
    float skew = 1.0f;
};

// The order is part of the check: row n must describe the processor's parameter n. The first
// sixteen rows, up to env_rtg, also serve as the contents of an older state further down, so a new
// parameter belongs at the end. The ids are written out as text, so changing one in the processor
// fails here instead of silently losing values in saved states.
const ParameterRow parameterTable[] = {
    { "drive", "Drive", Kind::Float, 0.0f, 0.0f, 1.0f },
    { "f_cut", "Filter Cutoff", Kind::Float, 2000.0f, 20.0f, 20000.0f, 0.28f },
    { "f_res", "Filter Res", Kind::Float, 0.3f, 0.0f, 1.0f },
    { "f_type", "Filter Type", Kind::Choice, 1.0f },
    { "r_type", "Res Curve", Kind::Choice, 1.0f },
    { "h_wet", "Chorus Wet", Kind::Float, 0.0f, 0.0f, 1.0f },
    { "h_time", "Chorus Time", Kind::Float, 15.0f, 1.0f, 50.0f },
    { "h_rate", "Chorus Rate", Kind::Float, 0.5f, 0.1f, 10.0f },
    { "env_on", "Env On", Kind::Bool, 0.0f },
    { "env_atk", "Env Attack", Kind::Float, 0.01f, 0.001f, 2.0f, 0.4f },
    { "env_dcy", "Env Decay", Kind::Float, 0.2f, 0.001f, 2.0f, 0.4f },
    { "env_sus", "Env Sustain", Kind::Float, 0.5f, 0.0f, 1.0f },
    { "env_rel", "Env Release", Kind::Float, 0.3f, 0.001f, 4.0f, 0.4f },
    { "env_amt", "Env Amount", Kind::Float, 0.5f, -1.0f, 1.0f },
    { "env_midi", "Env MIDI", Kind::Bool, 0.0f },
    { "env_rtg", "Env Retrigger", Kind::Float, 80.0f, 5.0f, 500.0f, 0.35f },
    { "mix", "Mix", Kind::Float, 1.0f, 0.0f, 1.0f },
    { "out_gain", "Output", Kind::Float, 0.0f, -24.0f, 12.0f },
    { "lfo_shape", "LFO Shape", Kind::Choice, 0.0f },
    { "lfo_rate", "LFO Rate", Kind::Float, 1.0f, 0.05f, 20.0f, 0.25f },
    { "lfo_sync", "LFO Sync", Kind::Bool, 0.0f },
    { "lfo_div", "LFO Division", Kind::Choice, 4.0f },
    { "lfo_depth", "LFO Depth", Kind::Float, 0.0f, 0.0f, 4.0f },
};

TEST_F (FxProcessorTest, exposesItsParametersInOrderWithTheirDefaults)
{
    const auto& list = processor.getParameters();
    // Stops the test on a mismatch, because the loop uses one index for both the list and the
    // table.
    ASSERT_EQ (list.size(), (int) std::size (parameterTable));

    for (int index = 0; index < list.size(); ++index)
    {
        const auto& row = parameterTable[index];
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        // The 100 is the longest name accepted, far beyond any name in the table, so nothing is
        // cut off.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), "");
        // Exact equality: the default has to reach the raw value without any rounding.
        EXPECT_EQ (rawValue (processor, row.id), row.defaultValue);

        switch (row.kind)
        {
            case Kind::Float:
            {
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                const auto& range = parameter->getNormalisableRange();
                EXPECT_EQ (range.start, row.start);
                EXPECT_EQ (range.end, row.end);
                // An interval of zero means the range is continuous and values are not snapped to
                // steps.
                EXPECT_EQ (range.interval, 0.0f);
                // A wrong skew would keep both ends of the range but move every position in
                // between, and with it what a host's recorded 0 to 1 automation means.
                EXPECT_EQ (range.skew, row.skew);
                EXPECT_FALSE (range.symmetricSkew);
                break;
            }
            case Kind::Choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
                break;
            case Kind::Bool:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
                break;
        }
    }
}

TEST_F (FxProcessorTest, choiceParametersListTheirItemsInIndexOrder)
{
    auto* type = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ids::filterType));
    auto* curve = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ids::resonanceCurve));
    ASSERT_NE (type, nullptr);
    ASSERT_NE (curve, nullptr);
    // The position of an item is its stored value, so inserting one in the middle would shift the
    // meaning of every later index. The sound tests rely on the same order, for example 1 for LP24
    // and 3 for BP.
    EXPECT_EQ (type->choices, juce::StringArray ({ "LP12", "LP24", "LP24+", "BP", "HP" }));
    EXPECT_EQ (curve->choices, juce::StringArray ({ "Quadratic", "Cubic" }));
    EXPECT_EQ (type->getCurrentChoiceName(), "LP24");
    EXPECT_EQ (curve->getCurrentChoiceName(), "Cubic");

    auto* shape = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ids::lfoShape));
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ids::lfoDivision));
    ASSERT_NE (shape, nullptr);
    ASSERT_NE (division, nullptr);
    EXPECT_EQ (shape->choices, juce::StringArray ({ "Sine", "Triangle", "Saw", "Square", "Random" }));
    // The synced LFO test picks from this list by index: 4 is a quarter note, 8 an eighth triplet
    // and 9 a dotted sixteenth.
    EXPECT_EQ (division->choices, juce::StringArray ({ "1/1", "1/2", "1/2T", "1/4.", "1/4", "1/4T", "1/8.", "1/8", "1/8T",
                                                       "1/16.", "1/16", "1/16T", "1/32" }));
    EXPECT_EQ (shape->getCurrentChoiceName(), "Sine");
    EXPECT_EQ (division->getCurrentChoiceName(), "1/4");
}

// A state saved before Mix, Output and the LFO existed names only the first sixteen parameters: it
// brings those back and gives the later ones their defaults, whatever they were set to, so an old
// sound is heard as it was.
TEST_F (FxProcessorTest, aStateFromBeforeTheLaterParametersGivesThemTheirDefaults)
{
    // Moves each parameter well away from its default, so one that the restored state failed to
    // set would be noticed. The values are normalised: a switch that is off by default gets 0.8
    // and turns on, while the resonance curve, whose default is 1.0, gets 0.2 and falls to index
    // 0.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);

    // The state is built by hand as XML: a root element with one PARAM child for each parameter,
    // holding its id and its value in its own unit.
    juce::XmlElement old ("TovraKoltFX");
    for (int index = 0; index < 16; ++index)
    {
        auto* param = old.createNewChildElement ("PARAM");
        param->setAttribute ("id", parameterTable[index].id);
        // Index 1 is the cutoff. Giving it 700 Hz instead of its default shows that the stored
        // values are really read; a processor that just reset everything to defaults would fail
        // here.
        param->setAttribute ("value", index == 1 ? 700.0 : (double) parameterTable[index].defaultValue);
    }
    juce::MemoryBlock block;
    // Wraps the XML in the binary form that JUCE processors use for their state, since that is
    // what setStateInformation receives.
    juce::AudioProcessor::copyXmlToBinary (old, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        const auto expected = juce::String (row.id) == ids::filterCutoff ? 700.0f : row.defaultValue;
        // The tolerance grows with the value because floats do: 0.0007 for 700 Hz, but one
        // millionth for values of 1 or less.
        EXPECT_NEAR (rawValue (processor, row.id), expected, 1.0e-6f * std::max (1.0f, std::abs (expected)));
    }
}

TEST_F (FxProcessorTest, skewedRangesPutTheirMidpointWhereTheKnobNeedsIt)
{
    // With a skew s the middle of the knob gives start + (end - start) * 0.5^(1/s). For the cutoff
    // that is 20 + 19980 * 0.5^(1/0.28), about 20 + 1680.7 = 1700.7 Hz, where a linear range would
    // give 10010 Hz.
    const struct
    {
        const char* id;
        float valueAtHalf;
        float tolerance;
    } rows[] = {
        { "f_cut", 1700.7f, 0.1f },
        { "env_rtg", 73.3f, 0.05f },
        { "env_atk", 0.354f, 0.0005f },
        { "env_dcy", 0.354f, 0.0005f },
        { "env_rel", 0.708f, 0.0005f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_NEAR (processor.parameters.getParameter (row.id)->convertFrom0to1 (0.5f), row.valueAtHalf, row.tolerance);
    }
}

//==============================================================================
TEST_F (FxProcessorTest, busesAreStereoInputAndOutputByDefault)
{
    // The counts are asserted first because the lines below use bus 0 of each direction without
    // checking the pointer.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

TEST_F (FxProcessorTest, acceptsOnlyStereoOutputFromStereoOrMonoInput)
{
    using Set = juce::AudioChannelSet;
    // A mono input is accepted but a mono output is refused even with a mono input, so the answer
    // depends on both sides together. The disabled set stands for a bus with no channels.
    const struct
    {
        const char* name;
        Set input, output;
        bool supported;
    } rows[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "no input, stereo out", Set::disabled(), Set::stereo(), false },
        { "5.1 in, stereo out", Set::create5point1(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "stereo in, no output", Set::stereo(), Set::disabled(), false },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The layout has exactly one bus in each direction, matching the processor's own bus
        // count; only the channel sets vary.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.input);
        layout.outputBuses.add (row.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.supported);
    }
}

//==============================================================================
struct SoundSettings
{
    // One row of settings for the bit-exact test, also printed when that row fails.
    const char* name;
    float drive, cutoff, resonance;
    // Indices into the choice lists: type runs from 0 for LP12 to 4 for HP, and curve is 0 for
    // Quadratic and 1 for Cubic.
    int type, curve;
    bool envelopeOn = false, envelopeMidi = false;
    float envelopeAmount = 0.5f;
};

// With the chorus bypassed the processor is exactly: envelope from the unprocessed input, then drive and
// filter per channel with that sample's cutoff, whatever the settings.
TEST_F (FxProcessorTest, withoutChorusTheOutputIsEnvelopeDriveAndFilterBitForBit)
{
    // The first row has to repeat the processor's defaults, because the loop below does not set
    // any parameters for it. Between them the rows cover all five filter types and both curves.
    const SoundSettings rows[] = {
        { "defaults: unit drive, cubic LP24 at 2000 Hz, res 0.3, envelope off", 0.0f, 2000.0f, 0.3f, 1, 1 },
        { "LP12 quadratic", 0.7f, 800.0f, 0.9f, 0, 0 },
        { "LP24+ at full resonance", 0.3f, 300.0f, 1.0f, 2, 1 },
        { "BP quadratic", 1.0f, 1500.0f, 0.5f, 3, 0 },
        { "HP cubic", 0.5f, 5000.0f, 0.2f, 4, 1 },
        { "envelope closing an LP24 in AUTO mode", 1.0f, 3000.0f, 0.6f, 1, 1, true, false, -0.8f },
        { "envelope opening a BP from MIDI notes", 0.2f, 500.0f, 0.6f, 3, 1, true, true, 1.0f },
    };
    // The length is not a multiple of the block size, so the run ends with a short block of 368
    // samples.
    constexpr std::size_t length = 6000, blockSize = 512;
    // Quiet (below the AUTO threshold only before the drive), then loud, then quiet again, so the
    // AUTO gate opens and closes.
    Stereo input { test::sine (220.0f, static_cast<float> (sampleRate), length, 0.8f), test::whiteNoise (length, 3u, 0.5f) };
    // Loud from sample 700 to 3500, both included. Elsewhere the left peak is about 0.8 * 0.0015 =
    // 0.0012.
    for (std::size_t i = 0; i < length; ++i)
    {
        const float gain = (i < 700 || i > 3500) ? 0.0015f : 1.0f;
        input.left[i] *= gain;
        input.right[i] *= gain;
    }
    // Ignored in AUTO mode; in MIDI mode they hit the start of a block, the middle of one and the last sample of one.
    const std::vector<PlayedNote> notes { { 100, 90 }, { 1024, 0 }, { 1300, 20 }, { 2047, 127 }, { 4200, 0 } };

    for (std::size_t index = 0; index < std::size (rows); ++index)
    {
        const auto& row = rows[index];
        SCOPED_TRACE (row.name);
        TovraKoltFXAudioProcessor fx;
        // Row 0 runs on an untouched processor, which tests the defaults as they are constructed
        // and not as set by a host.
        if (index > 0)
        {
            setParameter (fx, ids::drive, row.drive);
            setParameter (fx, ids::filterCutoff, row.cutoff);
            setParameter (fx, ids::filterResonance, row.resonance);
            setParameter (fx, ids::filterType, static_cast<float> (row.type));
            setParameter (fx, ids::resonanceCurve, static_cast<float> (row.curve));
            setParameter (fx, ids::envelopeOn, row.envelopeOn ? 1.0f : 0.0f);
            setParameter (fx, ids::envelopeMidi, row.envelopeMidi ? 1.0f : 0.0f);
            setParameter (fx, ids::envelopeAmount, row.envelopeAmount);
            // A short follower fall time lets the AUTO gate close again within the signal.
            setParameter (fx, ids::envelopeRetrigger, 5.0f);
        }
        // A processor of its own for each row, prepared after its settings are in place, so no
        // filter or envelope state leaks from one row into the next.
        fx.prepareToPlay (sampleRate, static_cast<int> (blockSize));

        // Makes sure the settings arrived, and for row 0 that it still matches the defaults. The
        // cutoff gets a small tolerance because it passes through a skewed conversion; 5000 Hz may
        // be off by 0.05 Hz.
        EXPECT_EQ (static_cast<int> (rawValue (fx, ids::filterType)), row.type);
        EXPECT_EQ (static_cast<int> (rawValue (fx, ids::resonanceCurve)), row.curve);
        EXPECT_NEAR (rawValue (fx, ids::filterCutoff), row.cutoff, row.cutoff * 1.0e-5f);

        const auto output = run (fx, input, static_cast<int> (blockSize), toMessages (notes));

        // The reference works in place, so it gets a copy and the input stays available for the
        // last check.
        auto expected = input;
        ReferenceChain reference (static_cast<float> (sampleRate));
        // Splits the signal exactly as run does. Other boundaries would hand the notes over at
        // other positions and break the comparison.
        for (std::size_t start = 0; start < length; start += blockSize)
        {
            const auto end = std::min (start + blockSize, length);
            reference.process (expected, start, end, fx, notesInBlock (notes, start, end));
        }

        // Comparing the vectors directly demands equal floats at each sample, with no tolerance.
        EXPECT_EQ (output.left, expected.left);
        EXPECT_EQ (output.right, expected.right);
        // Guards against a reference that cannot tell the rows apart.
        EXPECT_NE (output.left, input.left);
    }
}

TEST_F (FxProcessorTest, oneChannelBufferKeepsTheRightPathAndSkipsTheChorus)
{
    set (ids::drive, 0.4f);
    set (ids::filterResonance, 0.8f);
    // Fully wet, so if the chorus ran on the single channel the output could not match the
    // reference, which has none.
    set (ids::chorusWet, 1.0f);
    processor.prepareToPlay (sampleRate, 512);
    ReferenceChain reference (static_cast<float> (sampleRate));

    // A stereo block first leaves the two filter paths in different states.
    Stereo warmUp { std::vector<float> (512, 0.0f), test::whiteNoise (512, 8u, 0.7f) };
    // run leaves its input alone and the reference overwrites it, so the processor has to go
    // first. The result of this run is not needed, only the state it leaves behind. The reference
    // has no chorus, but the filters come before it, so their states still agree.
    run (processor, warmUp, 512);
    reference.process (warmUp, 0, warmUp.left.size(), processor);

    // The whole signal goes through as a single block of 2048 samples, and the reference below
    // handles it as one block as well.
    const auto input = test::whiteNoise (2048, 5u, 0.7f);
    juce::AudioBuffer<float> buffer (1, static_cast<int> (input.size()));
    buffer.copyFrom (0, 0, input.data(), buffer.getNumSamples());
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Both paths read the one channel; the right path's result is the one stored, with no chorus.
    Stereo expected { input, input };
    reference.process (expected, 0, input.size(), processor);

    const std::vector<float> output (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    // Left and right read the same samples here, so they can differ only through the state left by
    // the warm-up, where the left side was silent. The second check confirms that they do differ;
    // otherwise the first could not tell which path was stored.
    EXPECT_EQ (output, expected.right);
    EXPECT_NE (output, expected.left);
}

//==============================================================================
TEST_F (FxProcessorTest, noMidiComesOutEvenForMessagesThatAreNotNotes)
{
    // Both modes are tried because notes are put to use in one and ignored in the other; either
    // way the buffer has to come back empty.
    for (const bool midiMode : { false, true })
    {
        SCOPED_TRACE (midiMode ? "MIDI mode" : "AUTO mode");
        set (ids::envelopeMidi, midiMode ? 1.0f : 0.0f);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 74, 100), 5);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 7);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 9);
        // Payload only: createSysExMessage adds the start and end bytes around it.
        const juce::uint8 sysex[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, static_cast<int> (sizeof (sysex))), 11);
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 12);

        // Sixteen samples, so the positions 3 to 12 of the messages all lie within the block.
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST_F (FxProcessorTest, zeroLengthBlockStillTakesTheSettingsAndClearsMidi)
{
    // The values differ from the defaults, so settings that were not taken over would show in the
    // coefficients below.
    set (ids::envelopeAttack, 0.5f);
    set (ids::envelopeDecay, 0.7f);
    set (ids::envelopeSustain, 0.25f);
    set (ids::envelopeRelease, 1.5f);
    set (ids::envelopeMidi, 1.0f);
    set (ids::envelopeRetrigger, 200.0f);
    set (ids::chorusWet, 0.6f);
    set (ids::chorusTime, 30.0f);
    set (ids::chorusRate, 3.0f);

    // Two channels but no samples. A processor that returned early on an empty block would leave
    // the old coefficients and the pending MIDI in place.
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());

    // An envelope prepared at the same rate and given the values read back from the processor goes
    // through the same arithmetic, so its coefficients can be compared exactly.
    FilterEnvelope expectedEnvelope;
    expectedEnvelope.prepare (static_cast<float> (sampleRate));
    expectedEnvelope.setParameters (rawValue (processor, ids::envelopeAttack), rawValue (processor, ids::envelopeDecay),
                                    rawValue (processor, ids::envelopeSustain), rawValue (processor, ids::envelopeRelease),
                                    true, rawValue (processor, ids::envelopeRetrigger));
    const auto& envelope = processor.getFilterEnvelope();
    EXPECT_EQ (envelope.attackCoef, expectedEnvelope.attackCoef);
    EXPECT_EQ (envelope.decayCoef, expectedEnvelope.decayCoef);
    EXPECT_EQ (envelope.sustainLevel, expectedEnvelope.sustainLevel);
    EXPECT_EQ (envelope.releaseCoef, expectedEnvelope.releaseCoef);
    EXPECT_EQ (envelope.followerRelease, expectedEnvelope.followerRelease);
    EXPECT_TRUE (envelope.midiMode);
    // No sample ran, so the note never reached the envelope.
    EXPECT_EQ (envelope.stage, EnvelopeStage::Idle);

    // The same approach for the chorus, whose delay in samples and phase increment depend on the
    // sample rate and so need prepare before setParameters.
    StereoChorus expectedChorus;
    expectedChorus.prepare (sampleRate);
    expectedChorus.setParameters (rawValue (processor, ids::chorusWet), rawValue (processor, ids::chorusTime),
                                  rawValue (processor, ids::chorusRate));
    const auto& chorus = processor.getChorus();
    EXPECT_EQ (chorus.wet, expectedChorus.wet);
    EXPECT_EQ (chorus.delaySamples, expectedChorus.delaySamples);
    EXPECT_EQ (chorus.phaseIncrement, expectedChorus.phaseIncrement);
    // The settings were taken over, but with no sample processed the chorus LFO has not moved.
    EXPECT_EQ (chorus.phase, 0.0f);
}

//==============================================================================
// Everything that colours the sound and keeps state: drive, a resonant filter, the envelope and the chorus.
void useFullEffect (TovraKoltFXAudioProcessor& fx)
{
    // The envelope stays in its default AUTO mode, so loud input is enough to start it and no
    // notes are needed.
    setParameter (fx, ids::drive, 0.5f);
    setParameter (fx, ids::filterCutoff, 600.0f);
    setParameter (fx, ids::filterResonance, 0.8f);
    setParameter (fx, ids::envelopeOn, 1.0f);
    setParameter (fx, ids::envelopeAmount, 1.0f);
    setParameter (fx, ids::envelopeSustain, 0.8f);
    setParameter (fx, ids::chorusWet, 0.6f);
}

TEST_F (FxProcessorTest, preparingAgainAtAnotherRateSoundsLikeAFreshProcessor)
{
    useFullEffect (processor);
    // Rate and block size both differ from the second preparation, so coefficients or buffers kept
    // from the first one would be heard.
    processor.prepareToPlay (44100.0, 256);
    run (processor, noiseInput (8000, 0.9f), 256);
    // Confirms that the envelope is really running before the second preparation; had it been idle
    // already, the check for Idle below would prove nothing.
    ASSERT_NE (processor.getFilterEnvelope().stage, EnvelopeStage::Idle);

    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.getFilterEnvelope().stage, EnvelopeStage::Idle);
    EXPECT_EQ (processor.getFilterEnvelope().level, 0.0f);

    TovraKoltFXAudioProcessor fresh;
    useFullEffect (fresh);
    // Set up exactly like the used processor, so the history before prepareToPlay is the only
    // difference between the two.
    fresh.prepareToPlay (96000.0, 512);

    // A quiet start shows left-over tails, chorus lines or envelope level most clearly.
    Stereo input { std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f) };
    const auto burst = noiseInput (4000, 0.3f);
    input.left.insert (input.left.end(), burst.left.begin(), burst.left.end());
    input.right.insert (input.right.end(), burst.right.begin(), burst.right.end());

    const auto afterSecondPrepare = run (processor, input, 512);
    const auto fromFresh = run (fresh, input, 512);
    // Silence in must give exact silence out over the first 2000 samples. The burst that follows
    // then shows that the coefficients belong to the new rate as well.
    EXPECT_EQ (test::peak (std::vector<float> (afterSecondPrepare.left.begin(), afterSecondPrepare.left.begin() + 2000)), 0.0);
    EXPECT_EQ (afterSecondPrepare.left, fromFresh.left);
    EXPECT_EQ (afterSecondPrepare.right, fromFresh.right);
}

TEST_F (FxProcessorTest, changingFilterTypeOrCurveMidPlayKeepsTheFilterState)
{
    const struct
    {
        // Each step to the next pair changes both type and curve, and together the pairs visit all
        // five types.
        int type, curve;
    } blocks[] = { { 1, 1 }, { 0, 0 }, { 2, 1 }, { 4, 0 }, { 3, 1 }, { 1, 0 }, { 0, 1 } };
    constexpr std::size_t blockSize = 300;

    set (ids::filterResonance, 0.7f);
    set (ids::filterCutoff, 900.0f);
    // Seven blocks of 300 samples, 2100 in all, so each pair gets a block of its own.
    const auto input = noiseInput (blockSize * std::size (blocks), 0.6f);
    auto expected = input;
    Stereo output = input;
    ReferenceChain reference (static_cast<float> (sampleRate));

    for (std::size_t block = 0; block < std::size (blocks); ++block)
    {
        // The settings change between blocks, so the blocks are fed by hand here; run would play
        // the whole signal with one set of values.
        set (ids::filterType, static_cast<float> (blocks[block].type));
        set (ids::resonanceCurve, static_cast<float> (blocks[block].curve));

        const std::size_t start = block * blockSize;
        juce::AudioBuffer<float> buffer (2, static_cast<int> (blockSize));
        buffer.copyFrom (0, 0, input.left.data() + start, static_cast<int> (blockSize));
        buffer.copyFrom (1, 0, input.right.data() + start, static_cast<int> (blockSize));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), blockSize, output.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), blockSize, output.right.data() + start);

        // Has to come before the next change of settings, since it reads them from the processor.
        // The reference keeps its filter state across the switches, so a processor that cleared
        // its own would differ from the second block on.
        reference.process (expected, start, start + blockSize, processor);
    }

    EXPECT_EQ (output.left, expected.left);
    EXPECT_EQ (output.right, expected.right);
}

//==============================================================================
class EnvelopeSoundTest : public FxProcessorTest
{
protected:
    // The settings go in before the base class prepares the processor. The low cutoff leaves
    // plenty of noise to be let through when the filter opens, and a sustain of 1 keeps the
    // envelope at its peak after the attack instead of decaying.
    void SetUp() override
    {
        set (ids::filterCutoff, 400.0f);
        set (ids::filterResonance, 0.3f);
        set (ids::envelopeAmount, 1.0f);
        set (ids::envelopeSustain, 1.0f);
        FxProcessorTest::SetUp();
    }

    // The same processor set-up with the envelope switched on or off.
    Stereo runWith (bool envelopeOn, const Stereo& input, const std::vector<TimedMessage>& messages = {})
    {
        // Other settings stay as the test left them. Preparing again clears the filters and the
        // envelope, so two runs differ only in the switch and the messages, and one processor can
        // serve for both.
        set (ids::envelopeOn, envelopeOn ? 1.0f : 0.0f);
        processor.prepareToPlay (sampleRate, 512);
        return run (processor, input, 512, messages);
    }
};

TEST_F (EnvelopeSoundTest, autoModeOpensTheFilterOnALoudBurst)
{
    // 100 ms of silence followed by a burst of 200 ms.
    constexpr std::size_t silence = 4800, burstLength = 9600;
    Stereo input { std::vector<float> (silence, 0.0f), std::vector<float> (silence, 0.0f) };
    const auto burst = noiseInput (burstLength, 0.5f);
    input.left.insert (input.left.end(), burst.left.begin(), burst.left.end());
    input.right.insert (input.right.end(), burst.right.begin(), burst.right.end());

    const auto closed = runWith (false, input);
    const auto opened = runWith (true, input);

    // Past the attack (10 ms) the cutoff sits three octaves up.
    const std::size_t from = silence + 1000, to = silence + burstLength;
    // Measured from 1000 samples after the burst begins, about 21 ms, or twice the attack time.
    // Both runs get the same noise, so the threefold brightness can come only from the cutoff.
    EXPECT_GT (brightness (opened.left, from, to), 3.0 * brightness (closed.left, from, to));
    EXPECT_GT (brightness (opened.right, from, to), 3.0 * brightness (closed.right, from, to));
}

TEST_F (EnvelopeSoundTest, midiModeOpensTheFilterAtTheNoteWithVelocityDepth)
{
    set (ids::envelopeMidi, 1.0f);
    // The note falls inside a block, at position 464 of the one starting at 1536, so the checks
    // below also show that it takes effect at its own sample and not at a block edge.
    constexpr int notePosition = 2000, length = 12000;
    // Loud input, which in MIDI mode must not open the filter on its own.
    const auto input = noiseInput (length, 0.5f);

    const auto closed = runWith (false, input);
    // With no note the envelope stays at zero and leaves the cutoff as it was, so the result has
    // to equal the closed run exactly although the envelope is switched on.
    const auto withoutNote = runWith (true, input);
    EXPECT_EQ (withoutNote.left, closed.left);

    double previousBrightness = brightness (closed.left, notePosition + 1000, length);
    // Has to run from soft to hard, because each result must beat the one before by 10 percent.
    // The closed filter is the starting point, so even velocity 1 must be audible.
    for (const int velocity : { 1, 64, 127 })
    {
        SCOPED_TRACE (velocity);
        // Sent on channel 3, while the other tests use channel 1, so this also shows that the
        // channel does not matter.
        const auto played = runWith (true, input, { { notePosition, juce::MidiMessage::noteOn (3, 60, static_cast<juce::uint8> (velocity)) } });
        // The envelope depth runs from just above 0.3 up to 1: velocity 1 gives about 0.306, 64
        // about 0.653 and 127 gives 1.0. It can be read after the run because the note is still
        // held.
        EXPECT_FLOAT_EQ (processor.getFilterEnvelope().velocityScale,
                         static_cast<float> (velocity) * (1.0f / 127.0f) * 0.7f + 0.3f);

        // Untouched up to the note's sample, brighter after it, and brighter the harder the note.
        EXPECT_TRUE (std::equal (played.left.begin(), played.left.begin() + notePosition, closed.left.begin()));
        // Compares one sample after the note, which shows that the filter begins to open at once
        // and not at the next block, 48 samples after the note.
        EXPECT_NE (played.left[notePosition + 1], closed.left[notePosition + 1]);
        const double noteBrightness = brightness (played.left, notePosition + 1000, length);
        EXPECT_GT (noteBrightness, previousBrightness * 1.1);
        previousBrightness = noteBrightness;
    }
}

TEST_F (EnvelopeSoundTest, noteOnWithZeroVelocityReleasesLikeANoteOff)
{
    set (ids::envelopeMidi, 1.0f);
    // A release of 10 ms is 480 samples, so the 6000 samples left after the note ends at 3000 are
    // enough for the envelope to reach Idle.
    set (ids::envelopeRelease, 0.01f);
    const auto input = noiseInput (9000, 0.5f);
    const auto on = juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100));

    const auto held = runWith (true, input, { { 100, on } });
    const auto releasedByNoteOff = runWith (true, input, { { 100, on }, { 3000, juce::MidiMessage::noteOff (1, 60) } });
    // This run comes last on purpose: the stage checked below is the one it leaves in the
    // processor.
    const auto releasedByZeroVelocity = runWith (true, input, { { 100, on }, { 3000, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (0)) } });

    EXPECT_EQ (releasedByZeroVelocity.left, releasedByNoteOff.left);
    EXPECT_EQ (processor.getFilterEnvelope().stage, EnvelopeStage::Idle);
    // The window starts 4500 samples after the release, almost 94 ms, when the filter has closed
    // again. The held note shows what an open filter gives in the same window.
    EXPECT_LT (brightness (releasedByNoteOff.left, 7500, 9000), 0.3 * brightness (held.left, 7500, 9000));
}

TEST_F (EnvelopeSoundTest, notesActOnlyInMidiMode)
{
    // Far below the automatic threshold, so only notes could move the cutoff.
    const auto input = noiseInput (6000, 0.0005f);
    const std::vector<TimedMessage> notes { { 500, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (127)) },
                                            { 4000, juce::MidiMessage::noteOff (1, 60) } };

    // The same quiet input without notes, as the yardstick for both modes.
    const auto quiet = runWith (true, input);
    const auto autoWithNotes = runWith (true, input, notes);
    EXPECT_EQ (autoWithNotes.left, quiet.left);

    // The counterpart to the check above: the same notes do change the sound in MIDI mode, so
    // their lack of effect in AUTO mode is not due to notes that could not have been heard.
    set (ids::envelopeMidi, 1.0f);
    const auto midiWithNotes = runWith (true, input, notes);
    EXPECT_NE (midiWithNotes.left, quiet.left);
}

//==============================================================================
TEST_F (FxProcessorTest, blockWithNotesDoesNotAllocate)
{
    // MIDI mode makes the notes count, so the code that collects and applies them is part of what
    // is measured.
    set (ids::envelopeMidi, 1.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);

    // The first block after preparing and a later one: neither may touch the heap.
    for (int block = 0; block < 2; ++block)
    {
        SCOPED_TRACE (block);
        midi.clear();
        // Two hundred events alternate between note-on and note-off at every second sample, from 0
        // to 398, all inside the block of 512.
        for (int i = 0; i < 200; ++i)
            midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 60, 0.5f) : juce::MidiMessage::noteOff (1, 60), i * 2);
        const auto noise = test::whiteNoise (512, 11u, 0.5f);
        buffer.copyFrom (0, 0, noise.data(), 512);
        buffer.copyFrom (1, 0, noise.data(), 512);

        // Created after the noise and the messages are ready, because building them may allocate
        // and that must not count against processBlock.
        test::RealTimeAudit audit;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (audit.finish().allocations, 0);
    }
}

//==============================================================================
// The synced LFO in a host whose transport starts in the middle of a bar and later jumps: a square
// wave raises the cutoff for the first half of each cycle, so the filtered tone rises where every
// cycle starts, on the song's grid of note values counted from its start, wherever playing began.
struct BeatLock
{
    const char* name;
    double beatsPerMinute;
    // Index into the LFO Division list. It has to describe the same length as
    // quarterNotesPerCycle, which is what the test uses to work out the expected grid.
    int division;
    double quarterNotesPerCycle;
    // Counted in quarter notes from the start of the song. The jump may go backwards as well as
    // forwards.
    double startQuarterNotes, jumpQuarterNotes;
};

// GoogleTest uses this to print the parameter by name when a case fails, instead of as raw bytes.
std::ostream& operator<< (std::ostream& out, const BeatLock& lock) { return out << lock.name; }

class SyncedLfoTest : public testing::TestWithParam<BeatLock>
{
};

TEST_P (SyncedLfoTest, startsEveryCycleOnTheSongsGrid)
{
    const auto& lock = GetParam();
    TovraKoltFXAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    // The test tone at 2000 Hz lies above this cutoff, so it is strongly damped until the LFO
    // raises the cutoff. That turns the movement of the LFO into a level that can be measured.
    setParameter (processor, ids::filterCutoff, 1000.0f);
    setParameter (processor, ids::filterResonance, 0.0f);
    setParameter (processor, ids::lfoShape, 3.0f); // Square
    setParameter (processor, ids::lfoSync, 1.0f);
    setParameter (processor, ids::lfoDivision, (float) lock.division);
    setParameter (processor, ids::lfoDepth, 2.0f);

    // At 120 beats per minute this is 24000 samples. At 93 it is about 30967.74, so it stays a
    // double and is rounded only when a position on the song's timeline is needed.
    const double samplesPerQuarterNote = sampleRate * 60.0 / lock.beatsPerMinute;
    const auto songSample = [&] (double quarterNotes) { return (juce::int64) std::llround (quarterNotes * samplesPerQuarterNote); };
    test::MovingPlayHead playHead (sampleRate, lock.beatsPerMinute);
    processor.setPlayHead (&playHead);

    const int blockSize = 512;
    // Six seconds of tone for five seconds of playing. It is read by output sample and not by song
    // position, so it runs on smoothly when the transport jumps and the jump itself adds no click.
    const auto tone = test::sine (2000.0f, (float) sampleRate, (std::size_t) (6.0 * sampleRate), 0.5f);
    std::vector<float> out;
    std::vector<juce::int64> positions; // the song sample of each output sample
    std::vector<std::size_t> starts;    // where playing started or jumped, in output samples
    const auto play = [&] (juce::int64 from, double seconds)
    {
        playHead.play (from);
        starts.push_back (out.size());
        // Plays whole blocks only: 3 seconds are 144000 samples, which give 281 blocks or 143872
        // samples. The jump therefore comes at output sample 143872.
        for (int block = 0; block < (int) (seconds * sampleRate) / blockSize; ++block)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.copyFrom (0, 0, tone.data() + out.size(), blockSize);
            buffer.copyFrom (1, 0, tone.data() + out.size(), blockSize);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
            {
                out.push_back (buffer.getSample (0, i));
                // Recorded before the play head moves on, so it is the position the processor was
                // told for this block plus the offset within it.
                positions.push_back (playHead.getSample() + i);
            }
            // Moves the song on only after the block has been processed and noted down.
            playHead.advance (blockSize);
        }
    };
    play (songSample (lock.startQuarterNotes), 3.0);
    play (songSample (lock.jumpQuarterNotes), 2.0);
    // Detached as soon as playing is over: the play head is destroyed before the processor, which
    // was declared first, and must not be left behind as a dangling pointer.
    processor.setPlayHead (nullptr);

    // The frame sets the resolution of the level curve; positions on that curve are in frames and
    // are multiplied by 24 to get back to samples.
    constexpr std::size_t frame = 24; // half a millisecond
    const auto levels = test::frameLevels (out, frame);
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
    // Demands a swing of more than a hundredfold between the quietest and loudest frame. If the
    // LFO did not move the cutoff there would be no rises worth timing, so the test stops here.
    ASSERT_GT (*highest / *lowest, 100.0);
    // A falling cutoff makes the level waver on its way down: only a rise from near the bottom counts.
    const auto rises = test::risingCrossings (levels, 0.5 * (*lowest + *highest), 0.1 * *highest);

    // Kept as a fraction: an eighth triplet at 93 beats per minute lasts about 10322.58 samples,
    // and rounding it would let the expected grid drift further off with each cycle.
    const double cycleSamples = lock.quarterNotesPerCycle * samplesPerQuarterNote;
    // Five seconds are played altogether. For a quarter note at 120 beats per minute that makes
    // 240000 / 24000 = 10 cycles, so at least 7 rises have to be found; the margin of 3 allows for
    // cycles cut by the start, the jump and the end.
    const double expectedRises = 5.0 * sampleRate / cycleSamples;
    EXPECT_GE ((double) rises.size(), expectedRises - 3.0);
    for (const auto rise : rises)
    {
        // A rise lies between frames, so its position is a fraction. At frame 100.27 it is sample
        // 2406.48, which makes the index 2406.
        const auto index = (std::size_t) (rise * (double) frame);
        // Starting or jumping into the upper half of a cycle raises the level there and then (in the
        // frames around the jump, or the first few milliseconds after it).
        if (std::any_of (starts.begin(), starts.end(), [&] (auto start) { return index + 2 * frame >= start && index < start + 240; }))
            continue;
        // Looks up the song position of the whole sample and adds back the fraction lost in the
        // index, here 0.48.
        const auto song = (double) positions[index] + (rise * (double) frame - (double) index);
        // At a cycle's start, later by no more than the filter takes to open and the level to show it,
        // earlier by no more than a level frame that takes in the sound after it.
        const double sinceCycleStart = song - std::round (song / cycleSamples) * cycleSamples;
        // The distance is measured to the nearest cycle start, so it is negative for an early
        // rise. With 24000 samples per cycle, a rise at song sample 72060 is 60 after the start at
        // 72000 and passes, as the limits are 24 samples early and 0.003 * 48000 = 144 late.
        EXPECT_GT (sinceCycleStart, -(double) frame) << "a rise at song sample " << song;
        EXPECT_LT (sinceCycleStart, 0.003 * sampleRate) << "a rise at song sample " << song;
    }
}

// Three rows jump forwards and two, halfAt150 and wholeAt128, jump back. The starting points lie
// inside a cycle: 13 quarter notes, for instance, are 3.25 whole notes. An LFO that simply
// restarted when playing began would therefore miss the grid. The names become part of the test
// names, so they may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (TemposAndDivisions, SyncedLfoTest, testing::Values (
    BeatLock { "quarterAt120", 120.0, 4, 1.0, 2.37, 17.81 },
    BeatLock { "eighthTripletAt93", 93.0, 8, 1.0 / 3.0, 0.6, 5.1 },
    BeatLock { "halfAt150", 150.0, 1, 2.0, 6.9, 1.2 },
    BeatLock { "dottedSixteenthAt60", 60.0, 9, 0.375, 3.3, 40.55 },
    BeatLock { "wholeAt128", 128.0, 0, 4.0, 13.0, 2.5 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
// The factory bank as the effect's programs, the way hosts use them.
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    // Returns the exact bytes a host would save, so two states can be compared as blocks of
    // memory.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

TEST (FxPrograms, areTheFactoryBankAndARestoredStateNamesItsProgram)
{
    TovraKoltFXAudioProcessor processor;
    // Asserted because the loop below uses the program number as an index into the factory array.
    ASSERT_EQ (processor.getNumPrograms(), numEffectFactorySounds);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.programs.isCurrentModified());
    // One past the last program: an index out of range gives an empty name.
    EXPECT_EQ (processor.getProgramName (numEffectFactorySounds), "");

    // Counting down means that the processor ends on program 0, and that in a bank of several
    // sounds the first choice is a real change away from the program it starts on.
    for (int program = numEffectFactorySounds - 1; program >= 0; --program)
    {
        SCOPED_TRACE (effectFactorySounds[program].name);
        EXPECT_EQ (processor.getProgramName (program), juce::String (effectFactorySounds[program].name));
        EXPECT_EQ (processor.programs.category (program), juce::String (effectFactorySounds[program].category));

        // Choosing a sound after Mix, Output and the LFO were moved gives exactly that sound.
        setParameter (processor, ids::mix, 0.3f);
        setParameter (processor, ids::lfoDepth, 3.0f);
        processor.setCurrentProgram (program);
        // Compares byte for byte with the block stored in the bank. Any change to how the state is
        // written, not just to a value, therefore has to be made in the stored blocks too.
        EXPECT_EQ (stateOf (processor), juce::MemoryBlock (effectFactorySounds[program].stateBlock, effectFactorySounds[program].size));

        // A new processor starts on program 0, so for the other programs the right number can come
        // only from recognising the restored state.
        TovraKoltFXAudioProcessor restored;
        const auto saved = stateOf (processor);
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (restored.getCurrentProgram(), program);
        EXPECT_FALSE (restored.programs.isCurrentModified());
    }

    // A single moved parameter is enough to mark the current program as modified, the opposite of
    // the unmodified result after construction and after a restore.
    setParameter (processor, ids::filterCutoff, 345.0f);
    EXPECT_TRUE (processor.programs.isCurrentModified());
}
} // namespace
} // namespace tovrakolt
