// What the synthesizer costs: whole blocks with 1, 4 and 16 sounding voices for every filter type,
// the same with 16 voices under vibrato, cutoff and morph LFO, an idle block, the output stage's chorus, the renderer as a whole process on a one-minute piece,
// and this machine's sinf and expf, so figures from different machines can be compared.
//
// Costs are measured in the benchmark thread's CPU time over the whole run (the renderer: the child's
// CPU time), so other work on a shared machine disturbs them less than wall-clock time would; reading
// that clock costs about a microsecond, so it is read only before and after the loop.

#include "app/ParameterIds.h"
#include "dsp/StereoChorus.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

double finishedChildrenSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_CHILDREN, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1.0e-6 * static_cast<double> (t.tv_usec); };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void setParameter (TovraKoltAudioProcessor& processor, const char* id, float rawValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

void reportCost (benchmark::State& state, double seconds, double samples, int voices)
{
    state.counters["realTimeFactor"] = samples / sampleRate / seconds;
    if (voices > 0)
        state.counters["nsPerVoiceSample"] = seconds * 1.0e9 / (samples * voices);
}

// Whole blocks with the given number of voices held in sustain, chorus and widener on. The patch
// plays a saw and a square against a triangle with some FM, so every part of the voice is busy.
// With the LFO on it moves the pitch, the cutoff and both oscillators' morph of every voice.
void heldVoices (benchmark::State& state, bool withLfo)
{
    const auto filterType = static_cast<float> (state.range (0));
    const auto voices = static_cast<int> (state.range (1));

    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor processor;
    setParameter (processor, ids::o1WaveA, 2.0f); // Saw
    setParameter (processor, ids::o1WaveB, 3.0f); // Square
    setParameter (processor, ids::o2WaveA, 1.0f); // Tri
    setParameter (processor, ids::fm, 0.5f);
    setParameter (processor, ids::filterType, filterType);
    setParameter (processor, ids::filterCutoff, 1200.0f);
    if (withLfo)
    {
        setParameter (processor, ids::lfoPitch, 0.3f);
        setParameter (processor, ids::lfoCutoff, 1.0f);
        setParameter (processor, ids::lfoMorph, 0.3f);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int i = 0; i < voices; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.8f), 0);
    processor.processBlock (buffer, notes);

    // Past the attack and decay, into sustain.
    juce::MidiBuffer none;
    for (int i = 0; i < 100; ++i)
        processor.processBlock (buffer, none);

    const double start = threadSeconds();
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::ClobberMemory();
    }
    const double seconds = threadSeconds() - start;

    int sounding = 0;
    for (int i = 0; i < processor.synthesiser.getNumVoices(); ++i)
        sounding += processor.synthesiser.getVoice (i)->isVoiceActive() ? 1 : 0;
    if (sounding != voices)
        state.SkipWithError ("a voice stopped sounding during the run");

    reportCost (state, seconds, static_cast<double> (state.iterations()) * blockSize, voices);
}

void synthVoices (benchmark::State& state) { heldVoices (state, false); }
BENCHMARK (synthVoices)
    ->ArgNames ({ "filter", "voices" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 4, 16 } })
    ->Unit (benchmark::kMicrosecond);

void synthVoicesWithLfo (benchmark::State& state) { heldVoices (state, true); }
BENCHMARK (synthVoicesWithLfo)
    ->ArgNames ({ "filter", "voices" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 16 } })
    ->Unit (benchmark::kMicrosecond);

// A block with no voice sounding and the chorus off: what the synthesizer costs while it waits.
void synthIdleBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor processor;
    setParameter (processor, ids::chorusWet, 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    const double start = threadSeconds();
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::ClobberMemory();
    }
    const double seconds = threadSeconds() - start;
    state.counters["nsPerBlock"] = seconds * 1.0e9 / static_cast<double> (state.iterations());
}
BENCHMARK (synthIdleBlock);

// The output stage's chorus on its own, per stereo frame.
void chorusStereoFrame (benchmark::State& state)
{
    std::vector<float> left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[static_cast<std::size_t> (i)] = std::sin (0.05f * static_cast<float> (i));
        right[static_cast<std::size_t> (i)] = std::cos (0.03f * static_cast<float> (i));
    }
    StereoChorus chorus;
    chorus.prepare (sampleRate);
    chorus.setParameters (0.3f, 35.0f, 0.2f);

    const double start = threadSeconds();
    for (auto _ : state)
    {
        chorus.process (left.data(), right.data(), blockSize, 2);
        benchmark::ClobberMemory();
    }
    const double seconds = threadSeconds() - start;
    state.counters["nsPerFrame"] = seconds * 1.0e9 / (static_cast<double> (state.iterations()) * blockSize);
}
BENCHMARK (chorusStereoFrame);

// The renderer as a user runs it: process start, MIDI file, 16 notes held for a minute, WAV file.
void rendererOneMinuteSixteenVoices (benchmark::State& state)
{
    constexpr int voices = 16;
    constexpr double pieceSeconds = 60.0;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tovrakolt-bench", "");
    folder.createDirectory();
    const auto midiFile = folder.getChildFile ("minute.mid");
    const auto wavFile = folder.getChildFile ("minute.wav");
    {
        // 960 ticks per quarter note at 120 bpm: 1920 ticks per second.
        juce::MidiMessageSequence track;
        for (int i = 0; i < voices; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.8f), 0.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 36 + 3 * i), pieceSeconds * 1920.0);
        }
        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        juce::FileOutputStream out (midiFile);
        midi.writeTo (out);
    }

    const juce::StringArray command { TOVRAKOLT_SYNTH_RENDERER, "--sample-rate", "48000", "--tail", "0",
                                      midiFile.getFullPathName(), wavFile.getFullPathName() };
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double before = finishedChildrenSeconds();
        juce::ChildProcess renderer;
        if (! renderer.start (command) || ! renderer.waitForProcessToFinish (600000) || renderer.getExitCode() != 0)
        {
            state.SkipWithError ("the renderer failed");
            break;
        }
        seconds += finishedChildrenSeconds() - before;
    }
    folder.deleteRecursively();

    reportCost (state, seconds, static_cast<double> (state.iterations()) * pieceSeconds * sampleRate, voices);
}
BENCHMARK (rendererOneMinuteSixteenVoices)->Iterations (3)->Unit (benchmark::kMillisecond);

// This machine's single-precision sine and exponential, called the way the voices call them: one
// after another over a block of different arguments.
std::vector<float> argumentsFrom (float lowest, float highest)
{
    std::vector<float> arguments (1024);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = lowest + (highest - lowest) * static_cast<float> (i) / static_cast<float> (arguments.size());
    return arguments;
}

template <float (*function) (float)>
void libraryCall (benchmark::State& state, const std::vector<float>& arguments)
{
    const double start = threadSeconds();
    for (auto _ : state)
        for (float x : arguments)
            benchmark::DoNotOptimize (function (x));
    const double seconds = threadSeconds() - start;
    state.counters["nsPerCall"] = seconds * 1.0e9 / (static_cast<double> (state.iterations()) * static_cast<double> (arguments.size()));
}

float sineOf (float x) { return std::sin (x); }
float exponentialOf (float x) { return std::exp (x); }

void librarySinf (benchmark::State& state) { libraryCall<sineOf> (state, argumentsFrom (0.0f, 6.2831855f)); }
void libraryExpf (benchmark::State& state) { libraryCall<exponentialOf> (state, argumentsFrom (-6.0f, 0.0f)); }
BENCHMARK (librarySinf);
BENCHMARK (libraryExpf);
} // namespace
} // namespace tovrakolt

BENCHMARK_MAIN();
