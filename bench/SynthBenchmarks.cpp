#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numVoices = 16;

void setParameter (TovraKoltAudioProcessor& processor, const char* id, float rawValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

// Whole blocks of the synthesizer with all 16 voices held in sustain, chorus and widener on.
// Patch 0 is the default sound (sines); patch 1 uses the band-limited waves and FM.
void synthBlockSixteenVoices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    if (state.range (0) == 1)
    {
        setParameter (processor, ids::o1WaveA, 2.0f);  // Saw
        setParameter (processor, ids::o1WaveB, 3.0f);  // Square
        setParameter (processor, ids::o2WaveA, 1.0f);  // Tri
        setParameter (processor, ids::o2WaveB, 2.0f);  // Saw
        setParameter (processor, ids::fm, 0.5f);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int i = 0; i < numVoices; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.8f), 0);
    processor.processBlock (buffer, notes);

    // Past the attack and decay, into sustain.
    juce::MidiBuffer none;
    for (int i = 0; i < 100; ++i)
        processor.processBlock (buffer, none);

    double processingSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, none);
        benchmark::ClobberMemory();
        processingSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    for (int i = 0; i < numVoices; ++i)
        if (! processor.synthesiser.getVoice (i)->isVoiceActive())
            state.SkipWithError ("a voice stopped sounding during the run");

    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    // Seconds of audio per second of processing, and the cost of one voice for one sample.
    state.counters["realTimeFactor"] = samples / sampleRate / processingSeconds;
    state.counters["nsPerVoiceSample"] = processingSeconds * 1.0e9 / (samples * numVoices);
}
BENCHMARK (synthBlockSixteenVoices)->ArgName ("patch")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace tovrakolt

BENCHMARK_MAIN();
