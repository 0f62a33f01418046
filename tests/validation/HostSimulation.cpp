/*
 * Plays the part of a plug-in host that feeds a processor random blocks and stops at the first
 * fault. HostSession::run is the centre: for each block it takes a size, automation, MIDI and
 * noise from RandomHost, processes the block under an audit and scans the result. For an
 * instrument it then compares the output with that of a twin. All random input of a session comes
 * from one generator, so adding, removing or reordering a draw changes everything after it. A
 * session must be prepared before it is run, and a program descriptor supplies whatever differs
 * between synth and effect.
 */
#include "tests/validation/HostSimulation.h"

#include "app/PlayerTools.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tovrakolt::test
{
namespace
{
// Called through the descriptor's create pointer. A session calls it twice for an instrument, once
// for the processor and once for the twin, and owns both results.
std::unique_ptr<juce::AudioProcessor> createSynth() { return std::make_unique<TovraKoltAudioProcessor>(); }
std::unique_ptr<juce::AudioProcessor> createEffect() { return std::make_unique<TovraKoltFXAudioProcessor>(); }

// The permit is given the address and size of this one processor's synthesiser. The cast throws if
// the processor is of another type, so a descriptor must pair this function with createSynth.
std::unique_ptr<PermittedLocks> permitSynthesiserLocks (juce::AudioProcessor& processor)
{
    auto& synthesiser = dynamic_cast<TovraKoltAudioProcessor&> (processor).synthesiser;
    return std::make_unique<PermittedLocks> (&synthesiser, sizeof (synthesiser));
}

std::unique_ptr<PermittedLocks> permitNothing (juce::AudioProcessor&) { return nullptr; }

juce::AudioProcessorValueTreeState& synthParameters (juce::AudioProcessor& processor)
{
    return dynamic_cast<TovraKoltAudioProcessor&> (processor).parameters;
}

juce::AudioProcessorValueTreeState& effectParameters (juce::AudioProcessor& processor)
{
    return dynamic_cast<TovraKoltFXAudioProcessor&> (processor).parameters;
}

// Controllers the random MIDI stream sends (the sustain pedal among them) tied to numbers, choices
// and switches, and one parameter waiting to learn the stream's first controller, so that MIDI learn
// runs in every audited block.
void mapControllers (juce::AudioProcessor& processor)
{
    // fillMidi sends controller 64 and random ones from 1 to 63, so each number mapped here can
    // turn up in the stream.
    auto& learn = playerToolsOf (processor)->midiLearn;
    for (const auto& [controller, id] : { std::pair<int, const char*> { 64, "h_rate" }, { 1, "f_type" }, { 7, "drive" },
                                          { 7, "r_type" }, { 10, "env_on" }, { 33, "a_vol" } })
        learn.map (controller, id); // a parameter the program lacks is refused
    learn.startLearning ("f_res");
}

float randomNormalisedValue (juce::Random& random)
{
    const int pick = random.nextInt (10);
    if (pick == 0)
        return 0.0f;
    if (pick == 1)
        return 1.0f;
    // nextFloat stays below 1, so the exact top of a range comes only from the pick above.
    // Switches and choices thus reach their last value often enough to matter.
    return random.nextFloat();
}
} // namespace

// A voice's output is at most the filter's output times 0.5 (amplitude, volume and velocity gains
// are at most 1). The drive leaves at most about 1.25; the most resonant state-variable filter rings
// at about 22 times its input at the cutoff, so one voice stays below 14, and sixteen voices, the
// chorus and the widener (side times 2.5) cannot reach 16 times that even if every voice rang in
// phase. The bound sits a little above that: a filter that runs away passes it at once.
const ProgramUnderTest& synthProgram()
{
    // A static local lives until the program ends, so sessions can keep a reference to it and test
    // cases a pointer.
    static const ProgramUnderTest program { "Synth", createSynth, true, 512.0f, permitSynthesiserLocks, synthParameters };
    return program;
}

// Full-scale input leaves the drive at most about 1.25; the most resonant state-variable filter
// rings at about 22 times its input, the chorus only mixes delayed copies of the filter output and
// Mix blends them with the input; Output then raises that by at most 12 dB (3.98 times).
const ProgramUnderTest& effectProgram()
{
    // The factors named above give 1.25 * 22 * 3.98, about 109, and 128 leaves some room over
    // that.
    static const ProgramUnderTest program { "Effect", createEffect, false, 128.0f, permitNothing, effectParameters };
    return program;
}

std::vector<const ProgramUnderTest*> bothPrograms() { return { &synthProgram(), &effectProgram() }; }

// Each index must be below the processor's parameter count. The same list can go to two processors
// of one type, because they have their parameters in the same order.
void apply (const Automation& automation, juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    for (const auto& [index, value] : automation)
        parameters[index]->setValueNotifyingHost (value);
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Draws follow the order of the parameters, so the same seed gives the same values to another
// processor of the same type.
void randomizeEveryParameter (juce::AudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (randomNormalisedValue (random));
}

RandomHost::RandomHost (juce::int64 seed) : random (seed)
{
    heldNotes.reserve (128);
}

// Each parameter has a one in three chance, so 30 parameters give about ten entries, in rising
// order and with no index twice.
Automation RandomHost::nextAutomation (int numParameters)
{
    Automation automation;
    for (int index = 0; index < numParameters; ++index)
        if (random.nextInt (3) == 0)
            automation.emplace_back (index, randomNormalisedValue (random));
    return automation;
}

void RandomHost::fillMidi (juce::MidiBuffer& midi, int numSamples)
{
    // Cleared even for an empty block, so that events of the previous block aren't sent again.
    midi.clear();
    // nextInt needs a positive limit, so a position can't be drawn for an empty block.
    if (numSamples <= 0)
        return;

    // About one event per 16 samples on average, spread anywhere in the block.
    const int numEvents = random.nextInt (numSamples / 8 + 2);
    // For 256 samples the count is 0 to 33; a block of one sample still gets 0 or 1.
    for (int e = 0; e < numEvents; ++e)
    {
        // Positions needn't rise from one event to the next, because MidiBuffer sorts events as
        // they are added.
        const int position = random.nextInt (numSamples);
        const int channel = 1 + random.nextInt (16);
        const int pick = random.nextInt (100);
        // Notes are favoured until well past the sixteen voices, so stealing happens often.
        const bool wantsMoreNotes = heldNotes.size() < 24;

        // Below 24 held notes, 60 picks in 100 start a note and 25 end one. From 24 on it is 30
        // against 55, so the number held drifts back towards 24.
        if (pick < (wantsMoreNotes ? 60 : 30))
        {
            const HeldNote note { channel, random.nextInt (128) };
            // Starts at 1 because a note-on with velocity 0 counts as a note-off.
            const auto velocity = static_cast<juce::uint8> (1 + random.nextInt (127));
            midi.addEvent (juce::MidiMessage::noteOn (note.channel, note.number, velocity), position);
            // A note that is already held is sent again but listed once, so a single note-off
            // takes it off the list.
            if (std::find (heldNotes.begin(), heldNotes.end(), note) == heldNotes.end())
                heldNotes.push_back (note);
            // Only ever rises, so it outlasts the clearing of the list below, and a test can check
            // at the end that more notes were asked for than there are voices.
            mostHeld = std::max (mostHeld, static_cast<int> (heldNotes.size()));
        }
        else if (pick < 85)
        {
            // With nothing held there is nothing to end, so the event is dropped and the block
            // gets fewer than numEvents.
            if (heldNotes.empty())
                continue;
            // The note-off takes its channel and number from a held note; the channel drawn above
            // goes unused here.
            const auto which = static_cast<std::size_t> (random.nextInt (static_cast<int> (heldNotes.size())));
            const auto note = heldNotes[which];
            // Half of the note-offs are note-ons with velocity 0, as many keyboards send them.
            const auto message = random.nextBool() ? juce::MidiMessage::noteOff (note.channel, note.number)
                                                   : juce::MidiMessage::noteOn (note.channel, note.number, juce::uint8 { 0 });
            midi.addEvent (message, position);
            heldNotes.erase (heldNotes.begin() + static_cast<std::ptrdiff_t> (which));
        }
        else if (pick < 90)
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position);
        else if (pick < 95)
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0), position);
        else if (pick < 97)
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 1 + random.nextInt (63), random.nextInt (128)), position);
        else if (pick < 98)
            midi.addEvent (random.nextBool() ? juce::MidiMessage::channelPressureChange (channel, random.nextInt (128))
                                             : juce::MidiMessage::aftertouchChange (channel, random.nextInt (128), random.nextInt (128)),
                           position);
        else
        {
            midi.addEvent (random.nextBool() ? juce::MidiMessage::allNotesOff (channel)
                                             : juce::MidiMessage::allSoundOff (channel),
                           position);
            heldNotes.clear();
        }
    }
}

// numSamples must not exceed the buffer's length. Values run from -1 to just below 1.
void RandomHost::fillNoise (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = random.nextFloat() * 2.0f - 1.0f;
    }
}

// Gives 0 about once in twenty calls and otherwise 1 to maximum, both included. maximum must be at
// least 1.
int RandomHost::randomBlockSize (int maximum)
{
    // Now and then an empty block, as some hosts send.
    return random.nextInt (20) == 0 ? 0 : 1 + random.nextInt (maximum);
}

// Searches channel by channel, so the sample it reports is the first of the lowest faulty channel,
// which may lie later in time than a fault in the next one. With numSamples 0 nothing is read and
// the result is empty.
std::string findBadSample (const juce::AudioBuffer<float>& buffer, int numSamples, float bound)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            // Finiteness comes first because NaN compares false with the bound and would pass that
            // test. Zero is not subnormal, and a sample exactly at the bound is accepted.
            const char* fault = ! std::isfinite (x)                     ? "not finite"
                                : std::fpclassify (x) == FP_SUBNORMAL ? "subnormal"
                                : std::abs (x) > bound                ? "beyond the bound"
                                                                      : nullptr;
            if (fault != nullptr)
            {
                std::ostringstream description;
                description << "channel " << channel << " sample " << i << " is " << fault << " (" << x << ")";
                return description.str();
            }
        }
    }
    return {};
}

RealTimeViolations processAudited (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                   juce::MidiBuffer& midi)
{
    // Starts right before processBlock and finishes right after, so what the test itself allocates
    // to fill or check buffers isn't counted.
    RealTimeAudit audit;
    processor.processBlock (buffer, midi);
    return audit.finish();
}
// The seed differs for each rate and size: 48000 Hz with 256 samples gives 380112256. Members are
// built in the header's order, which matters here: program must be set before create is called,
// and the processor must exist before its locks are permitted. On destruction the permit goes
// before the processor it refers to.
HostSession::HostSession (const ProgramUnderTest& programToRun, double rate, int blockSize)
    : host (static_cast<juce::int64> (rate) * 7919 + blockSize),
      program (programToRun),
      sampleRate (rate),
      maximumBlockSize (blockSize),
      processor (program.create()),
      twin (program.isInstrument ? program.create() : nullptr),
      buffer (2, blockSize),
      twinBuffer (2, blockSize),
      permittedLocks (program.permitFrameworkLocks (*processor))
{
    // The twin needs the same mappings, or a controller in the shared MIDI would move parameters
    // in one processor only and the outputs would differ. An effect has no twin, hence the null
    // check.
    for (auto* p : { processor.get(), twin.get() })
        if (p != nullptr)
            mapControllers (*p);
}

void HostSession::prepare (bool releaseFirst)
{
    for (auto* p : { processor.get(), twin.get() })
    {
        if (p == nullptr)
            continue;
        if (releaseFirst)
            p->releaseResources();
        // This only records the rate and size that the processor reports when asked; the call
        // after it does the preparing.
        p->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        p->prepareToPlay (sampleRate, maximumBlockSize);
    }
}

void HostSession::run (const char* phase, double seconds, BlockSizes sizes)
{
    // Short times give way to four full blocks: 0.05 seconds at 48000 Hz is 2400 samples, enough
    // for blocks of 256, but blocks of 4096 raise it to 16384.
    const int totalSamples = std::max (static_cast<int> (seconds * sampleRate), 4 * maximumBlockSize);
    const int numParameters = processor->getParameters().size();

    // failure is not cleared between calls, so after a fault later phases do nothing and the first
    // description stays. An empty block adds nothing to done but still gets a number.
    for (int done = 0, block = 0; done < totalSamples && failure.empty(); ++block)
    {
        const int numSamples = sizes == BlockSizes::prepared    ? maximumBlockSize
                               : sizes == BlockSizes::subBlocks ? std::min (32, maximumBlockSize)
                                                                : host.randomBlockSize (maximumBlockSize);
        // The count starts at 32, so the very first block is automated, and it carries over from
        // one phase to the next. Blocks of 7 get new values after five blocks, at 35 samples;
        // blocks of 256 get them before each block.
        if (samplesSinceAutomation >= 32)
        {
            // Drawn once and applied to both, since a second draw would give the twin other
            // values.
            const auto automation = host.nextAutomation (numParameters);
            apply (automation, *processor);
            if (twin != nullptr)
                apply (automation, *twin);
            samplesSinceAutomation = 0;
        }

        host.fillMidi (midi, numSamples);
        // Copied before processing, because processBlock may change the MIDI buffer it is given.
        twinMidi = midi;
        // The last argument lets the buffer keep the storage it got for the largest block, while
        // its length still matches this block.
        buffer.setSize (2, numSamples, false, false, true);
        // For the effect this is the input; for an instrument it is old content that must not
        // reach the output.
        host.fillNoise (buffer, numSamples);

        const auto violations = processAudited (*processor, buffer, midi);
        std::ostringstream fault;
        // One fault is reported per block, and audit violations take precedence over bad samples.
        if (violations.total() != 0)
            fault << "the audio thread made " << violations;
        else
            fault << findBadSample (buffer, numSamples, program.outputBound);

        // findBadSample returns an empty string for a good block, which writes nothing and leaves
        // the position at 0. After a fault the twin misses the block, which does no harm because
        // the loop ends.
        if (fault.tellp() == 0 && twin != nullptr)
        {
            twinBuffer.setSize (2, numSamples, false, false, true);
            twinBuffer.clear();
            // Runs outside the audit, so only the first processor's real-time behaviour is judged.
            twin->processBlock (twinBuffer, twinMidi);
            fault << differenceFromTwin (numSamples);
        }

        if (fault.tellp() != 0)
        {
            std::ostringstream description;
            // done has not been advanced yet, so it gives the block's first sample, counted from
            // the start of this phase.
            description << phase << ", block " << block << " (" << numSamples << " samples from sample " << done
                        << "): " << fault.str();
            failure = description.str();
        }
        done += numSamples;
        samplesSinceAutomation += numSamples;
    }
}

// Compares exactly, with no tolerance: both processors got the same automation, MIDI and block
// sizes, and only the buffer's earlier content differed. An empty result means that the two
// outputs are equal.
std::string HostSession::differenceFromTwin (int numSamples) const
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            if (buffer.getSample (channel, i) != twinBuffer.getSample (channel, i))
            {
                std::ostringstream description;
                description << "channel " << channel << " sample " << i << " is " << buffer.getSample (channel, i)
                            << " after noise in the buffer but " << twinBuffer.getSample (channel, i)
                            << " after silence";
                return description.str();
            }
    return {};
}
} // namespace tovrakolt::test
