/*
 * Drives a processor offline, block by block, and passes the result to an audio writer. For each
 * block the input is copied into a silent buffer, the MIDI events are collected, the play head is
 * moved, and the processor then works on the buffer in place. The end of the loop is not fixed: it
 * can move closer once the input reports its true length.
 */
#include "tools/RenderLoop.h"

#include "app/HostTransport.h"
#include "tools/RenderError.h"

#include <algorithm>

namespace tovrakolt::render
{
namespace
{
// A transport that plays from the song's start, one block after another.
class PlayingFromStart final : public juce::AudioPlayHead
{
public:
    PlayingFromStart (double rate, double beatsPerMinute) : sampleRate (rate), tempo (beatsPerMinute) {}

    void moveTo (juce::int64 sample) noexcept { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        return steadySongPositionAt (position, sampleRate, tempo, true);
    }

private:
    double sampleRate, tempo;
    juce::int64 position = 0;
};
} // namespace

void renderAudio (juce::AudioProcessor& processor, const RenderJob& job, juce::AudioFormatWriter& writer)
{
    const auto inputChannels = processor.getTotalNumInputChannels();
    const auto outputChannels = processor.getTotalNumOutputChannels();
    const auto bufferChannels = std::max ({ inputChannels, outputChannels, 1 });

    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    juce::AudioBuffer<float> buffer (bufferChannels, job.blockSize);
    juce::AudioBuffer<float> inputBlock (job.input != nullptr ? static_cast<int> (job.input->numChannels) : 0, job.blockSize);
    juce::MidiBuffer midi;
    // Declared before the scheduler, which keeps a reference to its event list and so needs one
    // that outlives it.
    const std::vector<ScheduledMidi> noEvents;
    MidiScheduler scheduler (job.midi != nullptr ? *job.midi : noEvents);
    PlayingFromStart playHead (job.sampleRate, job.tempo);
    processor.setPlayHead (&playHead);
    // The play head is a local, so the processor must let go of it on every way out, including an
    // exception from the writer or the progress callback.
    const juce::ScopeGuard forgetPlayHead { [&processor] { processor.setPlayHead (nullptr); } };

    auto end = job.lengthInSamples;
    for (juce::int64 blockStart = 0; blockStart < end; blockStart += job.blockSize)
    {
        const auto numSamples = static_cast<int> (std::min<juce::int64> (job.blockSize, end - blockStart));
        buffer.setSize (bufferChannels, numSamples, false, false, true);
        buffer.clear();

        if (job.input != nullptr && inputChannels > 0 && blockStart < job.input->lengthInSamples)
        {
            const auto available = static_cast<int> (std::min<juce::int64> (numSamples, job.input->lengthInSamples - blockStart));
            inputBlock.setSize (inputBlock.getNumChannels(), available, false, false, true);
            job.input->read (&inputBlock, 0, available, blockStart, true, true);
            for (int channel = 0; channel < inputChannels; ++channel)
                buffer.copyFrom (channel, 0, inputBlock, std::min (channel, inputBlock.getNumChannels() - 1), 0, available);
        }

        scheduler.fillBlock (midi, blockStart, numSamples);
        // Has to come before processBlock, during which the processor may ask for the position.
        playHead.moveTo (blockStart);
        processor.processBlock (buffer, midi);

        const float* channels[] = { buffer.getReadPointer (0), buffer.getReadPointer (std::min (1, outputChannels - 1)) };
        if (! writer.writeFromFloatArrays (channels, 2, numSamples))
            throw RenderError ("writing the output failed (disk full?)");

        // The end only ever moves closer, and never before what is already written. With an input
        // of 10000 frames and a tail of 4800 it becomes 14800; if 15360 frames are already out, it
        // becomes 15360 and the loop stops. Done before the progress call, so that the fraction
        // refers to the new end.
        if (! job.fillToLength && job.inputEnd)
            if (const auto inputEnd = job.inputEnd())
                end = std::min (end, std::max (*inputEnd + job.tailSamples, blockStart + numSamples));

        if (job.progress)
            job.progress (static_cast<double> (blockStart + numSamples) / static_cast<double> (end));
    }

    processor.releaseResources();
}
} // namespace tovrakolt::render
