#pragma once

#include "tests/helpers/MovingPlayHead.h"
#include "tests/helpers/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace tovrakolt::test
{
// A MIDI message at a sample position counted from the start of a run.
struct TimedMessage
{
    int sample;
    juce::MidiMessage message;
};

// Runs a processor over numSamples in blocks of blockSize, feeding the input from `from` on (silence
// past its end, or without input) and the messages that fall into each block, with the play head (if
// any) moved on after each block. Returns both output channels.
inline Stereo runBlocks (juce::AudioProcessor& processor, MovingPlayHead* playHead, const Stereo* input, int from,
                         const std::vector<TimedMessage>& messages, int numSamples, int blockSize)
{
    processor.setPlayHead (playHead);
    const int channels = std::max ({ processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(), 2 });
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    Stereo out;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        if (input != nullptr)
            for (int i = 0; i < n && from + start + i < (int) input->left.size(); ++i)
            {
                buffer.setSample (0, i, input->left[(size_t) (from + start + i)]);
                buffer.setSample (1, i, input->right[(size_t) (from + start + i)]);
            }
        midi.clear();
        for (const auto& timed : messages)
            if (timed.sample >= start && timed.sample < start + n)
                midi.addEvent (timed.message, timed.sample - start);

        processor.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        if (playHead != nullptr)
            playHead->advance (n);
    }
    processor.setPlayHead (nullptr);
    return out;
}
} // namespace tovrakolt::test
