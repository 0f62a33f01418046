#pragma once

// The synthesizer's processor played from MIDI through processBlock, on a plain patch whose sound is
// easy to measure, for tests that judge what it plays.

#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TovraVoice.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tovrakolt::test
{
struct NoteEvent
{
    int samplePosition;
    int note;
    float velocity; // 0 for a note-off
    int channel = 1;
};

struct Rendered
{
    std::vector<float> left, right;

    // Samples [from, from + count) of one channel.
    std::vector<float> slice (const std::vector<float>& channel, int from, int count) const
    {
        return { channel.begin() + from, channel.begin() + from + count };
    }
};

// A MIDI message at a sample of the rendering.
struct TimedMessage
{
    int samplePosition;
    juce::MidiMessage message;
};

// Plays MIDI through processBlock and measures the result.
class PlayedSynth : public testing::Test
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

protected:
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TovraKoltAudioProcessor> synth;

    void SetUp() override { restart(); }

    // A new processor whose voices have never played, prepared and set to the plain patch.
    void restart()
    {
        synth = std::make_unique<TovraKoltAudioProcessor>();
        synth->prepareToPlay (sampleRate, blockSize);
        usePlainSinePatch();
    }

    void set (const char* id, float rawValue)
    {
        auto* parameter = synth->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    // For threshold tests. No normalised value of a skewed range may map back to exactly the wanted
    // value, so then the tree's raw value, which is all the engine reads, is written directly.
    void setExactly (const char* id, float rawValue)
    {
        set (id, rawValue);
        if (raw (id) != rawValue)
            synth->parameters.getRawParameterValue (id)->store (rawValue);
    }

    float raw (const char* id) const { return synth->parameters.getRawParameterValue (id)->load(); }

    // One unfiltered, undriven sine on OSC1 at the note's pitch, full level at once, no chorus or spread.
    void usePlainSinePatch()
    {
        set (ids::o1WaveA, 0.0f);
        set (ids::o1WaveB, 0.0f);
        set (ids::o1OctA, 2.0f);
        set (ids::o1OctB, 2.0f);
        set (ids::o1Morph, 0.0f);
        set (ids::o1Detune, 0.0f);
        set (ids::oscMix, 0.0f);
        set (ids::drive, 0.0f);
        set (ids::fm, 0.0f);
        set (ids::spread, 0.0f);
        // A high-pass at 20 Hz keeps the voice linear, so voices can be told apart by frequency.
        set (ids::filterType, 4.0f);
        set (ids::filterCutoff, 20.0f);
        set (ids::filterResonance, 0.0f);
        set (ids::filterDepth, 0.0f);
        set (ids::ampAttack, 0.001f);
        set (ids::ampDecay, 0.001f);
        set (ids::ampSustain, 1.0f);
        set (ids::ampRelease, 0.05f);
        set (ids::ampFade, 0.5f);
        set (ids::ampVolume, 1.0f);
        set (ids::ampVelocity, 0.0f);
        set (ids::chorusWet, 0.0f);
        set (ids::glide, 0.0f);
    }

    Rendered render (int numSamples, const std::vector<NoteEvent>& events = {}, int numChannels = 2)
    {
        std::vector<TimedMessage> messages;
        for (const auto& e : events)
            messages.push_back ({ e.samplePosition, e.velocity > 0.0f ? juce::MidiMessage::noteOn (e.channel, e.note, e.velocity)
                                                                      : juce::MidiMessage::noteOff (e.channel, e.note) });
        return render (numSamples, messages, numChannels);
    }

    // Messages at the same sample reach the synthesizer in the list's order.
    Rendered render (int numSamples, const std::vector<TimedMessage>& messages, int numChannels = 2)
    {
        Rendered out;
        out.left.reserve (static_cast<std::size_t> (numSamples));
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int length = std::min (blockSize, numSamples - start);
            buffer.setSize (numChannels, length, false, false, true);
            juce::MidiBuffer midi;
            for (const auto& m : messages)
                if (m.samplePosition >= start && m.samplePosition < start + length)
                    midi.addEvent (m.message, m.samplePosition - start);
            synth->processBlock (buffer, midi);
            for (int i = 0; i < length; ++i)
            {
                out.left.push_back (buffer.getSample (0, i));
                if (numChannels > 1)
                    out.right.push_back (buffer.getSample (1, i));
            }
        }
        return out;
    }

    TovraVoice& voice (int index) { return *dynamic_cast<TovraVoice*> (synth->synthesiser.getVoice (index)); }
    VoiceBank& bank() { return synth->synthesiser.getBank(); }

    int activeVoices()
    {
        int count = 0;
        for (int i = 0; i < synth->synthesiser.getNumVoices(); ++i)
            count += synth->synthesiser.getVoice (i)->isVoiceActive() ? 1 : 0;
        return count;
    }

    bool isPlaying (int note)
    {
        for (int i = 0; i < synth->synthesiser.getNumVoices(); ++i)
            if (synth->synthesiser.getVoice (i)->getCurrentlyPlayingNote() == note)
                return true;
        return false;
    }

    static double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    static double pitchOf (const std::vector<float>& samples, double minHz = 50.0)
    {
        return estimatePitch (samples.data(), samples.size(), sampleRate, minHz, 5000.0);
    }

    static double amplitudeOf (const std::vector<float>& samples, double hz)
    {
        return amplitudeAt (samples.data(), samples.size(), hz, sampleRate);
    }

    static bool allZero (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return s == 0.0f; });
    }
};
} // namespace tovrakolt::test
