#pragma once

#include "tests/helpers/RealTimeAudit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A strict host for in-process validation: both programs, random automation and MIDI, buffers
// pre-filled with noise, and a check of every processed block.
namespace tovrakolt::test
{
struct ProgramUnderTest
{
    const char* name;
    std::unique_ptr<juce::AudioProcessor> (*create)();
    // An instrument writes its output from MIDI alone, whatever the buffer held before the block.
    bool isInstrument;
    // No output sample may exceed this magnitude (see the definitions for the reasoning).
    float outputBound;
    // The framework objects inside the processor that lock on the audio thread by design.
    std::unique_ptr<PermittedLocks> (*permitFrameworkLocks) (juce::AudioProcessor&);
    // The parameters' values as the engine reads them.
    juce::AudioProcessorValueTreeState& (*parameterTree) (juce::AudioProcessor&);
};

inline void PrintTo (const ProgramUnderTest* program, std::ostream* out) { *out << program->name; }

const ProgramUnderTest& synthProgram();
const ProgramUnderTest& effectProgram();
std::vector<const ProgramUnderTest*> bothPrograms();

// Parameter index and normalised value.
using Automation = std::vector<std::pair<int, float>>;

void apply (const Automation& automation, juce::AudioProcessor& processor);

juce::MemoryBlock stateOf (juce::AudioProcessor& processor);

// Sets every parameter to a random normalised value (each end of the range one time in ten).
void randomizeEveryParameter (juce::AudioProcessor& processor, juce::Random& random);

// A player and an automation lane driven by one fixed seed.
class RandomHost
{
public:
    explicit RandomHost (juce::int64 seed);

    // New values for a random selection of the parameters, choices and switches included; one
    // value in ten is an end of its range.
    Automation nextAutomation (int numParameters);

    // MIDI for a block at random positions: note-ons and note-offs that keep more than sixteen notes
    // sounding at times, pitch wheel, sustain pedal, other controllers, all-notes-off and all-sound-off.
    void fillMidi (juce::MidiBuffer& midi, int numSamples);

    // Full-scale white noise in every channel of the first numSamples samples.
    void fillNoise (juce::AudioBuffer<float>& buffer, int numSamples);

    int randomBlockSize (int maximum);

    // The most notes held at once (pedal-sustained notes not included).
    int mostNotesHeld() const noexcept { return mostHeld; }

private:
    struct HeldNote
    {
        int channel, number;
        bool operator== (const HeldNote& other) const noexcept { return channel == other.channel && number == other.number; }
    };

    juce::Random random;
    std::vector<HeldNote> heldNotes;
    int mostHeld = 0;
};

// Describes the first sample in the first numSamples of any channel that is NaN, infinite,
// subnormal or beyond the bound; empty when every sample is fine.
std::string findBadSample (const juce::AudioBuffer<float>& buffer, int numSamples, float bound);

// One processBlock call under a real-time audit on the calling thread.
RealTimeViolations processAudited (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                   juce::MidiBuffer& midi);

enum class BlockSizes
{
    prepared,  // every block as long as prepared
    subBlocks, // 32 samples (or the prepared size when that is shorter)
    random     // anything from empty to the prepared size
};

// One processor in a host's session, with parameters automated before every 32 samples, MIDI from a
// RandomHost (some of its controllers mapped by MIDI learn, and one parameter learning) and
// full-scale noise in the buffer before every block. After each block the audio
// thread's audit must be clean and findBadSample must find nothing. An instrument gets a twin that
// is given the same automation and MIDI but a silent buffer instead of noise: the two must write
// identical output.
class HostSession
{
public:
    HostSession (const ProgramUnderTest& program, double sampleRate, int maximumBlockSize);

    // Prepares (after releaseResources when asked) at the session's rate and block size.
    void prepare (bool releaseFirst);

    // Processes blocks until the given time, and at least four prepared blocks, have passed. Stops at
    // the first fault, which failure then describes.
    void run (const char* phase, double seconds, BlockSizes sizes);

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }

    std::string failure;
    RandomHost host;

private:
    std::string differenceFromTwin (int numSamples) const;

    const ProgramUnderTest& program;
    const double sampleRate;
    const int maximumBlockSize;
    std::unique_ptr<juce::AudioProcessor> processor, twin;
    juce::AudioBuffer<float> buffer, twinBuffer;
    juce::MidiBuffer midi, twinMidi;
    std::unique_ptr<PermittedLocks> permittedLocks;
    int samplesSinceAutomation = 32;
};
} // namespace tovrakolt::test
